// The export's record of its file in the page, whose build has no nettle:
// the same record as the terminal build's, by the page's own SHA-256.
#include "textmodes/field_values.h"
#include "textmodes/source_record.h"
#include "web/sha256.h"

SourceRecord sourceOf(std::span<const std::uint8_t> file) {
    const std::array<std::uint8_t, 32> digest = sha256Digest(file);
    SourceRecord record;
    record.length = file.size();
    record.sha256 = hex(digest.data(), digest.size());
    return record;
}
