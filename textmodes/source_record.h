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
    // The file's base name as the disk holds it, so that an import can tell
    // an export of another file from one of an older state of this one;
    // empty where there is none (standard input) or the record lacks it.
    std::string name;
    // Whether the two records are of the same bytes, whatever their names.
    bool sameBytes(const SourceRecord& other) const {
        return length == other.length && sha256 == other.sha256;
    }
};

// The record of a file's bytes, under the base name `name`.
SourceRecord sourceOf(std::span<const std::uint8_t> file, const std::string& name = {});
