// What an ESC from the terminal stands for, judged by what follows it within
// the escape delay. Curses hands over an ESC when the bytes after it are no
// key it knows: ESC alone is the ESC key, ESC and a character is Alt with
// that character, and any other escape sequence (CSI, SS3, mouse reports,
// focus events, bracketed-paste markers) is read to its end and dropped, as
// are the control strings (OSC, DCS, APC, PM, SOS) that terminals send as
// answers. Plain data in and out, so every case can be checked without a
// terminal.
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
        key,        // a key curses decoded; `key` is its DOS key, if it has one
        nothing,    // nothing more came within the escape delay
    };
    Kind kind = Kind::nothing;
    char32_t ch = 0;
    std::optional<DosKey> key;
    int bytes = 1;  // of a character: how many bytes it took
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

// A control string whose terminator never comes ends after this many bytes,
// or when nothing comes within the escape delay.
inline constexpr int kLongestControlString = 4096;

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
// being the first input after it, and drops it: up to ST (ESC and a
// backslash), or for OSC also BEL.
template <class Next>
AfterEscape dropControlString(Next& next, TerminalInput in, bool bellEnds) {
    bool afterEscape = false;
    for (int bytes = 0;;) {
        if (in.kind == TerminalInput::Kind::nothing) return {};
        if (in.kind == TerminalInput::Kind::character) {
            if (afterEscape && in.ch == '\\') return {};
            if (bellEnds && in.ch == 0x07) return {};
            afterEscape = in.ch == 0x1B;
            bytes += in.bytes;
        } else {
            afterEscape = false;
            ++bytes;
        }
        if (bytes >= kLongestControlString) return {};
        in = next();
    }
}

// ESC [ has been read.
template <class Next>
AfterEscape dropCsi(Next& next) {
    TerminalInput in = next();
    // The Linux console's F1 to F5 are ESC [ [ and one letter.
    if (isCharacter(in, '[')) return dropControlSequence(next, next());
    if (isCharacter(in, 'M')) {
        // An X10 mouse report: button, column and row follow as three
        // bytes, whatever characters they make.
        for (int bytes = 0; bytes < 3;) {
            TerminalInput part = next();
            if (part.kind == TerminalInput::Kind::nothing) return {};
            if (part.kind == TerminalInput::Kind::key) return {std::nullopt, part};
            bytes += part.bytes;
        }
        return {};
    }
    return dropControlSequence(next, in);
}

// What follows one ESC: `in` is the first input after it. `escape` is what
// ESC alone stands for.
template <class Next>
AfterEscape afterOneEscape(Next& next, TerminalInput in, DosKey escape) {
    switch (in.kind) {
        case TerminalInput::Kind::nothing:
            return {escape, std::nullopt};
        case TerminalInput::Kind::key:
            // ESC ahead of a key's own sequence: Alt with that key.
            return {in.key ? altKeyFor(*in.key) : std::nullopt, std::nullopt};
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
            return {altKeyFor({static_cast<std::uint8_t>(in.ch), false}), {}};
        return dropControlString(next, rest, false);
    }
    if (in.ch == 'O') {
        // SS3 and one key, unless nothing follows: then it was Alt+O.
        TerminalInput rest = next();
        if (rest.kind == TerminalInput::Kind::nothing) return {altKeyFor({'O', false}), {}};
        return dropControlSequence(next, rest);
    }
    if (in.ch == 0x1B) return {std::nullopt, in};
    if (in.ch < 0x80) return {altKeyFor({static_cast<std::uint8_t>(in.ch), false}), {}};
    return {};
}

}  // namespace escape_detail

// Called with the ESC read; `next` gives the following inputs, each waited
// for no longer than the escape delay.
template <class Next>
AfterEscape readAfterEscape(Next next) {
    constexpr DosKey kEscape{Key::kEscape, false};
    TerminalInput in = next();
    if (!escape_detail::isCharacter(in, 0x1B))
        return escape_detail::afterOneEscape(next, in, kEscape);
    // ESC ESC: Alt+ESC when nothing follows; ahead of a sequence, the
    // sequence with Alt, which is dropped like the sequence. A third ESC
    // starts again.
    AfterEscape second = escape_detail::afterOneEscape(next, next(), kEscape);
    if (second.key == kEscape) return {DosKey{Key::kAltEscape, true}, std::nullopt};
    return {std::nullopt, second.unread};
}
