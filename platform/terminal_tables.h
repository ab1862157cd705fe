// What the terminal front end translates at the edge, as plain data: the
// terminal's keys to DOS key codes, and the PC's text attributes to the
// terminal's colours. No curses here, so the tables can be checked alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_codes.h"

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
    {"KEY_UP", {Key::kUp, true}},
    {"KEY_DOWN", {Key::kDown, true}},
    {"KEY_LEFT", {Key::kLeft, true}},
    {"KEY_RIGHT", {Key::kRight, true}},
    {"KEY_PPAGE", {Key::kPageUp, true}},
    {"KEY_NPAGE", {Key::kPageDown, true}},
    {"KEY_HOME", {Key::kHome, true}},
    {"KEY_END", {Key::kEnd, true}},
    {"KEY_IC", {Key::kInsert, true}},
    {"KEY_DC", {Key::kDelete, true}},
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
    {"KEY_BTAB", {Key::kShiftTab, true}},
    // The keypad's corner and centre keys where the terminal sends them apart.
    {"KEY_A1", {Key::kHome, true}},
    {"KEY_A3", {Key::kPageUp, true}},
    {"KEY_B2", {Key::kKeypadCentre, true}},
    {"KEY_C1", {Key::kEnd, true}},
    {"KEY_C3", {Key::kPageDown, true}},
    {"KEY_ENTER", {Key::kEnter, false}},
    {"KEY_BACKSPACE", {Key::kBackspace, false}},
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
    if (ch == 0x7F) return DosKey{Key::kBackspace, false};
    if (ch == 0x0A) return DosKey{Key::kEnter, false};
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
