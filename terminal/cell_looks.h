// How the cells of the in-memory screen look on the terminal, as plain data:
// the PC's text attributes as the terminal's colours and attributes, and the
// glyphs that stand in where the user's character set lacks one. No terminal
// library here, so the tables can be checked alone.
#pragma once

#include <cstdint>

#include "platform/pc_colours.h"

// The terminal's line-drawing set, for glyphs the user's character set may
// lack: a code page 437 byte and the code (as terminfo's acsc names it) of
// the same glyph in the terminal's alternate character set. The upper-case
// codes are curses' own, for the double lines.
struct LineDrawing {
    std::uint8_t ch;
    char acs;
};
inline constexpr LineDrawing kLineDrawing[] = {
    {0xDA, 'l'}, {0xBF, 'k'}, {0xC0, 'm'}, {0xD9, 'j'}, {0xC3, 't'}, {0xB4, 'u'}, {0xC1, 'v'},
    {0xC2, 'w'}, {0xC4, 'q'}, {0xB3, 'x'}, {0xC5, 'n'}, {0xC9, 'C'}, {0xBB, 'B'}, {0xC8, 'D'},
    {0xBC, 'A'}, {0xCD, 'R'}, {0xBA, 'Y'}, {0xB1, 'a'}, {0xDB, '0'}, {0xF8, 'f'}, {0xF1, 'g'},
    {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0xFA, '~'},
};

// The line-drawing code of a code page 437 byte, 0 when it has none.
constexpr char lineDrawingCode(std::uint8_t ch) {
    for (const LineDrawing& line : kLineDrawing)
        if (line.ch == ch) return line.acs;
    return 0;
}

// What stands in for a glyph where neither the user's character set nor the
// terminal's line drawing has it: + - | (and = for a double line) for the
// box lines, # for shades and blocks, a blank for the no-break space, ? for
// anything else.
constexpr char asciiStandIn(char32_t glyph) {
    switch (glyph) {
        case U'\u2500':  // ─
        case U'\u2501':  // ━
            return '-';
        case U'\u2550':  // ═
            return '=';
        case U'\u2502':  // │
        case U'\u2503':  // ┃
        case U'\u2551':  // ║
            return '|';
        case U'\u00A0':
            return ' ';
        default:
            break;
    }
    if (glyph >= U'\u2500' && glyph <= U'\u257F') return '+';
    if (glyph >= U'\u2580' && glyph <= U'\u259F') return '#';
    return '?';
}

// PC colour numbers (1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey) in the order terminals number them (1 red, 2 green,
// 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white), which is also curses' order.
inline constexpr std::uint8_t kTerminalColourOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// How one text attribute looks on a terminal with `colours` colours.
struct CellLook {
    int foreground = 0;  // terminal colour number
    int background = 0;
    bool colour = false;  // false: the terminal has no colours, foreground/background unused
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const CellLook&) const = default;
};

// Bright foregrounds (8-15) are colours 8-15 where the terminal has 16, and
// bold where it has 8. Without colours the attribute reads as on a
// monochrome adapter: black on light grey is reverse, blue on black
// underlined, bright bold. Beyond that, what colour alone set apart must
// still stand out: a background other than black and blue (a highlight bar)
// is reverse, green text (a field under the cursor, a question) underlined.
constexpr CellLook cellLook(std::uint8_t attr, int colours) {
    int foreground = attr & 0x07;
    int background = (attr >> 4) & 0x07;
    bool bright = (attr & 0x08) != 0;
    CellLook look;
    look.blink = (attr & 0x80) != 0;
    if (colours >= 8) {
        look.colour = true;
        look.foreground = kTerminalColourOfPc[foreground] + (bright && colours >= 16 ? 8 : 0);
        look.background = kTerminalColourOfPc[background];
        look.bold = bright && colours < 16;
        return look;
    }
    look.bold = bright;
    look.reverse = (foreground == Colour::kBlack && background == Colour::kLightGray) ||
                   background > Colour::kBlue;
    look.underline = (foreground == Colour::kBlue && background == Colour::kBlack) ||
                     foreground == Colour::kGreen;
    return look;
}
