// How the in-memory screen's attributes look on each kind of terminal.
#include "terminal/cell_looks.h"

#include <gtest/gtest.h>

namespace {

// The two orders swap the bits for red and blue: on the PC bit 0 is blue and bit 2 red, on the
// terminal the other way round. So PC 3 (binary 011, cyan) becomes 6 (110), while 0, 2, 5 and 7
// map to themselves.
TEST(TerminalColours, PcOrderToTerminalOrder) {
    // PC: black, blue, green, cyan, red, magenta, brown, light grey.
    // Terminal: black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7.
    const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int pc = 0; pc < 8; ++pc)
        EXPECT_EQ(kTerminalColourOfPc[pc], expected[pc]) << "PC colour " << pc;
}

TEST(TerminalColours, AttributesOnEachKindOfTerminal) {
    auto colour = [](int fg, int bg, bool bold = false, bool blink = false) {
        CellLook look;
        look.colour = true;
        look.foreground = fg;
        look.background = bg;
        look.bold = bold;
        look.blink = blink;
        return look;
    };
    // Sets no colour, foreground or background, so a look without colours is expected to leave
    // those as a new CellLook has them.
    auto mono = [](bool bold, bool underline, bool reverse) {
        CellLook look;
        look.bold = bold;
        look.underline = underline;
        look.reverse = reverse;
        return look;
    };
    struct Case {
        const char* label;
        std::uint8_t attr;
        int colours;
        CellLook look;
    };
    // The low four bits of an attribute are the foreground, the next three the background, the top
    // one blink. 0xCE is 14 on 4, blinking: 14 is 8 + 6, and 6 maps to 3, hence 11 on 1. With 8
    // colours the bright half becomes bold, so 0x1F gives 7 and bold, not 15.
    const Case cases[] = {
        {"white on blue, 256", 0x1F, 256, colour(15, 4)},
        {"white on blue, 16", 0x1F, 16, colour(15, 4)},
        {"white on blue, 8", 0x1F, 8, colour(7, 4, true)},
        {"highlight, 256", 0x5F, 256, colour(15, 5)},
        {"light green on blue, 256", 0x1A, 256, colour(10, 4)},
        {"light green on blue, 8", 0x1A, 8, colour(2, 4, true)},
        {"grey on black", 0x07, 256, colour(7, 0)},
        {"dark grey on black, 8", 0x08, 8, colour(0, 0, true)},
        {"red on cyan", 0x34, 256, colour(1, 6)},
        {"blinking yellow on red", 0xCE, 256, colour(11, 1, false, true)},
        {"mono: grey on black", 0x07, 0, mono(false, false, false)},
        {"mono: black on grey", 0x70, 0, mono(false, false, true)},
        {"mono: blue on black", 0x01, 0, mono(false, true, false)},
        {"mono: white on blue", 0x1F, 0, mono(true, false, false)},
        {"two colours count as none", 0x70, 2, mono(false, false, true)},
        {"mono: highlighted summary line, white on magenta", 0x5F, 0, mono(true, false, true)},
        {"mono: field under the cursor, light green on blue", 0x1A, 0, mono(true, true, false)},
        {"mono: field value, yellow on blue", 0x1E, 0, mono(true, false, false)},
        {"mono: green on cyan", 0x32, 0, mono(false, true, true)},
    };
    for (const Case& c : cases) EXPECT_EQ(cellLook(c.attr, c.colours), c.look) << c.label;
}

}  // namespace
