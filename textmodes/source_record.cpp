/*
 * Reduces a file's bytes to their length and digest, keeping no copy.
 */
#include "textmodes/source_record.h"

#include "platform/sha256.h"
#include "textmodes/field_values.h"

SourceRecord sourceOf(std::span<const std::uint8_t> file, const std::string& name) {
    const Sha256Digest digest = sha256(file);
    SourceRecord record;
    record.length = file.size();
    // Two digits per byte: 32 digest bytes give the 64 characters sameBytes compares.
    record.sha256 = hex(digest.data(), digest.size());
    record.name = name;
    return record;
}
