// What an export was taken from: the save file's length and the SHA-256 of
// its bytes, so that an import can tell that the file changed since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

struct SourceRecord {
    std::size_t length = 0;
    std::string sha256;  // 64 lower-case hex digits
    bool operator==(const SourceRecord&) const = default;
};

// The record of a file's bytes.
SourceRecord sourceOf(std::span<const std::uint8_t> file);
