// A Console whose display is the in-memory screen. The front ends derive
// from it and differ only in where keys come from and how the finished
// screen is shown; the drawing rules all live in ScreenBuffer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/console.h"
#include "platform/screen_buffer.h"

class ScreenConsole : public Console {
  public:
    void clearWindow() override { screen_.clearWindow(); }
    void textColor(int colour) override { screen_.textColor(colour); }
    void textBackground(int colour) override { screen_.textBackground(colour); }
    void gotoXY(int column, int row) override { screen_.gotoXY(column, row); }
    void window(int left, int top, int right, int bottom) override {
        screen_.window(left, top, right, bottom);
    }
    void putString(const char* text) override { screen_.putString(text); }
    void putChar(char c) override { screen_.putChar(c); }
    void setVideoMode(int mode) override;
    std::uint8_t currentVideoMode() const override { return videoMode_; }
    void pokeScreen(unsigned offset, std::uint8_t value) override { screen_.poke(offset, value); }

    const ScreenBuffer& screen() const { return screen_; }
    // Video modes set so far, in order (the probe's footprint, for tests).
    const std::string& modesSet() const { return modesSet_; }

  protected:
    // Whether the display can show a mode; the in-memory screen is 80x25 colour.
    virtual bool supportsMode(int mode) const { return mode == 3; }

    ScreenBuffer screen_;
    std::uint8_t videoMode_ = 3;

  private:
    std::string modesSet_;
};

// Keys from a fixed byte string; used by tests and the fuzzer, and by any
// caller that already holds the whole key stream.
class MemoryConsole : public ScreenConsole {
  public:
    explicit MemoryConsole(std::string keys = {}) : keys_(std::move(keys)) {}
    int readKey() override;
    void addKeys(const std::string& more) { keys_ += more; }
    // Restricts the modes the display takes, to stand in for other displays;
    // the mode in force becomes the one such a display starts in.
    void setSupportedModes(bool colour, bool mono) {
        colour_ = colour;
        mono_ = mono;
        videoMode_ = colour ? 3 : mono ? 7 : 0;
    }
    std::size_t keysLeft() const { return keys_.size() - next_; }

  protected:
    bool supportsMode(int mode) const override {
        return (mode == 3 && colour_) || (mode == 7 && mono_);
    }

  private:
    std::string keys_;
    std::size_t next_ = 0;
    bool colour_ = true;
    bool mono_ = true;
};
