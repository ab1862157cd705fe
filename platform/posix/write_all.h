// Writing a whole buffer to a file descriptor, as the file layer and both
// front ends need it.
#pragma once

#include <cstddef>
#include <string_view>

// Writes all `size` bytes, carrying on after a partial write or an
// interrupted one; false when the descriptor refuses the rest.
bool writeAll(int fd, const void* data, std::size_t size);

inline bool writeAll(int fd, std::string_view text) {
    return writeAll(fd, text.data(), text.size());
}

// From here on a write to a pipe nobody reads fails (EPIPE) instead of
// ending the process with SIGPIPE, so the caller can say what it had done.
void ignoreBrokenPipe();

// Whether standard output is a terminal, which no save file's bytes are for.
bool standardOutputIsTerminal();
