/*
 * Drains a buffer through repeated writes, and holds the process-wide pipe setting and the
 * terminal check for output.
 */
#include "platform/posix/write_all.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t put = ::write(fd, at, size);
        if (put < 0 && errno == EINTR) continue;
        // Zero counts as refusal too, since retrying without progress could loop forever.
        if (put <= 0) return false;
        at += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

void ignoreBrokenPipe() {
    // The ignored disposition also passes to programs started through exec.
    std::signal(SIGPIPE, SIG_IGN);
}

bool standardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) != 0;
}
