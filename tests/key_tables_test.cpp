// The terminal front end's key tables: terminal keys to DOS key codes.
#include "terminal/key_tables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "platform/cp437.h"

namespace {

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
        {"KEY_A1", {'7', false}},     {"KEY_A3", {'9', false}},         {"KEY_B2", {'5', false}},
        {"KEY_C1", {'1', false}},     {"KEY_C3", {'3', false}},         {"KEY_FIND", {0x47, true}},
        {"KEY_SELECT", {0x4F, true}}, {"KEY_F(23)", {0x87, true}},      {"KEY_F(60)", {0x8C, true}},
    };
    for (const Case& c : cases) {
        auto key = dosKeyForName(c.name);
        ASSERT_TRUE(key.has_value()) << c.name;
        EXPECT_EQ(*key, c.dos) << c.name;
    }
    // F1 to F10 and Shift+F1 to Shift+F10 are runs of scan codes.
    for (int n = 1; n <= 10; ++n) {
        EXPECT_EQ(dosKeyForName("KEY_F(" + std::to_string(n) + ")"),
                  (DosKey{static_cast<std::uint8_t>(0x3A + n), true}))
            << "F" << n;
        EXPECT_EQ(dosKeyForName("KEY_F(" + std::to_string(n + 12) + ")"),
                  (DosKey{static_cast<std::uint8_t>(0x53 + n), true}))
            << "Shift+F" << n;
        EXPECT_EQ(dosKeyForName("KEY_F(" + std::to_string(n + 24) + ")"),
                  (DosKey{static_cast<std::uint8_t>(0x5D + n), true}))
            << "Ctrl+F" << n;
        EXPECT_EQ(dosKeyForName("KEY_F(" + std::to_string(n + 48) + ")"),
                  (DosKey{static_cast<std::uint8_t>(0x67 + n), true}))
            << "Alt+F" << n;
    }
    for (const char* unknown : {"", "KEY_F(37)", "KEY_F(48)", "KEY_MOUSE", "kUP5", "KEY_SDC",
                                "KEY_RESIZE", "key_up", "kpADD "})
        EXPECT_FALSE(dosKeyForName(unknown).has_value()) << "'" << unknown << "'";
}

TEST(TerminalKeys, EachNameOnceSoNoRowIsShadowed) {
    std::set<std::string_view> names;
    for (const NamedKey& key : kNamedKeys) EXPECT_TRUE(names.insert(key.name).second) << key.name;
}

TEST(TerminalKeys, EachSequenceOnceAndAnEscapeSequence) {
    std::set<std::string_view> sequences;
    for (const KeySequence& key : kKeySequences) {
        EXPECT_TRUE(sequences.insert(key.bytes).second) << key.bytes.substr(1);
        ASSERT_GE(key.bytes.size(), 3u);
        EXPECT_EQ(key.bytes[0], '\x1b');
        EXPECT_TRUE(key.bytes[1] == '[' || key.bytes[1] == 'O') << key.bytes.substr(1);
        // Each a whole sequence: no row is the start of another, or curses
        // would never match the longer one.
        for (const KeySequence& other : kKeySequences) {
            if (&other == &key) continue;
            EXPECT_NE(other.bytes.substr(0, key.bytes.size()), key.bytes)
                << key.bytes.substr(1) << " starts " << other.bytes.substr(1);
        }
    }
}

TEST(TerminalKeys, SequencesOfEachTerminalGiveTheirDosKeys) {
    auto sequence = [](std::string_view bytes) -> std::optional<DosKey> {
        for (const KeySequence& key : kKeySequences)
            if (key.bytes == bytes) return key.dos;
        return std::nullopt;
    };
    struct Case {
        const char* label;
        const char* bytes;
        DosKey dos;
    };
    const Case cases[] = {
        {"Home, VT220 (tmux, screen, Linux)", "\x1b[1~", {0x47, true}},
        {"Home, rxvt", "\x1b[7~", {0x47, true}},
        {"Home, xterm", "\x1b[H", {0x47, true}},
        {"Home, xterm application mode", "\x1bOH", {0x47, true}},
        {"End, VT220", "\x1b[4~", {0x4F, true}},
        {"End, rxvt", "\x1b[8~", {0x4F, true}},
        {"End, xterm", "\x1b[F", {0x4F, true}},
        {"End, xterm application mode", "\x1bOF", {0x4F, true}},
        {"Insert", "\x1b[2~", {0x52, true}},
        {"Delete", "\x1b[3~", {0x53, true}},
        {"PgUp", "\x1b[5~", {0x49, true}},
        {"PgDn", "\x1b[6~", {0x51, true}},
        {"Up, normal mode", "\x1b[A", {0x48, true}},
        {"Left, application mode", "\x1bOD", {0x4B, true}},
        {"F1, xterm", "\x1bOP", {0x3B, true}},
        {"F1, rxvt", "\x1b[11~", {0x3B, true}},
        {"F1, Linux console", "\x1b[[A", {0x3B, true}},
        {"F5, Linux console", "\x1b[[E", {0x3F, true}},
        {"F6", "\x1b[17~", {0x40, true}},
        {"F10", "\x1b[21~", {0x44, true}},
        {"F12", "\x1b[24~", {0x86, true}},
        {"Shift+F1", "\x1b[1;2P", {0x54, true}},
        {"Shift+F6, the code of 'Y'", "\x1b[17;2~", {0x59, true}},
        {"Ctrl+F10", "\x1b[21;5~", {0x67, true}},
        {"Alt+F1", "\x1b[1;3P", {0x68, true}},
        {"Alt+F10", "\x1b[21;3~", {0x71, true}},
        {"Alt+F4, the last of the SS3 form", "\x1b[1;3S", {0x6B, true}},
        {"Shift+F11", "\x1b[23;2~", {0x87, true}},
        {"Ctrl+F12", "\x1b[24;5~", {0x8A, true}},
        {"Shift+Tab", "\x1b[Z", {0x0F, true}},
        {"keypad 0", "\x1bOp", {'0', false}},
        {"keypad 5", "\x1bOu", {'5', false}},
        {"keypad 9", "\x1bOy", {'9', false}},
        {"keypad .", "\x1bOn", {'.', false}},
        {"keypad Enter", "\x1bOM", {0x0D, false}},
        {"keypad +", "\x1bOk", {'+', false}},
        {"keypad -", "\x1bOm", {'-', false}},
        {"keypad *", "\x1bOj", {'*', false}},
        {"keypad /", "\x1bOo", {'/', false}},
    };
    for (const Case& c : cases) EXPECT_EQ(sequence(c.bytes), c.dos) << c.label;
    // The keypad's digits in order, p to y.
    for (int digit = 0; digit <= 9; ++digit) {
        std::string bytes = "\x1bO";
        bytes += static_cast<char>('p' + digit);
        EXPECT_EQ(sequence(bytes), (DosKey{static_cast<std::uint8_t>('0' + digit), false}))
            << "keypad " << digit;
    }
}

TEST(TerminalKeys, AltGivesTheKeysAltScanCode) {
    // Each row of the keyboard is a run of scan codes.
    struct Row {
        const char* keys;
        std::uint8_t firstScan;
    };
    for (const Row& row : {Row{"qwertyuiop", 0x10}, Row{"asdfghjkl", 0x1E}, Row{"zxcvbnm", 0x2C},
                           Row{"1234567890", 0x78}}) {
        std::uint8_t scan = row.firstScan;
        for (const char* key = row.keys; *key != '\0'; ++key, ++scan) {
            DosKey expected{scan, true};
            EXPECT_EQ(altKeyFor({static_cast<std::uint8_t>(*key), false}), expected) << *key;
            char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*key)));
            EXPECT_EQ(altKeyFor({static_cast<std::uint8_t>(upper), false}), expected) << upper;
        }
    }
    for (int n = 1; n <= 10; ++n)
        EXPECT_EQ(altKeyFor({static_cast<std::uint8_t>(0x3A + n), true}),
                  (DosKey{static_cast<std::uint8_t>(0x67 + n), true}))
            << "Alt+F" << n;
    // Nothing for keys without an Alt code here, and none becomes ESC.
    for (DosKey key :
         {DosKey{'[', false}, DosKey{']', false}, DosKey{';', false}, DosKey{0x0D, false},
          DosKey{0x1B, false}, DosKey{' ', false}, DosKey{0x48, true}, DosKey{0x54, true}})
        EXPECT_FALSE(altKeyFor(key).has_value()) << int{key.code} << (key.extended ? " ext" : "");
}

TEST(TerminalKeys, CharactersAsThemselvesWithTheTerminalsOddities) {
    struct Case {
        char32_t ch;
        std::optional<DosKey> dos;
    };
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

}  // namespace
