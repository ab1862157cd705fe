// The SHA-256 digest by nettle.
#include <nettle/sha2.h>

#include "platform/sha256.h"

// The array's own size is passed as the digest length below, so a mismatch would truncate the
// digest or overrun nettle's limit.
static_assert(SHA256_DIGEST_SIZE == std::tuple_size_v<Sha256Digest>);

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
    sha256_ctx context;
    sha256_init(&context);
    sha256_update(&context, bytes.size(), bytes.data());
    Sha256Digest digest;
    sha256_digest(&context, digest.size(), digest.data());
    return digest;
}
