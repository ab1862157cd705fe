// The SHA-256 digest of a run of bytes, for the export's record of the file
// it was taken from. Only declared here: the build links the one library
// that makes it (platform/posix/sha256_nettle.cpp, by nettle, for the
// editor), so that another build can supply its own.
#pragma once

#include <array>
#include <cstdint>
#include <span>

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
