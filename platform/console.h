// The text console the editor draws on: what DOS's conio and the video BIOS
// provided. Coordinates are 1-based, column first; cursor positions are
// relative to the current text window.
#pragma once

#include <cstdint>

class Console {
  public:
    virtual ~Console() = default;

    // Fills the current window with blanks in the current colours; cursor to (1, 1).
    virtual void clearWindow() = 0;
    // Foreground colour 0-15 for later writes and clears; the background stays.
    virtual void textColor(int colour) = 0;
    // Background colour 0-7 for later writes and clears; the foreground stays.
    virtual void textBackground(int colour) = 0;
    // Moves the cursor inside the window; a position outside it is ignored.
    virtual void gotoXY(int column, int row) = 0;
    // Confines output to a screen rectangle and homes the cursor; a rectangle
    // that does not fit the screen is ignored.
    virtual void window(int left, int top, int right, int bottom) = 0;
    // Writes text at the cursor by the console rules (wrap, scroll, control codes).
    virtual void putString(const char* text) = 0;
    virtual void putChar(char c) = 0;
    // Waits for the next key and returns its code 0-255 without echo; an
    // extended key comes as 0 and then its scan code. Returns kNoMoreKeys when
    // the keyboard has nothing more to give.
    virtual int readKey() = 0;
    // The BIOS video service: switches to a mode if the display can show it,
    // and records the mode in force in the current-video-mode byte.
    virtual void setVideoMode(int mode) = 0;
    virtual std::uint8_t currentVideoMode() const = 0;
    // Stores one byte straight into the colour text buffer (segment 0xB800):
    // even offsets are character bytes, odd ones attributes.
    virtual void pokeScreen(unsigned offset, std::uint8_t value) = 0;

    static constexpr int kNoMoreKeys = -1;
};
