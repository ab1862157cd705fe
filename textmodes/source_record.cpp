#include "textmodes/source_record.h"

#include <nettle/sha2.h>

#include "textmodes/field_values.h"

SourceRecord sourceOf(std::span<const std::uint8_t> file) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, file.size(), file.data());
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&context, sizeof digest, digest);
    SourceRecord record;
    record.length = file.size();
    record.sha256 = hex(digest, sizeof digest);
    return record;
}
