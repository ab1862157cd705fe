#include "terminal/curses_painter.h"

#include <curses.h>

#include "platform/cp437.h"
#include "terminal/cell_looks.h"

namespace {

// Where the user's character set cannot show the box-drawing glyphs (a "C"
// locale, say), the terminal's own line-drawing characters stand in.
const cchar_t* lineDrawingFor(std::uint8_t ch) {
    char code = lineDrawingCode(ch);
    return code != 0 ? NCURSES_WACS(code) : nullptr;
}

}  // namespace

short CursesPainter::pairFor(int foreground, int background) {
    short& pair = pairs_[static_cast<std::size_t>(foreground + 16 * background)];
    if (pair == 0 && nextPair_ < COLOR_PAIRS) {
        pair = nextPair_++;
        init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
    }
    return pair;
}

void CursesPainter::shownRow(const std::uint8_t* bytes, int columns, Cell* line) const {
    int left = -1;  // the last character left of here
    for (int column = 0; column <= columns; ++column) {
        bool end = column == columns;
        if (!end) line[column] = Cell{bytes[2 * column], bytes[2 * column + 1]};
        if (colours_ < 8 || (!end && !isBlankChar(line[column].ch))) {
            if (colours_ >= 8 && !end) {
                // Up to three blanks between two characters of one colour are
                // a gap inside one text and take its colour; wider gaps, which
                // part fields and labels, are white.
                bool inside =
                    left >= column - 4 && left >= 0 && line[left].attr == line[column].attr;
                std::uint8_t text = inside ? (line[left].attr & 0x0F) : 0x0F;
                for (int blank = left + 1; blank < column; ++blank)
                    line[blank] =
                        Cell{' ', static_cast<std::uint8_t>((line[blank].attr & 0x70) | text)};
            }
            left = column;
        }
    }
    if (colours_ >= 8)
        for (int blank = left + 1; blank < columns; ++blank)
            line[blank] = Cell{' ', static_cast<std::uint8_t>((line[blank].attr & 0x70) | 0x0F)};
}

void CursesPainter::paintRun(int row, int firstColumn, int lastColumn) {
    cchar_t run[kColumns];
    int lookOf = -1;  // the attribute whose curses form is in attrs and pair
    attr_t attrs = A_NORMAL;
    short pair = 0;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        Cell cell = shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
        if (cell.attr != lookOf) {
            CellLook look = cellLook(cell.attr, colours_);
            attrs = A_NORMAL;
            if (look.bold) attrs |= A_BOLD;
            if (look.underline) attrs |= A_UNDERLINE;
            if (look.reverse) attrs |= A_REVERSE;
            if (look.blink) attrs |= A_BLINK;
            pair = look.colour ? pairFor(look.foreground, look.background) : 0;
            lookOf = cell.attr;
        }
        wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
        attr_t cellAttrs = attrs;
        if (const cchar_t* line = utf8_ ? nullptr : lineDrawingFor(cell.ch)) {
            attr_t lineAttrs;
            short unusedPair;
            getcchar(line, glyph, &lineAttrs, &unusedPair, nullptr);
            cellAttrs |= lineAttrs;  // carries A_ALTCHARSET
        }
        setcchar(&run[column - firstColumn], glyph, cellAttrs, pair, nullptr);
    }
    // Placed as they are, without moving the cursor: so also the terminal's
    // last cell, past which a cursor could not go.
    mvadd_wchnstr(row - 1, firstColumn - 1, run, lastColumn - firstColumn + 1);
}

void CursesPainter::paint(const std::uint8_t* bytes, int rows, int columns, bool all) {
    for (int row = 1; row <= rows; ++row) {
        Cell line[kColumns];
        shownRow(bytes + static_cast<std::size_t>(row - 1) * kColumns * 2, columns, line);
        int first = 0, last = 0;
        for (int column = 1; column <= columns; ++column) {
            Cell& was = shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
            if (!all && line[column - 1] == was) continue;
            was = line[column - 1];
            if (first == 0) first = column;
            last = column;
        }
        // Cells between two changed ones go along unchanged: curses
        // sends only what differs from what the terminal shows.
        if (first != 0) paintRun(row, first, last);
    }
}
