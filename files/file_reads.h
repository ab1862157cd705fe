// Reading a whole file, or as much of it as is asked for, from a descriptor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

// Where a read takes its bytes: from the start of a file whatever its
// offset, or on from where a pipe stands.
enum class ReadAt { FileStart, Stream };

// Reads from `fd` until `capacity` bytes or the end; nothing on a read error.
std::optional<std::size_t> readFrom(int fd, std::uint8_t* into, std::size_t capacity,
                                    ReadAt at = ReadAt::FileStart);
