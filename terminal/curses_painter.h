// The in-memory screen drawn through curses, for the terminals whose entry
// the output layer cannot write for: only the cells that changed are handed
// over, and curses sends what differs from what the terminal shows.
#pragma once

#include <array>
#include <cstdint>

#include "platform/screen_buffer.h"

class CursesPainter {
  public:
    // For curses once started, on a terminal with `colours` colours; `utf8`:
    // the user's character set has the box-drawing glyphs.
    CursesPainter(int colours, bool utf8) : colours_(colours), utf8_(utf8) {}

    // Hands the top-left `rows` x `columns` cells of the raw screen `bytes`
    // to curses: those that changed since the last paint, or all of them.
    void paint(const std::uint8_t* bytes, int rows, int columns, bool all);

  private:
    static constexpr int kColumns = ScreenBuffer::kColumns;
    static constexpr int kRows = ScreenBuffer::kRows;

    // One row of the screen (`columns` cells of raw bytes) as it is sent. In
    // colour a blank shows only its background, so its foreground is chosen
    // to need few colour switches: a gap inside one text (up to three blanks
    // between characters of one colour) takes its colour, every other blank
    // is white. A field's padding then stays as it is when the field changes
    // colour, and is not sent again.
    void shownRow(const std::uint8_t* bytes, int columns, Cell* line) const;
    // Hands the cells of one row, first to last column, to curses in one call.
    void paintRun(int row, int firstColumn, int lastColumn);
    short pairFor(int foreground, int background);

    int colours_;
    bool utf8_;
    // The cells as handed to curses, each row as shownRow made it.
    std::array<Cell, kColumns * kRows> shown_{};
    // Colour pairs made on first use, by foreground + 16 * background.
    std::array<short, 16 * 8> pairs_{};
    short nextPair_ = 1;
};
