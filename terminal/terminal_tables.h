// What the terminal front end translates at the edge, as plain data: the
// terminal's keys to DOS key codes, and the PC's text attributes to the
// terminal's colours. No curses here, so the tables can be checked alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/pc_colours.h"

// A key as the DOS keyboard delivers it: a character code, or, for an
// extended key, 0 followed by the scan code `code`.
struct DosKey {
    std::uint8_t code;
    bool extended;
    bool operator==(const DosKey&) const = default;
};

struct NamedKey {
    std::string_view name;  // as curses' keyname() reports the key
    DosKey dos;
};

// The keys curses decodes from the terminal's escape sequences, by the
// names of the terminfo convention: F13 to F24 are Shift+F1 to Shift+F12,
// F25 to F36 Ctrl+F1 to Ctrl+F12, F49 to F60 Alt+F1 to Alt+F12. The
// keypad's keys come as characters, as on DOS with NumLock on: its digit
// keys (A1 to C3 and the extended ka2, kb1, kb3, kc2) are the digits, its
// operators and Enter the characters; its centre key without NumLock (kp5,
// BEG) is the PC's keypad 5 without NumLock. Find and Select stand where
// VT220-style keyboards have Home and End.
inline constexpr NamedKey kNamedKeys[] = {
    {"KEY_UP", {Key::kUp, true}},
    {"KEY_DOWN", {Key::kDown, true}},
    {"KEY_LEFT", {Key::kLeft, true}},
    {"KEY_RIGHT", {Key::kRight, true}},
    {"KEY_PPAGE", {Key::kPageUp, true}},
    {"KEY_NPAGE", {Key::kPageDown, true}},
    {"KEY_HOME", {Key::kHome, true}},
    {"KEY_END", {Key::kEnd, true}},
    {"KEY_FIND", {Key::kHome, true}},
    {"KEY_SELECT", {Key::kEnd, true}},
    {"KEY_IC", {Key::kInsert, true}},
    {"KEY_DC", {Key::kDelete, true}},
    {"KEY_BEG", {Key::kKeypadCentre, true}},
    {"KEY_F(1)", {Key::kF1, true}},
    {"KEY_F(2)", {Key::kF2, true}},
    {"KEY_F(3)", {Key::kF3, true}},
    {"KEY_F(4)", {Key::kF4, true}},
    {"KEY_F(5)", {Key::kF5, true}},
    {"KEY_F(6)", {Key::kF6, true}},
    {"KEY_F(7)", {Key::kF7, true}},
    {"KEY_F(8)", {Key::kF8, true}},
    {"KEY_F(9)", {Key::kF9, true}},
    {"KEY_F(10)", {Key::kF10, true}},
    {"KEY_F(11)", {Key::kF11, true}},
    {"KEY_F(12)", {Key::kF12, true}},
    {"KEY_F(13)", {Key::kShiftF1, true}},
    {"KEY_F(14)", {Key::kShiftF1 + 1, true}},
    {"KEY_F(15)", {Key::kShiftF1 + 2, true}},
    {"KEY_F(16)", {Key::kShiftF1 + 3, true}},
    {"KEY_F(17)", {Key::kShiftF1 + 4, true}},
    {"KEY_F(18)", {Key::kShiftF1 + 5, true}},
    {"KEY_F(19)", {Key::kShiftF1 + 6, true}},
    {"KEY_F(20)", {Key::kShiftF1 + 7, true}},
    {"KEY_F(21)", {Key::kShiftF1 + 8, true}},
    {"KEY_F(22)", {Key::kShiftF1 + 9, true}},
    {"KEY_F(23)", {Key::kShiftF11, true}},
    {"KEY_F(24)", {Key::kShiftF12, true}},
    {"KEY_F(25)", {Key::kCtrlF1, true}},
    {"KEY_F(26)", {Key::kCtrlF1 + 1, true}},
    {"KEY_F(27)", {Key::kCtrlF1 + 2, true}},
    {"KEY_F(28)", {Key::kCtrlF1 + 3, true}},
    {"KEY_F(29)", {Key::kCtrlF1 + 4, true}},
    {"KEY_F(30)", {Key::kCtrlF1 + 5, true}},
    {"KEY_F(31)", {Key::kCtrlF1 + 6, true}},
    {"KEY_F(32)", {Key::kCtrlF1 + 7, true}},
    {"KEY_F(33)", {Key::kCtrlF1 + 8, true}},
    {"KEY_F(34)", {Key::kCtrlF1 + 9, true}},
    {"KEY_F(35)", {Key::kCtrlF11, true}},
    {"KEY_F(36)", {Key::kCtrlF12, true}},
    {"KEY_F(49)", {Key::kAltF1, true}},
    {"KEY_F(50)", {Key::kAltF1 + 1, true}},
    {"KEY_F(51)", {Key::kAltF1 + 2, true}},
    {"KEY_F(52)", {Key::kAltF1 + 3, true}},
    {"KEY_F(53)", {Key::kAltF1 + 4, true}},
    {"KEY_F(54)", {Key::kAltF1 + 5, true}},
    {"KEY_F(55)", {Key::kAltF1 + 6, true}},
    {"KEY_F(56)", {Key::kAltF1 + 7, true}},
    {"KEY_F(57)", {Key::kAltF1 + 8, true}},
    {"KEY_F(58)", {Key::kAltF1 + 9, true}},
    {"KEY_F(59)", {Key::kAltF11, true}},
    {"KEY_F(60)", {Key::kAltF12, true}},
    {"KEY_BTAB", {Key::kShiftTab, true}},
    {"KEY_A1", {'7', false}},
    {"KEY_A3", {'9', false}},
    {"KEY_B2", {'5', false}},
    {"KEY_C1", {'1', false}},
    {"KEY_C3", {'3', false}},
    // The other keypad keys, which some entries name as extended capabilities.
    {"ka2", {'8', false}},
    {"kb1", {'4', false}},
    {"kb3", {'6', false}},
    {"kc2", {'2', false}},
    {"kp5", {Key::kKeypadCentre, true}},
    {"KEY_ENTER", {Key::kEnter, false}},
    {"KEY_BACKSPACE", {Key::kBackspace, false}},
    {"kpADD", {'+', false}},
    {"kpSUB", {'-', false}},
    {"kpMUL", {'*', false}},
    {"kpDIV", {'/', false}},
    {"kpDOT", {'.', false}},
    {"kpCMA", {',', false}},
    {"kpZRO", {'0', false}},
};

constexpr std::optional<DosKey> dosKeyForName(std::string_view name) {
    for (const NamedKey& key : kNamedKeys)
        if (key.name == name) return key.dos;
    return std::nullopt;
}

struct KeySequence {
    std::string_view bytes;  // what the terminal sends for the key
    DosKey dos;
};

// What xterm, tmux, screen, rxvt and the Linux console send for their keys,
// in every form any of them uses; a terminfo entry names only one form of
// each key, and some entries none. Curses is told each sequence the entry
// lacks. The keypad in application mode (which curses asks for) sends
// ESC O and a letter for each key; those keys come as the characters on
// their caps, as on DOS with NumLock on.
inline constexpr KeySequence kKeySequences[] = {
    // Cursor keys, in normal and in application mode.
    {"\x1b[A", {Key::kUp, true}},
    {"\x1b[B", {Key::kDown, true}},
    {"\x1b[C", {Key::kRight, true}},
    {"\x1b[D", {Key::kLeft, true}},
    {"\x1bOA", {Key::kUp, true}},
    {"\x1bOB", {Key::kDown, true}},
    {"\x1bOC", {Key::kRight, true}},
    {"\x1bOD", {Key::kLeft, true}},
    // Home and End: VT220 (Linux console, screen, tmux), rxvt, xterm's two modes.
    {"\x1b[1~", {Key::kHome, true}},
    {"\x1b[7~", {Key::kHome, true}},
    {"\x1b[H", {Key::kHome, true}},
    {"\x1bOH", {Key::kHome, true}},
    {"\x1b[4~", {Key::kEnd, true}},
    {"\x1b[8~", {Key::kEnd, true}},
    {"\x1b[F", {Key::kEnd, true}},
    {"\x1bOF", {Key::kEnd, true}},
    {"\x1b[2~", {Key::kInsert, true}},
    {"\x1b[3~", {Key::kDelete, true}},
    {"\x1b[5~", {Key::kPageUp, true}},
    {"\x1b[6~", {Key::kPageDown, true}},
    // The keypad's centre key without NumLock.
    {"\x1bOE", {Key::kKeypadCentre, true}},
    {"\x1b[E", {Key::kKeypadCentre, true}},
    {"\x1b[G", {Key::kKeypadCentre, true}},
    {"\x1b[Z", {Key::kShiftTab, true}},
    // F1 to F12: VT100 and xterm, rxvt, the Linux console's F1 to F5.
    {"\x1bOP", {Key::kF1, true}},
    {"\x1bOQ", {Key::kF2, true}},
    {"\x1bOR", {Key::kF3, true}},
    {"\x1bOS", {Key::kF4, true}},
    {"\x1b[11~", {Key::kF1, true}},
    {"\x1b[12~", {Key::kF2, true}},
    {"\x1b[13~", {Key::kF3, true}},
    {"\x1b[14~", {Key::kF4, true}},
    {"\x1b[[A", {Key::kF1, true}},
    {"\x1b[[B", {Key::kF2, true}},
    {"\x1b[[C", {Key::kF3, true}},
    {"\x1b[[D", {Key::kF4, true}},
    {"\x1b[[E", {Key::kF5, true}},
    {"\x1b[15~", {Key::kF5, true}},
    {"\x1b[17~", {Key::kF6, true}},
    {"\x1b[18~", {Key::kF7, true}},
    {"\x1b[19~", {Key::kF8, true}},
    {"\x1b[20~", {Key::kF9, true}},
    {"\x1b[21~", {Key::kF10, true}},
    {"\x1b[23~", {Key::kF11, true}},
    {"\x1b[24~", {Key::kF12, true}},
    // Shift (2), Alt (3) and Ctrl (5) with F1 to F12, as xterm and tmux send them.
    {"\x1b[1;2P", {Key::kShiftF1, true}},
    {"\x1b[1;2Q", {Key::kShiftF1 + 1, true}},
    {"\x1b[1;2R", {Key::kShiftF1 + 2, true}},
    {"\x1b[1;2S", {Key::kShiftF1 + 3, true}},
    {"\x1b[15;2~", {Key::kShiftF1 + 4, true}},
    {"\x1b[17;2~", {Key::kShiftF1 + 5, true}},
    {"\x1b[18;2~", {Key::kShiftF1 + 6, true}},
    {"\x1b[19;2~", {Key::kShiftF1 + 7, true}},
    {"\x1b[20;2~", {Key::kShiftF1 + 8, true}},
    {"\x1b[21;2~", {Key::kShiftF1 + 9, true}},
    {"\x1b[23;2~", {Key::kShiftF11, true}},
    {"\x1b[24;2~", {Key::kShiftF12, true}},
    {"\x1b[1;5P", {Key::kCtrlF1, true}},
    {"\x1b[1;5Q", {Key::kCtrlF1 + 1, true}},
    {"\x1b[1;5R", {Key::kCtrlF1 + 2, true}},
    {"\x1b[1;5S", {Key::kCtrlF1 + 3, true}},
    {"\x1b[15;5~", {Key::kCtrlF1 + 4, true}},
    {"\x1b[17;5~", {Key::kCtrlF1 + 5, true}},
    {"\x1b[18;5~", {Key::kCtrlF1 + 6, true}},
    {"\x1b[19;5~", {Key::kCtrlF1 + 7, true}},
    {"\x1b[20;5~", {Key::kCtrlF1 + 8, true}},
    {"\x1b[21;5~", {Key::kCtrlF1 + 9, true}},
    {"\x1b[23;5~", {Key::kCtrlF11, true}},
    {"\x1b[24;5~", {Key::kCtrlF12, true}},
    {"\x1b[1;3P", {Key::kAltF1, true}},
    {"\x1b[1;3Q", {Key::kAltF1 + 1, true}},
    {"\x1b[1;3R", {Key::kAltF1 + 2, true}},
    {"\x1b[1;3S", {Key::kAltF1 + 3, true}},
    {"\x1b[15;3~", {Key::kAltF1 + 4, true}},
    {"\x1b[17;3~", {Key::kAltF1 + 5, true}},
    {"\x1b[18;3~", {Key::kAltF1 + 6, true}},
    {"\x1b[19;3~", {Key::kAltF1 + 7, true}},
    {"\x1b[20;3~", {Key::kAltF1 + 8, true}},
    {"\x1b[21;3~", {Key::kAltF1 + 9, true}},
    {"\x1b[23;3~", {Key::kAltF11, true}},
    {"\x1b[24;3~", {Key::kAltF12, true}},
    // The keypad in application mode.
    {"\x1bOp", {'0', false}},
    {"\x1bOq", {'1', false}},
    {"\x1bOr", {'2', false}},
    {"\x1bOs", {'3', false}},
    {"\x1bOt", {'4', false}},
    {"\x1bOu", {'5', false}},
    {"\x1bOv", {'6', false}},
    {"\x1bOw", {'7', false}},
    {"\x1bOx", {'8', false}},
    {"\x1bOy", {'9', false}},
    {"\x1bOn", {'.', false}},
    {"\x1bOl", {',', false}},
    {"\x1bOM", {Key::kEnter, false}},
    {"\x1bOk", {'+', false}},
    {"\x1bOm", {'-', false}},
    {"\x1bOj", {'*', false}},
    {"\x1bOo", {'/', false}},
    {"\x1bOX", {'=', false}},
};

struct AltKey {
    char key;  // the key's character, lower case for a letter
    std::uint8_t scan;
};

// Alt with a letter or a digit gave 0 and the key's Alt scan code. Other
// characters with Alt give nothing.
inline constexpr AltKey kAltKeys[] = {
    {'q', 0x10}, {'w', 0x11}, {'e', 0x12}, {'r', 0x13}, {'t', 0x14}, {'y', 0x15},
    {'u', 0x16}, {'i', 0x17}, {'o', 0x18}, {'p', 0x19}, {'a', 0x1E}, {'s', 0x1F},
    {'d', 0x20}, {'f', 0x21}, {'g', 0x22}, {'h', 0x23}, {'j', 0x24}, {'k', 0x25},
    {'l', 0x26}, {'z', 0x2C}, {'x', 0x2D}, {'c', 0x2E}, {'v', 0x2F}, {'b', 0x30},
    {'n', 0x31}, {'m', 0x32}, {'1', 0x78}, {'2', 0x79}, {'3', 0x7A}, {'4', 0x7B},
    {'5', 0x7C}, {'6', 0x7D}, {'7', 0x7E}, {'8', 0x7F}, {'9', 0x80}, {'0', 0x81},
};

struct AltExtended {
    std::uint8_t scan;     // the key alone
    std::uint8_t altScan;  // with Alt
};

// Extended keys that terminals send with Alt as ESC and the key's own
// sequence: F1 to F12.
inline constexpr AltExtended kAltExtendedKeys[] = {
    {Key::kF1, Key::kAltF1},      {Key::kF2, Key::kAltF1 + 1}, {Key::kF3, Key::kAltF1 + 2},
    {Key::kF4, Key::kAltF1 + 3},  {Key::kF5, Key::kAltF1 + 4}, {Key::kF6, Key::kAltF1 + 5},
    {Key::kF7, Key::kAltF1 + 6},  {Key::kF8, Key::kAltF1 + 7}, {Key::kF9, Key::kAltF1 + 8},
    {Key::kF10, Key::kAltF1 + 9}, {Key::kF11, Key::kAltF11},   {Key::kF12, Key::kAltF12},
};

// The key that ESC followed at once by `key` stands for: Alt with that key.
constexpr std::optional<DosKey> altKeyFor(DosKey key) {
    if (key.extended) {
        for (const AltExtended& alt : kAltExtendedKeys)
            if (alt.scan == key.code) return DosKey{alt.altScan, true};
        return std::nullopt;
    }
    char ch = static_cast<char>(key.code);
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    for (const AltKey& alt : kAltKeys)
        if (alt.key == ch) return DosKey{alt.scan, true};
    return std::nullopt;
}

// A character the terminal sends as itself. Printables and control codes are
// their own DOS codes, except: DEL is what most terminals send for Backspace;
// a line feed is an Enter; NUL is dropped, as it would read as the start of
// an extended key. Other characters count when code page 437 has them.
inline std::optional<DosKey> dosKeyForCharacter(char32_t ch) {
    if (ch == 0x00) return std::nullopt;
    if (ch == 0x7F) return DosKey{Key::kBackspace, false};
    if (ch == 0x0A) return DosKey{Key::kEnter, false};
    if (ch < 0x80) return DosKey{static_cast<std::uint8_t>(ch), false};
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        if (cp437ToUnicode(static_cast<std::uint8_t>(byte)) == ch)
            return DosKey{static_cast<std::uint8_t>(byte), false};
    return std::nullopt;
}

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
