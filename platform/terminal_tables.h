// What the terminal front end translates at the edge, as plain data: the
// terminal's keys to DOS key codes, and the PC's text attributes to the
// terminal's colours. No curses here, so the tables can be checked alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/cp437.h"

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

// The keys curses decodes from the terminal's escape sequences. Shift+F1 to
// Shift+F10 are F13 to F22 on xterm-like terminals; the keypad's operators
// and Enter are the terminal's application-keypad keys (kpADD and so on).
inline constexpr NamedKey kNamedKeys[] = {
    {"KEY_UP", {0x48, true}},
    {"KEY_DOWN", {0x50, true}},
    {"KEY_LEFT", {0x4B, true}},
    {"KEY_RIGHT", {0x4D, true}},
    {"KEY_PPAGE", {0x49, true}},
    {"KEY_NPAGE", {0x51, true}},
    {"KEY_HOME", {0x47, true}},
    {"KEY_END", {0x4F, true}},
    {"KEY_IC", {0x52, true}},
    {"KEY_DC", {0x53, true}},
    {"KEY_F(1)", {0x3B, true}},
    {"KEY_F(2)", {0x3C, true}},
    {"KEY_F(3)", {0x3D, true}},
    {"KEY_F(4)", {0x3E, true}},
    {"KEY_F(5)", {0x3F, true}},
    {"KEY_F(6)", {0x40, true}},
    {"KEY_F(7)", {0x41, true}},
    {"KEY_F(8)", {0x42, true}},
    {"KEY_F(9)", {0x43, true}},
    {"KEY_F(10)", {0x44, true}},
    {"KEY_F(11)", {0x85, true}},
    {"KEY_F(12)", {0x86, true}},
    {"KEY_F(13)", {0x54, true}},
    {"KEY_F(14)", {0x55, true}},
    {"KEY_F(15)", {0x56, true}},
    {"KEY_F(16)", {0x57, true}},
    {"KEY_F(17)", {0x58, true}},
    {"KEY_F(18)", {0x59, true}},
    {"KEY_F(19)", {0x5A, true}},
    {"KEY_F(20)", {0x5B, true}},
    {"KEY_F(21)", {0x5C, true}},
    {"KEY_F(22)", {0x5D, true}},
    {"KEY_BTAB", {0x0F, true}},
    // The keypad's corner and centre keys where the terminal sends them apart.
    {"KEY_A1", {0x47, true}},
    {"KEY_A3", {0x49, true}},
    {"KEY_B2", {0x4C, true}},
    {"KEY_C1", {0x4F, true}},
    {"KEY_C3", {0x51, true}},
    {"KEY_ENTER", {0x0D, false}},
    {"KEY_BACKSPACE", {0x08, false}},
    {"kpADD", {'+', false}},
    {"kpSUB", {'-', false}},
    {"kpMUL", {'*', false}},
    {"kpDIV", {'/', false}},
};

constexpr std::optional<DosKey> dosKeyForName(std::string_view name) {
    for (const NamedKey& key : kNamedKeys)
        if (key.name == name) return key.dos;
    return std::nullopt;
}

// A character the terminal sends as itself. Printables and control codes are
// their own DOS codes, except: DEL is what most terminals send for Backspace;
// a line feed is an Enter; NUL is dropped, as it would read as the start of
// an extended key. Other characters count when code page 437 has them.
inline std::optional<DosKey> dosKeyForCharacter(char32_t ch) {
    if (ch == 0x00) return std::nullopt;
    if (ch == 0x7F) return DosKey{0x08, false};
    if (ch == 0x0A) return DosKey{0x0D, false};
    if (ch < 0x80) return DosKey{static_cast<std::uint8_t>(ch), false};
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        if (cp437ToUnicode(static_cast<std::uint8_t>(byte)) == ch)
            return DosKey{static_cast<std::uint8_t>(byte), false};
    return std::nullopt;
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
// underlined, bright bold.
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
    look.reverse = foreground == 0 && background == 7;
    look.underline = foreground == 1 && background == 0;
    return look;
}
