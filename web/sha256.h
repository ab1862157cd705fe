// SHA-256 (FIPS 180-4) of a byte string, in the program itself: the page
// has no nettle, and the browser's own digest (Web Crypto) answers only
// asynchronously.
#pragma once

#include <array>
#include <cstdint>
#include <span>

std::array<std::uint8_t, 32> sha256Digest(std::span<const std::uint8_t> data);
