/*
 * Hands out input bytes one per call from a block buffer, and writes the finished screen's text in
 * a loop that resumes after short or interrupted writes.
 */
#include "platform/headless_console.h"

#include <unistd.h>

#include <cerrno>
#include <string>

int HeadlessConsole::readKey() {
    if (next_ < have_) return buffer_[next_++];
    if (ended_) return kNoMoreKeys;
    for (;;) {
        ssize_t got = ::read(inputFd_, buffer_, sizeof buffer_);
        if (got > 0) {
            have_ = static_cast<std::size_t>(got);
            // Byte 0 is returned right here, so a read of 3 bytes leaves indexes 1 and 2 for the
            // next two calls.
            next_ = 1;
            return buffer_[0];
        }
        if (got < 0 && errno == EINTR) continue;
        // End of input and a read error both end the keys for good; later calls return without
        // reading again.
        ended_ = true;
        return kNoMoreKeys;
    }
}

void HeadlessConsole::showFinalScreen() const {
    std::string text = screen_.dumpText();
    const char* at = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t put = ::write(outputFd_, at, left);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return;  // nowhere left to report to
        at += put;
        left -= static_cast<std::size_t>(put);
    }
}
