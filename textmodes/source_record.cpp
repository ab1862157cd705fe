#include "textmodes/source_record.h"

#include <nettle/sha2.h>

SourceRecord sourceOf(std::span<const std::uint8_t> file) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, file.size(), file.data());
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    static const char kDigits[] = "0123456789abcdef";
    SourceRecord record;
    record.length = file.size();
    for (std::uint8_t byte : digest) {
        record.sha256 += kDigits[byte >> 4];
        record.sha256 += kDigits[byte & 0x0F];
    }
    return record;
}
