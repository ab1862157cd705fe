// The terminal front end's key tables: terminal keys to DOS key codes.
#include "terminal/key_tables.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "platform/cp437.h"

namespace {

// Checks the tables and functions that turn what a terminal sends into DOS keys: the entry's
// capabilities by name, function keys by number, fixed escape sequences, Alt combinations and
// plain characters. A DosKey pairs a code with a flag for an extended key, so 0x59 is either 'Y'
// or the scan code of Shift+F6. An empty optional means that there is no DOS key. This lookup
// therefore answers a name that is not in the table with extended 0xFF, which keeps a missing row
// apart from a row that deliberately has no key.
std::optional<DosKey> keyCapability(std::string_view name) {
    for (const KeyCapability& key : kKeyCapabilities)
        if (key.name == name) return key.dos;
    return DosKey{0xFF, true};  // no such row
}

TEST(TerminalKeys, KeysOfTheEntryGiveTheirDosCodes) {
    struct Case {
        const char* name;
        std::optional<DosKey> dos;
    };
    // The last three names must have a row, though an empty one: if the row were gone, the lookup
    // would give extended 0xFF and the comparison would fail.
    const Case cases[] = {
        {"kcuu1", DosKey{0x48, true}}, {"kcud1", DosKey{0x50, true}}, {"kcub1", DosKey{0x4B, true}},
        {"kcuf1", DosKey{0x4D, true}}, {"kpp", DosKey{0x49, true}},   {"knp", DosKey{0x51, true}},
        {"khome", DosKey{0x47, true}}, {"kend", DosKey{0x4F, true}},  {"kich1", DosKey{0x52, true}},
        {"kdch1", DosKey{0x53, true}}, {"kent", DosKey{0x0D, false}}, {"kbs", DosKey{0x08, false}},
        {"kpADD", DosKey{'+', false}}, {"kpSUB", DosKey{'-', false}}, {"kpMUL", DosKey{'*', false}},
        {"kpDIV", DosKey{'/', false}}, {"ka1", DosKey{'7', false}},   {"ka3", DosKey{'9', false}},
        {"kb2", DosKey{'5', false}},   {"kc1", DosKey{'1', false}},   {"kc3", DosKey{'3', false}},
        {"ka2", DosKey{'8', false}},   {"kfnd", DosKey{0x47, true}},  {"kslt", DosKey{0x4F, true}},
        {"kcbt", DosKey{0x0F, true}},  {"kbeg", DosKey{0x4C, true}},  {"kp5", DosKey{0x4C, true}},
        {"kLFT", std::nullopt},        {"kDC", std::nullopt},         {"kri", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(keyCapability(c.name), c.dos) << c.name;
    // The mouse's reports are no key: the escape reader reads them whole.
    EXPECT_EQ(keyCapability("kmous"), (DosKey{0xFF, true}));
}

// The lookup by name stops at the first match, so a second row of the same name would go unseen by
// the test above.
TEST(TerminalKeys, EachKeyCapabilityOnce) {
    std::set<std::string_view> names;
    for (const KeyCapability& key : kKeyCapabilities)
        EXPECT_TRUE(names.insert(key.name).second) << key.name;
}

TEST(TerminalKeys, FunctionKeysByTheEntrysOwnNumbering) {
    constexpr auto xterm = FunctionKeyNumbering::xterm;
    constexpr auto vt220 = FunctionKeyNumbering::vt220;
    struct Case {
        int number;
        FunctionKeyNumbering numbering;
        std::optional<DosKey> dos;
    };
    // The cases sit at the edges of each group. By xterm's numbering the groups are twelve long: 1
    // to 12 plain, 13 to 24 Shift, 25 to 36 Ctrl, 37 to 48 without a DOS key, 49 to 60 Alt. By the
    // VT220's, Shift+Fn is kf(n + 10), so Shift+F6 is kf16, and Ctrl+F1 follows Shift+F12 at kf23.
    // The codes jump between F10 and F11 in a group, as from 0x5D to 0x87, because F11 and F12 lie
    // outside the older runs.
    const Case cases[] = {
        {0, xterm, std::nullopt},
        {1, vt220, DosKey{0x3B, true}},
        {10, xterm, DosKey{0x44, true}},
        {11, xterm, DosKey{0x85, true}},
        {12, vt220, DosKey{0x86, true}},
        // xterm's: Shift+F1 is kf13, Shift+F6 (scan code 0x59, 'Y') kf18.
        {13, xterm, DosKey{0x54, true}},
        {18, xterm, DosKey{0x59, true}},
        {22, xterm, DosKey{0x5D, true}},
        {23, xterm, DosKey{0x87, true}},
        {25, xterm, DosKey{0x5E, true}},
        {36, xterm, DosKey{0x8A, true}},
        {37, xterm, std::nullopt},
        {48, xterm, std::nullopt},
        {49, xterm, DosKey{0x68, true}},
        {60, xterm, DosKey{0x8C, true}},
        {61, xterm, std::nullopt},
        // The VT220's (the Linux console): kf13 is F13, Shift+F3 on a PC;
        // Shift+F6 is kf16.
        {13, vt220, DosKey{0x56, true}},
        {16, vt220, DosKey{0x59, true}},
        {18, vt220, DosKey{0x5B, true}},
        {20, vt220, DosKey{0x5D, true}},
        {21, vt220, DosKey{0x87, true}},
        {22, vt220, DosKey{0x88, true}},
        {23, vt220, DosKey{0x5E, true}},
        {34, vt220, DosKey{0x8A, true}},
        {35, vt220, std::nullopt},
        {49, vt220, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(functionKeyMeaning(c.number, c.numbering), c.dos)
            << "kf" << c.number
            << (c.numbering == xterm ? " numbered as xterm does" : " numbered as the VT220 does");
    // The entry says which by its kf13.
    EXPECT_EQ(functionKeyNumbering("\x1b[25~"), vt220) << "the Linux console, rxvt";
    // The same bytes stand in the fixed table as Shift+F1, which is what kf13 means by xterm's
    // numbering.
    EXPECT_EQ(functionKeyNumbering("\x1b[1;2P"), xterm) << "xterm, tmux";
    EXPECT_EQ(functionKeyNumbering("\x1b[Y"), xterm) << "the BSD console";
    EXPECT_EQ(functionKeyNumbering(""), xterm) << "no kf13";
}

TEST(TerminalKeys, EachSequenceOnceAndAnEscapeSequence) {
    std::set<std::string_view> sequences;
    for (const KeySequence& key : kKeySequences) {
        // The messages leave out the first byte, so that no raw ESC reaches the terminal that
        // shows them.
        EXPECT_TRUE(sequences.insert(key.bytes).second) << key.bytes.substr(1);
        // This stops the test before the two reads by index below, which a string_view does not
        // check.
        ASSERT_GE(key.bytes.size(), 3u);
        EXPECT_EQ(key.bytes[0], '\x1b');
        EXPECT_TRUE(key.bytes[1] == '[' || key.bytes[1] == 'O') << key.bytes.substr(1);
        // Each a whole sequence: no row is the start of another, or the
        // longer one would never be matched.
        for (const KeySequence& other : kKeySequences) {
            // Compared by address, not by content, so that two rows with equal bytes would still
            // be held against each other.
            if (&other == &key) continue;
            // A shorter row cannot match here, since substr then gives fewer bytes than the key
            // has. The Linux console's F1, ESC [ [ A, passes beside Up, ESC [ A, because they part
            // at the third byte.
            EXPECT_NE(other.bytes.substr(0, key.bytes.size()), key.bytes)
                << key.bytes.substr(1) << " starts " << other.bytes.substr(1);
        }
    }
}

TEST(TerminalKeys, SequencesOfEachTerminalGiveTheirDosKeys) {
    // A sequence that is not in the table gives an empty optional, which equals no DosKey, so a
    // missing row fails the comparison.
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
    // One key may have several rows, one for each terminal's form, and all must give the same DOS
    // key. The keypad's keys come out as characters, not as extended keys.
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
        // Digit 5 makes ESC O u, as 'p' + 5 is 'u', and must give the character '5'.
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
    // A key's code is the first scan code plus its place in the row: 'e', third in the first row,
    // is 0x10 + 2 = 0x12. In the digits '0' comes last, after '9', and so is 0x78 + 9 = 0x81.
    for (const Row& row : {Row{"qwertyuiop", 0x10}, Row{"asdfghjkl", 0x1E}, Row{"zxcvbnm", 0x2C},
                           Row{"1234567890", 0x78}}) {
        std::uint8_t scan = row.firstScan;
        for (const char* key = row.keys; *key != '\0'; ++key, ++scan) {
            DosKey expected{scan, true};
            EXPECT_EQ(altKeyFor({static_cast<std::uint8_t>(*key), false}), expected) << *key;
            // Alt with a capital letter must give the same code as with the small one. The digits
            // have no upper case, so they are just checked twice. The inner cast is needed because
            // toupper is undefined for a negative char.
            char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(*key)));
            EXPECT_EQ(altKeyFor({static_cast<std::uint8_t>(upper), false}), expected) << upper;
        }
    }
    // The plain keys F1 to F10 run from 0x3B to 0x44 and their Alt codes from 0x68 to 0x71, so F10
    // goes from 0x44 to 0x71. F11 and F12 are not part of these runs.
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
    // Two characters change on the way: 0x7F becomes Backspace, 0x08, and a line feed becomes
    // Enter, 0x0D. NUL gives no key, as a 0 among the editor's key bytes announces an extended
    // key. Characters beyond ASCII give their code page 437 byte, such as 0x82 for U+00E9, or
    // nothing if the page lacks them.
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
