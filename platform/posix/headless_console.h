// The front end for scripts and tests: every byte of standard input is one
// key code as the DOS keyboard delivers it (0x00 0x48 is Up), and the final
// screen is written to standard output as text.
#pragma once

#include <cstddef>

#include "platform/screen_console.h"

class HeadlessConsole : public ScreenConsole {
  public:
    explicit HeadlessConsole(int inputFd = 0, int outputFd = 1)
        : inputFd_(inputFd), outputFd_(outputFd) {}
    int readKey() override;
    // Writes the final screen: rows up to the last one holding text; false
    // when standard output refused it (full, closed, or a closed pipe).
    bool showFinalScreen() const;

  private:
    int inputFd_;
    int outputFd_;
    unsigned char buffer_[512];
    std::size_t have_ = 0;
    std::size_t next_ = 0;
    bool ended_ = false;
};
