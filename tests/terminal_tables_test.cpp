// The terminal front end's translation tables: terminal keys to DOS key
// codes, and PC text attributes to terminal colours.
#include "platform/terminal_tables.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/cp437.h"

namespace {

// In these rows the flag is true where the code is a scan code, as for arrows and function keys,
// and false where the code is the character itself, as for Enter and the keypad operators.
TEST(TerminalKeys, NamedKeysGiveTheirDosCodes) {
    struct Case {
        const char* name;
        DosKey dos;
    };
    const Case cases[] = {
        {"KEY_UP", {0x48, true}},     {"KEY_DOWN", {0x50, true}},       {"KEY_LEFT", {0x4B, true}},
        {"KEY_RIGHT", {0x4D, true}},  {"KEY_PPAGE", {0x49, true}},      {"KEY_NPAGE", {0x51, true}},
        {"KEY_HOME", {0x47, true}},   {"KEY_END", {0x4F, true}},        {"KEY_IC", {0x52, true}},
        {"KEY_DC", {0x53, true}},     {"KEY_F(1)", {0x3B, true}},       {"KEY_F(6)", {0x40, true}},
        {"KEY_F(10)", {0x44, true}},  {"KEY_F(11)", {0x85, true}},      {"KEY_F(12)", {0x86, true}},
        {"KEY_F(13)", {0x54, true}},  {"KEY_F(18)", {0x59, true}},      {"KEY_F(22)", {0x5D, true}},
        {"KEY_ENTER", {0x0D, false}}, {"KEY_BACKSPACE", {0x08, false}}, {"kpADD", {'+', false}},
        {"kpSUB", {'-', false}},      {"kpMUL", {'*', false}},          {"kpDIV", {'/', false}},
    };
    for (const Case& c : cases) {
        auto key = dosKeyForName(c.name);
        // Stops the test on a missing name, since the next line dereferences the optional and that
        // is undefined when it is empty.
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(*key, c.dos) << c.name;
    }
    // F1 to F10 and Shift+F1 to Shift+F10 are runs of scan codes.
    for (int n = 1; n <= 10; ++n) {
        // F1 gives 0x3A + 1 = 0x3B and F10 gives 0x44. F11 and F12 lie outside this run, at 0x85
        // and 0x86, so the table above has them one by one.
        EXPECT_EQ(dosKeyForName("KEY_F(" + std::to_string(n) + ")"),
                  (DosKey{static_cast<std::uint8_t>(0x3A + n), true}))
            << "F" << n;
        // The shifted keys are numbered on from F12: KEY_F(13) is Shift+F1 with 0x54, and
        // KEY_F(22) is Shift+F10 with 0x5D.
        EXPECT_EQ(dosKeyForName("KEY_F(" + std::to_string(n + 12) + ")"),
                  (DosKey{static_cast<std::uint8_t>(0x53 + n), true}))
            << "Shift+F" << n;
    }
    // Lookup is by the exact name. KEY_F(23) is the first past the shifted run, and a change of
    // case or a trailing space is enough to miss.
    for (const char* unknown : {"", "KEY_F(23)", "KEY_MOUSE", "KEY_RESIZE", "key_up", "kpADD "})
        EXPECT_FALSE(dosKeyForName(unknown).has_value()) << "'" << unknown << "'";
}

TEST(TerminalKeys, EachNameOnceSoNoRowIsShadowed) {
    std::set<std::string_view> names;
    // insert gives false in second when the name is already in the set, so a repeated row fails
    // here by its name.
    for (const NamedKey& key : kNamedKeys) EXPECT_TRUE(names.insert(key.name).second) << key.name;
}

TEST(TerminalKeys, CharactersAsThemselvesWithTheTerminalsOddities) {
    struct Case {
        char32_t ch;
        std::optional<DosKey> dos;
    };
    // Two codes are translated rather than passed on: DEL (0x7F) becomes backspace 0x08, and line
    // feed becomes carriage return 0x0D. Characters beyond ASCII go through code page 437, where
    // U+00E9 is 0x82; one without a place there gives no key, and neither does NUL.
    const Case cases[] = {
        {U'a', DosKey{'a', false}},
        {U'Y', DosKey{'Y', false}},
        {U'+', DosKey{'+', false}},
        {U' ', DosKey{' ', false}},
        {U'~', DosKey{'~', false}},
        {0x0D, DosKey{0x0D, false}},
        {0x1B, DosKey{0x1B, false}},
        {0x09, DosKey{0x09, false}},
        {0x08, DosKey{0x08, false}},
        {0x7F, DosKey{0x08, false}},
        {0x0A, DosKey{0x0D, false}},
        {0x03, DosKey{0x03, false}},
        {0x00, std::nullopt},
        {U'\u00E9', DosKey{0x82, false}},
        {U'\u2500', DosKey{0xC4, false}},
        {U'\u4E00', std::nullopt},
        {U'\U0001F600', std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dosKeyForCharacter(c.ch), c.dos)
            << "U+" << std::hex << static_cast<unsigned>(c.ch);
    // Every upper byte comes back from its glyph: the glyphs are distinct.
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        EXPECT_EQ(dosKeyForCharacter(cp437ToUnicode(static_cast<std::uint8_t>(byte))),
                  (DosKey{static_cast<std::uint8_t>(byte), false}))
            << "byte " << byte;
}

// The two orders have red and blue at opposite ends of the three bits, so 1 and 4 change places,
// as do 3 and 6, while 0, 2, 5 and 7 stay.
TEST(TerminalColours, PcOrderToTerminalOrder) {
    // PC: black, blue, green, cyan, red, magenta, brown, light grey.
    // Terminal: black 0, red 1, green 2, yellow 3, blue 4, magenta 5, cyan 6, white 7.
    const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int pc = 0; pc < 8; ++pc)
        EXPECT_EQ(kTerminalColourOfPc[pc], expected[pc]) << "PC colour " << pc;
}

TEST(TerminalColours, AttributesOnEachKindOfTerminal) {
    // Fields not set here keep their defaults, and the comparison below is of the whole look, so
    // an unexpected underline or reverse fails too.
    auto colour = [](int fg, int bg, bool bold = false, bool blink = false) {
        CellLook look;
        look.colour = true;
        look.foreground = fg;
        look.background = bg;
        look.bold = bold;
        look.blink = blink;
        return look;
    };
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
    // The low four bits are the foreground, the next three the background, the top bit blinking.
    // 0xCE is foreground 14, which is 8 plus PC colour 6, so 8 + 3 = 11; background 4 becomes 1.
    // With 8 colours the bright bit turns into bold: 0x1F gives 7 and bold instead of 15. Without
    // colour, 0x70 is reverse and 0x01 underline.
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
    };
    for (const Case& c : cases) EXPECT_EQ(cellLook(c.attr, c.colours), c.look) << c.label;
}

}  // namespace
