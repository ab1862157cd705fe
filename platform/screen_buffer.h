// The in-memory 80x25 colour text screen and the text-console rules that
// write into it. This is the one place that knows how DOS's console wraps,
// scrolls and treats control codes; every front end only shows its cells.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// A cell whose character shows nothing: a space, or the NUL that shows as one.
constexpr bool isBlankChar(std::uint8_t ch) {
    return ch == ' ' || ch == 0;
}

struct Cell {
    std::uint8_t ch;
    std::uint8_t attr;
    bool operator==(const Cell&) const = default;
};

class ScreenBuffer {
  public:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    // Light grey on black, the attribute DOS starts with.
    static constexpr std::uint8_t kDefaultAttr = 0x07;
    static constexpr Cell kBlank{' ', kDefaultAttr};

    ScreenBuffer();

    // Cell at screen position (column, row), both 1-based; out of range gives kBlank.
    Cell cell(int column, int row) const;
    // The raw 4000-byte image, as at 0xB800: character byte, then attribute byte.
    const std::uint8_t* bytes() const { return raw_.data(); }
    // Stores one raw byte; offsets beyond the buffer are ignored.
    void poke(unsigned offset, std::uint8_t value);

    void clearWindow();
    void textColor(int colour);
    void textBackground(int colour);
    void gotoXY(int column, int row);
    void window(int left, int top, int right, int bottom);
    void putChar(char c);
    void putString(const char* text);

    std::uint8_t attribute() const { return attr_; }
    // Cursor in window coordinates, and the window in screen coordinates.
    int cursorX() const { return curX_ - left_ + 1; }
    int cursorY() const { return curY_ - top_ + 1; }
    int windowLeft() const { return left_; }
    int windowTop() const { return top_; }
    int windowRight() const { return right_; }
    int windowBottom() const { return bottom_; }
    // Bells written so far; a front end rings the real bell for new ones.
    unsigned bells() const { return bells_; }
    // Bumped on every change of a cell, so a front end can skip idle repaints.
    unsigned long generation() const { return generation_; }
    // The generation of the last change of a cell of `row` (1-based), so
    // that a front end compares only the rows changed since it last drew.
    unsigned long rowGeneration(int row) const { return rowGenerations_[row - 1]; }

    // Rows 1 to the last row holding a non-blank character, trailing blanks
    // dropped, each row ended by "\n", characters as UTF-8 glyphs.
    std::string dumpText() const;
    // One row's text as UTF-8 with trailing blanks kept (for tests).
    std::string rowText(int row) const;

  private:
    void store(int column, int row, std::uint8_t ch, std::uint8_t attr);
    // A new generation, for the change of rows firstRow to lastRow.
    void changed(int firstRow, int lastRow);
    void lineFeed();
    void scrollUp();

    std::array<std::uint8_t, kColumns * kRows * 2> raw_{};
    // Window and cursor in screen coordinates.
    int left_ = 1, top_ = 1, right_ = kColumns, bottom_ = kRows;
    int curX_ = 1, curY_ = 1;
    std::uint8_t attr_ = kDefaultAttr;
    unsigned bells_ = 0;
    unsigned long generation_ = 0;
    std::array<unsigned long, kRows> rowGenerations_{};
};
