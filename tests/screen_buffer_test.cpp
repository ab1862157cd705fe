/*
 * Drives an in-memory 80 by 25 text screen through cursor moves, windows, colours and raw byte
 * writes, then reads single cells or the text dump back. Two coordinate systems meet here: cell()
 * and window() take 1-based screen positions, while gotoXY() and the cursor getters count from the
 * current window's top left corner. Tests build their own buffers, so no state passes between
 * them. The last test checks the code page 437 table that gives bytes their Unicode glyphs.
 */
#include "platform/screen_buffer.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace {

// Takes screen coordinates even when a window is set, and returns the stored bytes without mapping
// them to Unicode or looking at their attributes.
std::string text(const ScreenBuffer& s, int column, int row, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out += static_cast<char>(s.cell(column + i, row).ch);
    return out;
}

TEST(ScreenBuffer, StartsBlankGreyOnBlackWithFullWindow) {
    ScreenBuffer s;
    EXPECT_EQ(s.cell(1, 1), (Cell{' ', 0x07}));
    EXPECT_EQ(s.cell(80, 25), (Cell{' ', 0x07}));
    EXPECT_EQ(s.attribute(), 0x07);
    EXPECT_EQ(s.windowRight(), 80);
    EXPECT_EQ(s.windowBottom(), 25);
    EXPECT_EQ(s.dumpText(), "");
}

TEST(ScreenBuffer, ColoursSetForegroundAndBackgroundIndependently) {
    ScreenBuffer s;
    s.textBackground(1);
    s.textColor(15);
    // The background fills the high four bits and the foreground the low four: 1 * 16 + 15 = 0x1F.
    // Setting one must keep the other.
    EXPECT_EQ(s.attribute(), 0x1F);
    s.textColor(10);
    EXPECT_EQ(s.attribute(), 0x1A);
    s.textBackground(5);
    EXPECT_EQ(s.attribute(), 0x5A);
    s.putChar('A');
    EXPECT_EQ(s.cell(1, 1), (Cell{'A', 0x5A}));
}

TEST(ScreenBuffer, WrapsAtTheWindowsRightEdge) {
    ScreenBuffer s;
    s.window(3, 3, 10, 6);
    s.putString("ABCDEFGHIJ");
    EXPECT_EQ(text(s, 3, 3, 8), "ABCDEFGH");
    EXPECT_EQ(text(s, 3, 4, 2), "IJ");
    EXPECT_EQ(s.cursorX(), 3);
    EXPECT_EQ(s.cursorY(), 2);
    EXPECT_EQ(s.cell(11, 3).ch, ' ') << "nothing is written outside the window";
}

TEST(ScreenBuffer, ScrollsOnlyInsideTheWindowAndBlanksInCurrentColours) {
    ScreenBuffer s;
    s.putString("outside");
    s.window(2, 2, 5, 3);
    s.putString("ab");
    s.putChar('\n');
    s.putChar('\r');
    s.putString("cd");
    s.textBackground(4);
    s.putChar('\n');  // on the bottom row: scrolls
    EXPECT_EQ(text(s, 2, 2, 2), "cd");
    // The row that scrolls in takes background 4 and the foreground 7 still in force, hence 0x47.
    EXPECT_EQ(s.cell(2, 3), (Cell{' ', 0x47}));
    EXPECT_EQ(text(s, 1, 1, 7), "outside");
    EXPECT_EQ(s.cursorY(), 2) << "the cursor stays on the bottom row";
    EXPECT_EQ(s.cursorX(), 3) << "a newline keeps the column";
}

TEST(ScreenBuffer, LastCellOfTheScreenScrollsTheWholeScreen) {
    ScreenBuffer s;
    s.putString("top");
    s.gotoXY(80, 25);
    // Filling the last cell moves the cursor on at once, so the screen scrolls and X ends up in
    // row 24.
    s.putChar('X');
    EXPECT_EQ(text(s, 1, 24, 1), " ");
    EXPECT_EQ(s.cell(80, 24).ch, 'X');
    EXPECT_EQ(s.cell(1, 1).ch, ' ') << "row 1 scrolled away";
}

TEST(ScreenBuffer, ControlCodes) {
    ScreenBuffer s;
    s.window(5, 5, 20, 10);
    // Backspace moves without erasing: from column 4 back to column 2, where X replaces b and c
    // survives.
    s.putString("abc\b\bX");
    EXPECT_EQ(text(s, 5, 5, 3), "aXc");
    s.putString("\r\b\bY");
    EXPECT_EQ(s.cell(5, 5).ch, 'Y') << "backspace stops at the left edge";
    s.putChar('\a');
    EXPECT_EQ(s.bells(), 1u);
    // The cursor stands on this cell after Y, so a bell that wrote a character would replace the
    // X.
    EXPECT_EQ(s.cell(6, 5).ch, 'X') << "the bell writes nothing";
}

TEST(ScreenBuffer, MovesAndWindowsThatDoNotFitAreIgnored) {
    struct Case {
        const char* label;
        int column, row;
    };
    // The window is 16 columns by 6 rows, so 17 and 7 are the first values beyond it.
    const Case moves[] = {{"column 0", 0, 1},
                          {"row 0", 1, 0},
                          {"past right", 17, 1},
                          {"past bottom", 1, 7},
                          {"negative", -3, 2}};
    for (const Case& c : moves) {
        ScreenBuffer s;
        s.window(5, 5, 20, 10);
        s.gotoXY(4, 3);
        s.gotoXY(c.column, c.row);
        EXPECT_EQ(s.cursorX(), 4) << c.label;
        EXPECT_EQ(s.cursorY(), 3) << c.label;
    }
    const int windows[][4] = {
        {0, 1, 80, 25}, {1, 1, 81, 25}, {1, 1, 80, 26}, {10, 1, 9, 25}, {1, 10, 80, 9}};
    for (const auto& w : windows) {
        ScreenBuffer s;
        // Differs from the full screen, so a rejected window that fell back to the default would
        // show up too.
        s.window(3, 3, 78, 24);
        s.window(w[0], w[1], w[2], w[3]);
        EXPECT_EQ(s.windowLeft(), 3);
        EXPECT_EQ(s.windowBottom(), 24);
    }
}

TEST(ScreenBuffer, ClearFillsOnlyTheWindowAndHomesTheCursor) {
    ScreenBuffer s;
    s.putString("keep");
    s.window(3, 3, 6, 4);
    s.textBackground(1);
    s.textColor(15);
    s.gotoXY(2, 2);
    s.clearWindow();
    EXPECT_EQ(s.cell(3, 3), (Cell{' ', 0x1F}));
    EXPECT_EQ(s.cell(6, 4), (Cell{' ', 0x1F}));
    EXPECT_EQ(s.cell(7, 4), ScreenBuffer::kBlank);
    EXPECT_EQ(text(s, 1, 1, 4), "keep");
    EXPECT_EQ(s.cursorX(), 1);
    EXPECT_EQ(s.cursorY(), 1);
}

TEST(ScreenBuffer, PokeStoresOneByteAndIgnoresOffsetsPastTheBuffer) {
    ScreenBuffer s;
    // 0x0F9E is 3998 = 2 * (80 * 24 + 79), the character byte of the last cell. Its attribute at
    // 3999 must stay 0x07.
    s.poke(0x0F9E, 217);
    EXPECT_EQ(s.cell(80, 25), (Cell{217, 0x07}));
    s.poke(4000, 'x');
    s.poke(0xFFFFFFFF, 'x');
    EXPECT_EQ(s.cell(80, 25).ch, 217);
}

TEST(ScreenBuffer, DumpTrimsBlanksAndMapsGlyphs) {
    ScreenBuffer s;
    s.gotoXY(1, 3);
    s.putString("\xDA\xC4\xBF  ");
    s.poke(2 * (80 * 3 + 0), 0x01);  // row 4, column 1
    s.poke(2 * (80 * 3 + 1), 0x07);  // the bell code, stored: its glyph
    s.poke(2 * (80 * 3 + 2), 0x00);
    s.poke(2 * (80 * 3 + 3), 0xFF);
    s.poke(2 * (80 * 3 + 4), 0x7F);
    // Blank rows above the text become empty lines, while trailing blanks and the rows below are
    // dropped. Byte 0x00 shows as a space and 0xFF as a no-break space.
    EXPECT_EQ(s.dumpText(), "\n\n┌─┐\n☺• \u00A0⌂\n");
}

TEST(Cp437, GlyphTableAnchors) {
    struct Case {
        std::uint8_t byte;
        char32_t expected;
    };
    const Case cases[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x1F, U'\u25BC'},
                          {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},
                          {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB3, U'\u2502'},
                          {0xC4, U'\u2500'}, {0xD9, U'\u2518'}, {0xDA, U'\u250C'},
                          {0xE0, U'\u03B1'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'}};
    for (const Case& c : cases)
        EXPECT_EQ(cp437ToUnicode(c.byte), c.expected) << "byte " << int(c.byte);
    // Every byte above 0x7F maps to a non-ASCII glyph: a short table would
    // leave zeros at its end.
    for (int b = 0x80; b <= 0xFF; ++b)
        EXPECT_GE(cp437ToUnicode(static_cast<std::uint8_t>(b)), 0xA0u) << b;
}

}  // namespace
