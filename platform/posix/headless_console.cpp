/*
 * Refills a block buffer from the input descriptor only once its bytes are used up, and leaves
 * retries on output to writeAll.
 */
#include "platform/posix/headless_console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/write_all.h"

int HeadlessConsole::readKey() {
    if (next_ < have_) return buffer_[next_++];
    if (ended_) return kNoMoreKeys;
    for (;;) {
        ssize_t got = ::read(inputFd_, buffer_, sizeof buffer_);
        if (got > 0) {
            have_ = static_cast<std::size_t>(got);
            next_ = 1;
            return buffer_[0];
        }
        if (got < 0 && errno == EINTR) continue;
        // Reached on end of input or a failed read; the flag stops later calls from reading the
        // descriptor again.
        ended_ = true;
        return kNoMoreKeys;
    }
}

bool HeadlessConsole::showFinalScreen() const {
    return writeAll(outputFd_, screen_.dumpText());
}
