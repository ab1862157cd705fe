// The terminal's keys as DOS key codes, as plain data: the keys a terminfo
// entry names, what terminals send, Alt with a key, and characters. No
// terminfo library here, so the tables can be checked alone.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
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

// F1 to F12, one row each: how xterm and tmux send the key with a modifier.
// F1 to F4 go as ESC [ 1 ; m and the final byte of their SS3 form, the
// others as ESC [ n ; m ~ with the n of their plain form.
struct FunctionKey {
    char ss3Final;        // F1 to F4: 'P' to 'S'; 0 for the others
    std::uint8_t number;  // F5 to F12: the n of ESC [ n ~
};
inline constexpr FunctionKey kFunctionKeys[] = {
    {'P', 0}, {'Q', 0}, {'R', 0}, {'S', 0}, {0, 15}, {0, 17},
    {0, 18},  {0, 19},  {0, 20},  {0, 21},  {0, 23}, {0, 24},
};
inline constexpr int kFunctionKeyCount = static_cast<int>(std::size(kFunctionKeys));

// F1 to F12 with one modifier (or none): the m that xterm sends for it, the
// number of the entry's function key that is F1 with it where the entry
// numbers its keys as xterm does (F2 to F12 follow), and the DOS scan codes
// of F1 (F2 to F10 follow) and of F11 (F12 follows).
struct FunctionKeyModifier {
    char parameter;  // 0 for none
    int firstEntryNumber;
    std::uint8_t dosF1;
    std::uint8_t dosF11;
};
inline constexpr FunctionKeyModifier kUnmodified{0, 1, Key::kF1, Key::kF11};
inline constexpr FunctionKeyModifier kShifted{'2', 13, Key::kShiftF1, Key::kShiftF11};
inline constexpr FunctionKeyModifier kWithCtrl{'5', 25, Key::kCtrlF1, Key::kCtrlF11};
inline constexpr FunctionKeyModifier kWithAlt{'3', 49, Key::kAltF1, Key::kAltF11};
// In the order their rows are listed.
inline constexpr FunctionKeyModifier kFunctionKeyModifiers[] = {kShifted, kWithCtrl, kWithAlt};

// The DOS key of F`key` (1 to 12) with `modifier`.
constexpr DosKey functionKeyWith(const FunctionKeyModifier& modifier, int key) {
    int scan = key <= 10 ? modifier.dosF1 + key - 1 : modifier.dosF11 + key - 11;
    return DosKey{static_cast<std::uint8_t>(scan), true};
}

namespace key_detail {

// A sequence made at compile time, with room for the longest.
struct MadeText {
    char bytes[12] = {};
    std::size_t size = 0;
    constexpr void add(char ch) { bytes[size++] = ch; }
    constexpr void add(std::string_view text) {
        for (char ch : text) add(ch);
    }
    constexpr void addNumber(int number) {
        if (number >= 10) addNumber(number / 10);
        add(static_cast<char>('0' + number % 10));
    }
    constexpr std::string_view view() const { return {bytes, size}; }
};

struct MadeKey {
    MadeText text;
    DosKey dos{};
};

constexpr std::size_t kModifierCount = std::size(kFunctionKeyModifiers);
constexpr std::size_t kModifiedFunctionKeyCount = kFunctionKeyCount * kModifierCount;

// What xterm sends for F1 to F12 with each modifier.
constexpr auto modifiedFunctionKeySequences() {
    std::array<MadeKey, kModifiedFunctionKeyCount> rows{};
    std::size_t at = 0;
    for (const FunctionKeyModifier& modifier : kFunctionKeyModifiers)
        for (int key = 1; key <= kFunctionKeyCount; ++key, ++at) {
            const FunctionKey& row = kFunctionKeys[key - 1];
            MadeText& text = rows[at].text;
            text.add("\x1b[");
            if (row.ss3Final != 0) {
                text.add("1;");
                text.add(modifier.parameter);
                text.add(row.ss3Final);
            } else {
                text.addNumber(row.number);
                text.add(';');
                text.add(modifier.parameter);
                text.add('~');
            }
            rows[at].dos = functionKeyWith(modifier, key);
        }
    return rows;
}

inline constexpr auto kModifiedFunctionKeySequences = modifiedFunctionKeySequences();

// The made rows as rows of `Row` (a text and a DOS key), viewing the text
// where the made rows keep it.
template <class Row, std::size_t Count>
constexpr std::array<Row, Count> rowsOf(const std::array<MadeKey, Count>& made) {
    std::array<Row, Count> rows{};
    for (std::size_t at = 0; at < Count; ++at) rows[at] = Row{made[at].text.view(), made[at].dos};
    return rows;
}

// One table of the parts, in order.
template <class Row, std::size_t... Sizes>
constexpr std::array<Row, (Sizes + ...)> joined(const std::array<Row, Sizes>&... parts) {
    std::array<Row, (Sizes + ...)> rows{};
    std::size_t at = 0;
    ((std::copy(parts.begin(), parts.end(), rows.begin() + static_cast<std::ptrdiff_t>(at)),
      at += Sizes),
     ...);
    return rows;
}

}  // namespace key_detail

// A key the terminal's entry names by a terminfo capability: where it
// stands among the standard string capabilities (in the order of the
// compiled entry), or -1 for an extension that ncurses reads by its name;
// and the DOS key it is, or nothing for a key the editor has none for (it is
// still read whole, and dropped). The keypad's keys come as characters, as
// on DOS with NumLock on: its digit keys (A1 to C3 and the extensions ka2,
// kb1, kb3, kc2) are the digits, its operators and Enter the characters; its
// centre key without NumLock (kbeg, kp5) is the PC's keypad 5 without
// NumLock. Find and Select stand where VT220-style keyboards have Home and
// End. The function keys have a table of their own (functionKeyMeaning).
struct KeyCapability {
    std::string_view name;
    std::int16_t standard;
    std::optional<DosKey> dos;
};
inline constexpr KeyCapability kKeyCapabilities[] = {
    {"kcuu1", 87, DosKey{Key::kUp, true}},
    {"kcud1", 61, DosKey{Key::kDown, true}},
    {"kcub1", 79, DosKey{Key::kLeft, true}},
    {"kcuf1", 83, DosKey{Key::kRight, true}},
    {"kpp", 82, DosKey{Key::kPageUp, true}},
    {"knp", 81, DosKey{Key::kPageDown, true}},
    {"khome", 76, DosKey{Key::kHome, true}},
    {"kend", 164, DosKey{Key::kEnd, true}},
    {"kfnd", 167, DosKey{Key::kHome, true}},
    {"kslt", 193, DosKey{Key::kEnd, true}},
    {"kich1", 77, DosKey{Key::kInsert, true}},
    {"kdch1", 59, DosKey{Key::kDelete, true}},
    {"kbeg", 158, DosKey{Key::kKeypadCentre, true}},
    {"kcbt", 148, DosKey{Key::kShiftTab, true}},
    {"ka1", 139, DosKey{'7', false}},
    {"ka3", 140, DosKey{'9', false}},
    {"kb2", 141, DosKey{'5', false}},
    {"kc1", 142, DosKey{'1', false}},
    {"kc3", 143, DosKey{'3', false}},
    {"kent", 165, DosKey{Key::kEnter, false}},
    {"kbs", 55, DosKey{Key::kBackspace, false}},
    {"ka2", -1, DosKey{'8', false}},
    {"kb1", -1, DosKey{'4', false}},
    {"kb3", -1, DosKey{'6', false}},
    {"kc2", -1, DosKey{'2', false}},
    {"kp5", -1, DosKey{Key::kKeypadCentre, true}},
    {"kpADD", -1, DosKey{'+', false}},
    {"kpSUB", -1, DosKey{'-', false}},
    {"kpMUL", -1, DosKey{'*', false}},
    {"kpDIV", -1, DosKey{'/', false}},
    {"kpDOT", -1, DosKey{'.', false}},
    {"kpCMA", -1, DosKey{',', false}},
    {"kpZRO", -1, DosKey{'0', false}},
    // Keys with Shift, and keys a PC keyboard does not have.
    {"kLFT", 201, std::nullopt},
    {"kRIT", 210, std::nullopt},
    {"kHOM", 199, std::nullopt},
    {"kEND", 194, std::nullopt},
    {"kDC", 191, std::nullopt},
    {"kIC", 200, std::nullopt},
    {"kNXT", 204, std::nullopt},
    {"kPRV", 206, std::nullopt},
    {"kFND", 197, std::nullopt},
    {"kri", 85, std::nullopt},
    {"kind", 84, std::nullopt},
    {"kel", 63, std::nullopt},
    {"kll", 80, std::nullopt},
    {"khlp", 168, std::nullopt},
    {"kspd", 184, std::nullopt},
    {"krdo", 177, std::nullopt},
    {"kund", 185, std::nullopt},
    {"kres", 182, std::nullopt},
    {"kopt", 174, std::nullopt},
    {"kil1", 78, std::nullopt},
    {"kdl1", 60, std::nullopt},
};

// The entry's function keys kf0 to kf63.
inline constexpr int kEntryFunctionKeys = 64;

// Where kf`number` stands among the standard string capabilities: kf0 and
// kf1, then kf10, then kf2 to kf9, and kf11 to kf63 much later.
constexpr std::int16_t functionKeyStandardIndex(int number) {
    if (number <= 1) return static_cast<std::int16_t>(65 + number);
    if (number == 10) return 67;
    if (number <= 9) return static_cast<std::int16_t>(66 + number);
    return static_cast<std::int16_t>(205 + number);
}

// How an entry numbers its function keys beyond F12. xterm's way (the
// terminfo convention, which tmux, screen's xterm forms and the BSD console
// follow): kf13 to kf24 are Shift+F1 to Shift+F12, kf25 to kf36 Ctrl+F1 to
// Ctrl+F12, kf49 to kf60 Alt+F1 to Alt+F12. The VT220's (the Linux console,
// rxvt): kf11 to kf20 are the VT220's F11 to F20, which are F11, F12 and
// Shift+F3 to Shift+F10 on a PC keyboard (Shift+F1 and Shift+F2 send what
// F11 and F12 send, and are F11 and F12 there, as the console's own keymap
// names them); rxvt goes on with Shift+F11 and Shift+F12 as kf21 and kf22
// and Ctrl+F1 to Ctrl+F12 as kf23 to kf34.
enum class FunctionKeyNumbering { xterm, vt220 };

// What the VT220 sends for its F13, as such an entry's kf13 has it.
inline constexpr std::string_view kVt220F13 = "\x1b[25~";

// The numbering of an entry whose kf13 is `kf13` (empty where it has none).
constexpr FunctionKeyNumbering functionKeyNumbering(std::string_view kf13) {
    return kf13 == kVt220F13 ? FunctionKeyNumbering::vt220 : FunctionKeyNumbering::xterm;
}

// The DOS key of the entry's kf`number`, numbered as `numbering` says.
constexpr std::optional<DosKey> functionKeyMeaning(int number, FunctionKeyNumbering numbering) {
    if (number >= 1 && number <= kFunctionKeyCount) return functionKeyWith(kUnmodified, number);
    if (numbering == FunctionKeyNumbering::vt220) {
        // kf13 to kf20 the VT220's, kf21 and kf22 rxvt's: Shift+F3 to Shift+F12.
        if (number >= 13 && number <= 22) return functionKeyWith(kShifted, number - 10);
        if (number >= 23 && number <= 34) return functionKeyWith(kWithCtrl, number - 22);
        return std::nullopt;
    }
    for (const FunctionKeyModifier& modifier : kFunctionKeyModifiers) {
        const int key = number - modifier.firstEntryNumber + 1;
        if (key >= 1 && key <= kFunctionKeyCount) return functionKeyWith(modifier, key);
    }
    return std::nullopt;
}

struct KeySequence {
    std::string_view bytes;  // what the terminal sends for the key
    DosKey dos;
};

// A key sequence and the DOS key it stands for, if the editor has one for
// it (a key the terminal's entry names may have none: it is read whole all
// the same, and dropped).
struct KnownKey {
    std::string_view bytes;
    std::optional<DosKey> dos;
};

// What xterm, tmux, screen, rxvt and the Linux console send for their keys,
// in every form any of them uses; a terminfo entry names only one form of
// each key, and some entries none. They count where the entry has no key
// of their bytes. The keypad in application mode (which the editor asks
// for) sends
// ESC O and a letter for each key; those keys come as the characters on
// their caps, as on DOS with NumLock on.
inline constexpr auto kKeySequences = key_detail::joined(
    std::to_array<KeySequence>({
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
    }),
    // Shift, Ctrl and Alt with F1 to F12, as xterm and tmux send them.
    key_detail::rowsOf<KeySequence>(key_detail::kModifiedFunctionKeySequences),
    std::to_array<KeySequence>({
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
    }));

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

// The key that ESC followed at once by `key` stands for: Alt with that key.
constexpr std::optional<DosKey> altKeyFor(DosKey key) {
    // Terminals send an extended key with Alt as ESC and the key's own
    // sequence; of those keys, F1 to F12 have an Alt form.
    if (key.extended) {
        for (int function = 1; function <= kFunctionKeyCount; ++function)
            if (functionKeyWith(kUnmodified, function) == key)
                return functionKeyWith(kWithAlt, function);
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
