// The page's own SHA-256 (web/sha256.cpp) against nettle's, on the same inputs: the export's
// record of a file must be the same in the page as in the terminal build.
#include <gtest/gtest.h>
#include <nettle/sha2.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/sha256.h"

namespace {

std::array<std::uint8_t, 32> nettleDigest(const std::vector<std::uint8_t>& data) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, data.size(), data.data());
    std::array<std::uint8_t, 32> digest{};
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}

TEST(PageSha256, MatchesNettleAcrossBlockBoundaries) {
    // Every length up to three blocks and a half crosses each place the
    // padding can fall (the length field in the last block or the next);
    // the bytes are not all alike, so that an order or shift fault shows.
    std::vector<std::uint8_t> data;
    for (std::size_t length = 0; length <= 224; ++length) {
        EXPECT_EQ(sha256(data), nettleDigest(data)) << "length " << length;
        data.push_back(static_cast<std::uint8_t>(length * 151 + 7));
    }
}

TEST(PageSha256, MatchesNettleOnSaveSizedFiles) {
    // A save file, one a byte longer, and the longest one that is saved.
    for (std::size_t length : {6624u, 6625u, (1u << 20) + 1}) {
        std::vector<std::uint8_t> data(length);
        for (std::size_t i = 0; i < length; ++i) data[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
        EXPECT_EQ(sha256(data), nettleDigest(data)) << "length " << length;
    }
}

TEST(PageSha256, KnownDigestOfAbc) {
    // FIPS 180-4's example, so that both are not wrong alike.
    const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
    const std::array<std::uint8_t, 32> expected{0xba, 0x78, 0x16, 0xbf, 0x8f, 0x01, 0xcf, 0xea,
                                                0x41, 0x41, 0x40, 0xde, 0x5d, 0xae, 0x22, 0x23,
                                                0xb0, 0x03, 0x61, 0xa3, 0x96, 0x17, 0x7a, 0x9c,
                                                0xb4, 0x10, 0xff, 0x61, 0xf2, 0x00, 0x15, 0xad};
    EXPECT_EQ(sha256(abc), expected);
}

}  // namespace
