#include "platform/screen_console.h"

void ScreenConsole::setVideoMode(int mode) {
    modesSet_ += static_cast<char>('0' + (mode & 0x0F));
    // The BIOS leaves the old mode in force when it cannot set the new one.
    if (supportsMode(mode)) videoMode_ = static_cast<std::uint8_t>(mode);
}

int MemoryConsole::readKey() {
    if (next_ >= keys_.size()) return kNoMoreKeys;
    return static_cast<unsigned char>(keys_[next_++]);
}
