// What an ESC from the terminal stands for, judged by what follows it within
// the escape delay. The key reader hands over an ESC when the bytes after it
// are no key it knows: ESC alone is the ESC key, ESC and a character is Alt
// with that character, and any other escape sequence (CSI, SS3, mouse
// reports of every encoding, focus events, bracketed-paste markers) is read
// to its end and dropped, as are the control strings (OSC, DCS, APC, PM,
// SOS) that terminals send as answers, however long. The 8-bit forms of
// the introducers come here as their 7-bit forms, marked as such. Plain
// data in and out, so every case can be checked without a terminal.
#pragma once

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>

#include "terminal/key_tables.h"

// Stands for bytes that make no character of the user's character set.
inline constexpr char32_t kNotACharacter = U'\uFFFD';

// One thing read from the terminal.
struct TerminalInput {
    enum class Kind {
        character,  // `ch`, a character the terminal sent as itself
        key,        // a key sequence read whole; `key` is its DOS key, if it has one
        nothing,    // nothing more came within the escape delay
    };
    Kind kind = Kind::nothing;
    char32_t ch = 0;
    std::optional<DosKey> key;
    int bytes = 1;          // of a character: how many bytes it took
    std::uint8_t lead = 0;  // of a character: its first byte
    bool eightBit = false;  // an ESC that stands for the first byte of an 8-bit introducer
};

struct AfterEscape {
    std::optional<DosKey> key;            // what the ESC and the rest stand for
    std::optional<TerminalInput> unread;  // read, but the start of the next key
};

// How long the bytes after an ESC are waited for: ESC alone must answer at
// once, and a terminal sends the rest of a key's sequence well within this.
inline constexpr int kEscapeDelayMs = 25;

// The escape delay that the ESCDELAY environment variable asks for, as
// curses programs take it: a count of milliseconds, 0 or more. Nothing for a
// text that is no such count.
inline std::optional<int> escapeDelayFrom(const char* text) {
    if (text == nullptr || *text < '0' || *text > '9') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
}

// The 8-bit introducers (C1 controls) and the second byte of their 7-bit
// forms: CSI, SS3, OSC, DCS, APC, PM and SOS. ST, which ends a control
// string, is read as such where one is under way, and is nothing alone.
struct EightBitIntroducer {
    char32_t c1;
    char sevenBit;
};
inline constexpr EightBitIntroducer kEightBitIntroducers[] = {
    {0x9B, '['}, {0x8F, 'O'}, {0x9D, ']'}, {0x90, 'P'}, {0x9F, '_'}, {0x9E, '^'}, {0x98, 'X'},
};
inline constexpr char32_t kStringTerminator = 0x9C;

// The second byte of the 7-bit form of an 8-bit introducer, 0 for any other
// character.
constexpr char sevenBitFormOf(char32_t ch) {
    for (const EightBitIntroducer& introducer : kEightBitIntroducers)
        if (introducer.c1 == ch) return introducer.sevenBit;
    return 0;
}

namespace escape_detail {

inline bool isCharacter(const TerminalInput& in, char32_t ch) {
    return in.kind == TerminalInput::Kind::character && in.ch == ch;
}

// Reads the rest of a control sequence whose introducer has been read:
// parameter bytes (0x30-0x3F), intermediate bytes (0x20-0x2F), a final byte
// (0x40-0x7E). Anything else ends it early and belongs to the next key.
template <class Next>
AfterEscape dropControlSequence(Next& next, TerminalInput in) {
    for (;;) {
        if (in.kind == TerminalInput::Kind::nothing) return {};
        if (in.kind != TerminalInput::Kind::character || in.ch < 0x20 || in.ch > 0x7E)
            return {std::nullopt, in};
        if (in.ch >= 0x40) return {};
        in = next();
    }
}

// Reads the rest of a control string whose introducer has been read, `in`
// being the first input after it, and drops it, however long it is: up to
// ST (ESC and a backslash, or its 8-bit form), or for OSC also BEL. A
// string whose end never comes ends where nothing comes within the escape
// delay.
template <class Next>
AfterEscape dropControlString(Next& next, TerminalInput in, bool bellEnds) {
    bool afterEscape = false;
    for (;;) {
        if (in.kind == TerminalInput::Kind::nothing) return {};
        if (in.kind == TerminalInput::Kind::character) {
            if (afterEscape && in.ch == '\\') return {};
            if (in.ch == kStringTerminator) return {};
            if (bellEnds && in.ch == 0x07) return {};
            afterEscape = in.ch == 0x1B;
        } else {
            afterEscape = false;
        }
        in = next();
    }
}

// A byte that starts a two-byte UTF-8 character, and one that continues it.
constexpr bool isUtf8Lead(std::uint8_t byte) {
    return byte >= 0xC2 && byte <= 0xDF;
}
constexpr bool isUtf8Continuation(std::uint8_t byte) {
    return byte >= 0x80 && byte <= 0xBF;
}

// A mouse report of the X10 form, ESC [ M having been read: button, column
// and row follow, each one byte, whatever character it makes (a column or
// row from 96 on is a byte above 0x7F) or none; in the UTF-8 form (mode
// 1005) one from 96 on takes the two bytes of one UTF-8 character, which a
// UTF-8 locale reads as one character and any other as two.
template <class Next>
AfterEscape dropMouseReport(Next& next) {
    std::optional<TerminalInput> held;
    for (int field = 0; field < 3; ++field) {
        TerminalInput part = held ? *held : next();
        held.reset();
        if (part.kind == TerminalInput::Kind::nothing) return {};
        if (part.kind == TerminalInput::Kind::key) return {std::nullopt, part};
        if (part.bytes != 1 || !isUtf8Lead(part.lead)) continue;
        TerminalInput rest = next();
        if (rest.kind == TerminalInput::Kind::character && rest.bytes == 1 &&
            isUtf8Continuation(rest.lead))
            continue;
        held = rest;  // the next field
    }
    if (held && held->kind != TerminalInput::Kind::nothing) return {std::nullopt, held};
    return {};
}

// ESC [ has been read.
template <class Next>
AfterEscape dropCsi(Next& next) {
    TerminalInput in = next();
    // The Linux console's F1 to F5 are ESC [ [ and one letter.
    if (isCharacter(in, '[')) return dropControlSequence(next, next());
    if (isCharacter(in, 'M')) return dropMouseReport(next);
    // Every other mouse report (SGR's ESC [ <, urxvt's ESC [ and its
    // numbers) is a control sequence like any other.
    return dropControlSequence(next, in);
}

// What follows one ESC: `in` is the first input after it. `escape` is what
// ESC alone stands for; `eightBit`: the ESC stands for an 8-bit
// introducer's first byte, so nothing of it is Alt with a key.
template <class Next>
AfterEscape afterOneEscape(Next& next, TerminalInput in, std::optional<DosKey> escape,
                           bool eightBit = false) {
    auto alt = [eightBit](DosKey key) { return eightBit ? std::nullopt : altKeyFor(key); };
    switch (in.kind) {
        case TerminalInput::Kind::nothing:
            return {escape, std::nullopt};
        case TerminalInput::Kind::key:
            // ESC ahead of a key's own sequence: Alt with that key.
            return {in.key ? alt(*in.key) : std::nullopt, std::nullopt};
        case TerminalInput::Kind::character:
            break;
    }
    if (in.ch == '[') return dropCsi(next);
    // OSC, which ends at BEL too, APC and PM.
    if (in.ch == ']' || in.ch == '_' || in.ch == '^')
        return dropControlString(next, next(), in.ch == ']');
    if (in.ch == 'P' || in.ch == 'X') {
        // DCS and SOS, unless nothing follows: then it was Alt+P or Alt+X.
        TerminalInput rest = next();
        if (rest.kind == TerminalInput::Kind::nothing)
            return {alt({static_cast<std::uint8_t>(in.ch), false}), {}};
        return dropControlString(next, rest, false);
    }
    if (in.ch == 'O') {
        // SS3 and one key, unless nothing follows: then it was Alt+O.
        TerminalInput rest = next();
        if (rest.kind == TerminalInput::Kind::nothing) return {alt({'O', false}), {}};
        return dropControlSequence(next, rest);
    }
    if (in.ch == 0x1B) return {std::nullopt, in};
    if (in.ch < 0x80) return {alt({static_cast<std::uint8_t>(in.ch), false}), {}};
    return {};
}

}  // namespace escape_detail

// Called with the ESC read; `next` gives the following inputs, each waited
// for no longer than the escape delay. `eightBit`: the ESC stands for the
// first byte of an 8-bit introducer, whose 7-bit form comes next.
template <class Next>
AfterEscape readAfterEscape(Next next, bool eightBit = false) {
    constexpr DosKey kEscape{Key::kEscape, false};
    TerminalInput in = next();
    if (eightBit) return escape_detail::afterOneEscape(next, in, std::nullopt, true);
    if (!escape_detail::isCharacter(in, 0x1B))
        return escape_detail::afterOneEscape(next, in, kEscape);
    // ESC ESC: Alt+ESC when nothing follows; ahead of a sequence, the
    // sequence with Alt, which is dropped like the sequence. A third ESC
    // starts again.
    AfterEscape second = escape_detail::afterOneEscape(next, next(), kEscape);
    if (second.key == kEscape) return {DosKey{Key::kAltEscape, true}, std::nullopt};
    return {std::nullopt, second.unread};
}
