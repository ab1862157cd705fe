// The key sequences a terminal may send, matched as their bytes come: the
// keys the terminal's entry names, and every form of kKeySequences that the
// entry has no key of its own for. A sequence counts as soon as its last
// byte is in, the shortest first, as curses counted them. Plain data, so
// that every case can be checked without a terminal.
#pragma once

#include <algorithm>
#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "terminal/key_tables.h"

namespace key_matcher_detail {

// kKeySequences in the order of their bytes, sorted once by the compiler.
constexpr auto sortedKeySequences() {
    std::array<KeySequence, std::size(kKeySequences)> rows = kKeySequences;
    for (std::size_t at = 1; at < rows.size(); ++at)
        for (std::size_t back = at; back > 0 && rows[back].bytes < rows[back - 1].bytes; --back)
            std::swap(rows[back], rows[back - 1]);
    return rows;
}

inline constexpr auto kSortedKeySequences = sortedKeySequences();

// The keys in the order of their bytes; of two with the same bytes, the
// first stays first. The entry's hundred or so keys are sorted at every
// start, so each key's first eight bytes are compared as one number (a key
// that ends sooner counts its missing bytes as 0, which keeps the order of
// the bytes), and only keys that agree in them compare the rest.
inline void sortByBytes(std::vector<KnownKey>& keys) {
    struct Place {
        std::uint64_t prefix;
        std::size_t at;
    };
    std::vector<Place> order(keys.size());
    for (std::size_t at = 0; at < keys.size(); ++at) {
        std::uint64_t prefix = 0;
        const std::string_view bytes = keys[at].bytes;
        for (std::size_t byte = 0; byte < 8; ++byte)
            prefix =
                prefix << 8 | (byte < bytes.size() ? static_cast<unsigned char>(bytes[byte]) : 0U);
        order[at] = {prefix, at};
    }
    std::sort(order.begin(), order.end(), [&keys](const Place& a, const Place& b) {
        if (a.prefix != b.prefix) return a.prefix < b.prefix;
        if (const int sign = keys[a.at].bytes.compare(keys[b.at].bytes); sign != 0) return sign < 0;
        return a.at < b.at;
    });
    std::vector<KnownKey> sorted;
    sorted.reserve(keys.size());
    for (const Place& place : order) sorted.push_back(keys[place.at]);
    keys = std::move(sorted);
}

}  // namespace key_matcher_detail

class KeyMatcher {
  public:
    // The entry's keys (nothing for a terminal without an entry): where one
    // has the same bytes as a row of kKeySequences, or is longer and starts
    // with the row's bytes, the entry's key stands; of two entry keys with
    // the same bytes, the first.
    explicit KeyMatcher(std::vector<KnownKey> entryKeys = {});

    struct Match {
        enum class Kind {
            none,     // no sequence starts so: the first byte stands alone
            partial,  // the start of a sequence: more bytes are needed
            key,      // the first `length` bytes are a sequence
        };
        Kind kind = Kind::none;
        std::size_t length = 0;
        std::optional<DosKey> dos;
    };
    // What the bytes not read yet start with.
    Match match(std::string_view pending) const;
    // Whether some sequence starts with `byte`: a byte that starts none is
    // a character at once.
    bool mayStart(unsigned char byte) const { return starts_[byte]; }

  private:
    std::vector<KnownKey> entry_;  // in the order of their bytes
    std::bitset<256> starts_;
};

inline KeyMatcher::KeyMatcher(std::vector<KnownKey> entryKeys) : entry_(std::move(entryKeys)) {
    key_matcher_detail::sortByBytes(entry_);
    for (const KnownKey& key : entry_) starts_.set(static_cast<unsigned char>(key.bytes[0]));
    for (const KeySequence& key : key_matcher_detail::kSortedKeySequences)
        starts_.set(static_cast<unsigned char>(key.bytes[0]));
}

inline KeyMatcher::Match KeyMatcher::match(std::string_view pending) const {
    // Where the first row at or after `prefix` lies in a table in the
    // order of its rows' bytes, and whether it is `prefix` itself or starts
    // with it.
    struct Found {
        bool whole = false, starts = false;
        std::optional<DosKey> dos;
    };
    auto find = [](const auto& rows, std::string_view prefix) {
        auto at = std::lower_bound(
            rows.begin(), rows.end(), prefix,
            [](const auto& row, std::string_view bytes) { return row.bytes < bytes; });
        Found found;
        if (at == rows.end()) return found;
        found.starts = at->bytes.substr(0, prefix.size()) == prefix;
        found.whole = at->bytes == prefix;
        found.dos = at->dos;
        return found;
    };
    for (std::size_t length = 1; length <= pending.size(); ++length) {
        const std::string_view prefix = pending.substr(0, length);
        const Found entry = find(entry_, prefix);
        if (entry.whole) return {Match::Kind::key, length, entry.dos};
        // A form the entry has a longer key of is not one of its keys.
        const Found fixed = find(key_matcher_detail::kSortedKeySequences, prefix);
        if (fixed.whole && !entry.starts) return {Match::Kind::key, length, fixed.dos};
        if (!entry.starts && !fixed.starts) return {};
    }
    return {Match::Kind::partial, 0, std::nullopt};
}
