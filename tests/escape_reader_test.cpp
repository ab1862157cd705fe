// What an ESC from the terminal stands for, given what follows it.
#include "terminal/escape_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One decoded character as the terminal reader would hand it over, with no DOS key attached. The
// tests script their input from these and from key(), and afterEscape plays the script to
// readAfterEscape one item per call. `bytes` and `lead` keep their defaults here; characterOfBytes
// fills them for the mouse reports that depend on them.
TerminalInput character(char32_t ch) {
    return {TerminalInput::Kind::character, ch, std::nullopt};
}

// A key that arrives already decoded, not as text. An empty `dos` stands for a key that was
// recognised but has no DOS code, which differs from no input at all.
TerminalInput key(std::optional<DosKey> dos) {
    return {TerminalInput::Kind::key, 0, dos};
}

// Makes one input per byte, without any UTF-8 decoding, so the script's length equals the string's
// size and the read counts can be compared with it.
std::vector<TerminalInput> characters(const std::string& text) {
    std::vector<TerminalInput> inputs;
    // The unsigned type matters for bytes from 0x80 up: where char is signed they would be
    // negative and widen to a huge char32_t.
    for (unsigned char c : text) inputs.push_back(character(c));
    return inputs;
}

struct Outcome {
    AfterEscape after;
    // Counts calls, not characters: a wait that comes back empty is counted too. "[1;5" with
    // nothing behind it therefore gives 5, four characters and the empty wait.
    std::size_t read = 0;  // inputs taken
};

// Feeds `inputs` after an ESC; past their end nothing more comes.
Outcome afterEscape(const std::vector<TerminalInput>& inputs) {
    std::size_t at = 0;
    Outcome outcome;
    outcome.after = readAfterEscape([&] {
        ++outcome.read;
        // A default TerminalInput is the answer when nothing arrives within the delay. `at` stops
        // at the end, so further calls keep getting that answer.
        return at < inputs.size() ? inputs[at++] : TerminalInput{};
    });
    return outcome;
}

// The plain character code 27, hence false; the Alt results below carry scan codes and true.
constexpr DosKey kEscape{0x1B, false};

// What follows an ESC and is to be read whole and dropped.
struct DroppedCase {
    const char* label;
    std::string bytes;  // after the ESC
};

// Reads `c.bytes` after an ESC with `follower` behind them: nothing comes of
// the bytes, and the follower is left for the next read.
void expectDropped(const DroppedCase& c, char follower, const char* what) {
    // The follower makes an overrun visible. If the reader stopped too early or took the follower
    // as well, `read` would differ from the size of the bytes, even though no key came out in
    // either case.
    std::vector<TerminalInput> inputs = characters(c.bytes);
    inputs.push_back(character(static_cast<unsigned char>(follower)));
    Outcome outcome = afterEscape(inputs);
    EXPECT_FALSE(outcome.after.key.has_value()) << c.label;
    EXPECT_FALSE(outcome.after.unread.has_value()) << c.label;
    EXPECT_EQ(outcome.read, c.bytes.size()) << c.label << ": read beyond the " << what;
}

TEST(EscapeReader, AloneOrWithAKeyIsOneDosKey) {
    struct Case {
        const char* label;
        std::vector<TerminalInput> inputs;
        std::optional<DosKey> key;
    };
    // The flag in DosKey counts as much as the code: Alt+m is 0x32 with true, while 0x32 with
    // false would be the character '2'. Alt with a function key moves the code up by 0x2D, so F1
    // goes from 0x3B to 0x68 and F10 from 0x44 to 0x71. O, P, X and [ open a sequence only when
    // something follows; alone they are treated as Alt with that character.
    const Case cases[] = {
        {"ESC alone", {}, kEscape},
        {"Alt+a", characters("a"), DosKey{0x1E, true}},
        {"Alt+Shift+a", characters("A"), DosKey{0x1E, true}},
        {"Alt+q", characters("q"), DosKey{0x10, true}},
        {"Alt+m, the code of '2'", characters("m"), DosKey{0x32, true}},
        {"Alt+1", characters("1"), DosKey{0x78, true}},
        {"Alt+0", characters("0"), DosKey{0x81, true}},
        {"Alt+O, nothing after it", characters("O"), DosKey{0x18, true}},
        {"Alt+P, nothing after it (no DCS)", characters("P"), DosKey{0x19, true}},
        {"Alt+X, nothing after it (no SOS)", characters("X"), DosKey{0x2D, true}},
        {"Alt+F1 as ESC and F1", {key(DosKey{0x3B, true})}, DosKey{0x68, true}},
        {"Alt+F10 as ESC and F10", {key(DosKey{0x44, true})}, DosKey{0x71, true}},
        {"Alt+Up: no DOS key", {key(DosKey{0x48, true})}, std::nullopt},
        {"ESC and a key curses has no DOS key for", {key(std::nullopt)}, std::nullopt},
        {"Alt+ESC", characters("\x1b"), DosKey{0x01, true}},
        {"Alt+[ : no DOS key", characters("["), std::nullopt},
        {"Alt+; : no DOS key", characters(";"), std::nullopt},
        {"Alt+Enter : no DOS key", characters("\r"), std::nullopt},
        {"Alt with a letter beyond ASCII", {character(U'\u00E9')}, std::nullopt},
    };
    for (const Case& c : cases) {
        Outcome outcome = afterEscape(c.inputs);
        EXPECT_EQ(outcome.after.key, c.key) << c.label;
        // Even when the combination has no DOS key, the second input is used up and not handed
        // back, so Alt+; does not turn into a plain ';'.
        EXPECT_FALSE(outcome.after.unread.has_value()) << c.label;
    }
}

TEST(EscapeReader, UnknownSequencesAreReadWholeAndDropped) {
    // M ends a report that has parameters, as in "[<0;10;5M", but directly after "[" it announces
    // three more inputs, whatever they are, even ESC or Enter. The last literal is split because a
    // hex escape takes every hex digit behind it: "\x1ba" would be read as one oversized escape.
    const DroppedCase cases[] = {
        {"Ctrl+Up", "[1;5A"},
        {"Shift+Delete", "[3;2~"},
        {"bracketed paste start", "[200~"},
        {"bracketed paste end", "[201~"},
        {"focus in", "[I"},
        {"focus out", "[O"},
        {"X10 mouse report", "[M 12"},
        {"X10 mouse report with control bytes", "[M\x1b\x0d\x7f"},
        {"SGR mouse report (1006)", "[<0;10;5M"},
        {"SGR mouse release", "[<0;10;5m"},
        {"SGR mouse report past column 223", "[<0;300;5M"},
        {"urxvt mouse report (1015)", "[32;300;5M"},
        {"private parameters and an intermediate byte", "[?1;2$y"},
        {"Linux console F-key form", "[[Z"},
        {"SS3 key", "OZ"},
        {"SS3 with parameters", "O2P"},
        {"ESC ahead of a sequence", "\x1b[1;5A"},
        {"ESC ahead of SS3", "\x1bOp"},
        {"ESC ahead of Alt+a",
         "\x1b"
         "a"},
    };
    for (const DroppedCase& c : cases) expectDropped(c, '7', "sequence");
}

TEST(EscapeReader, ASequenceCutShortLeavesWhatEndedItForTheNextKey) {
    struct Case {
        const char* label;
        std::vector<TerminalInput> inputs;
        // The input that broke off the sequence, handed back so that the next read can use it;
        // empty when the sequence ended only because nothing more came.
        std::optional<TerminalInput> unread;
    };
    // Built by hand because a string can hold characters only, and these two scripts end in a
    // decoded key.
    std::vector<TerminalInput> thenUp = characters("[1;");
    thenUp.push_back(key(DosKey{0x48, true}));
    std::vector<TerminalInput> mouseThenKey = characters("[M ");
    mouseThenKey.push_back(key(DosKey{0x3B, true}));
    const Case cases[] = {
        {"CSI, then nothing within the delay", characters("[1;5"), std::nullopt},
        {"X10 mouse report cut short", characters("[M "), std::nullopt},
        {"SS3, then a control code", characters("O\r"), character('\r')},
        {"CSI, then Enter", characters("[12\r"), character('\r')},
        {"CSI, then ESC", characters("[12\x1b"), character(0x1B)},
        {"CSI, then a key", thenUp, key(DosKey{0x48, true})},
        {"X10 mouse report, then a key", mouseThenKey, key(DosKey{0x3B, true})},
        {"three ESCs", characters("\x1b\x1b"), character(0x1B)},
    };
    for (const Case& c : cases) {
        Outcome outcome = afterEscape(c.inputs);
        EXPECT_FALSE(outcome.after.key.has_value()) << c.label;
        // ASSERT, not EXPECT: the lines below dereference both optionals, so a mismatch has to end
        // the test here.
        ASSERT_EQ(outcome.after.unread.has_value(), c.unread.has_value()) << c.label;
        if (!c.unread) continue;
        EXPECT_EQ(outcome.after.unread->kind, c.unread->kind) << c.label;
        EXPECT_EQ(outcome.after.unread->ch, c.unread->ch) << c.label;
        EXPECT_EQ(outcome.after.unread->key, c.unread->key) << c.label;
    }
}

// One character of `bytes` bytes, its first byte `lead`.
TerminalInput characterOfBytes(char32_t ch, int bytes, std::uint8_t lead) {
    TerminalInput in = character(ch);
    in.bytes = bytes;
    in.lead = lead;
    return in;
}

TEST(EscapeReader, AMouseReportIsButtonColumnAndRowInEachEncoding) {
    struct Case {
        const char* label;
        std::vector<TerminalInput> report;  // after ESC [ M
    };
    const TerminalInput space = characterOfBytes(' ', 1, ' ');
    // A report may be three inputs or five. In the five-input case 0xC3 0xA9 is one number and
    // 0xC3 0x89 the next, each split over two inputs. In the last case 0xC3 is followed by 'A',
    // which cannot continue a UTF-8 character, so 0xC3 is the whole column and 'A' the row.
    const Case cases[] = {
        {"X10, bytes that make no character (a UTF-8 locale, column past 95)",
         {space, characterOfBytes(kNotACharacter, 1, 0xA1),
          characterOfBytes(kNotACharacter, 1, 0xB1)}},
        {"X10, two bytes that make one character do not count as one",
         {space, characterOfBytes(U'\u00E9', 2, 0xC3), characterOfBytes(U'\u00C9', 2, 0xC3)}},
        {"UTF-8 form (1005), a UTF-8 locale: column 96 as one character, the row '+'",
         {space, characterOfBytes(U'\u0081', 2, 0xC2), characterOfBytes('+', 1, '+')}},
        {"UTF-8 form, any other locale: column and row as two characters each",
         {space, characterOfBytes(U'\u00C3', 1, 0xC3), characterOfBytes(U'\u00A9', 1, 0xA9),
          characterOfBytes(U'\u00C3', 1, 0xC3), characterOfBytes(U'\u0089', 1, 0x89)}},
        {"a byte that starts a UTF-8 character, then a row below 96",
         {space, characterOfBytes(U'\u00C3', 1, 0xC3), characterOfBytes('A', 1, 'A')}},
    };
    for (const Case& c : cases) {
        std::vector<TerminalInput> inputs = characters("[M");
        inputs.insert(inputs.end(), c.report.begin(), c.report.end());
        inputs.push_back(character('1'));
        Outcome outcome = afterEscape(inputs);
        EXPECT_FALSE(outcome.after.key.has_value()) << c.label;
        EXPECT_FALSE(outcome.after.unread.has_value()) << c.label;
        // The 2 is for "[M". With the five-input report the count is 7, with a three-input one 5;
        // one more would mean that the '1' typed afterwards was swallowed.
        EXPECT_EQ(outcome.read, 2 + c.report.size()) << c.label << ": the '1' is the next key";
    }
}

TEST(EscapeReader, ControlStringsAreReadToTheirEndAndDropped) {
    // BEL ends an OSC string but is mere content in a DCS string, and an ESC ends a string only
    // together with the backslash after it: in the title case, ESC and 'b' are passed over and
    // reading goes on to the real end.
    const DroppedCase cases[] = {
        {"OSC colour answer, ended by BEL", "]11;rgb:0000/0000/0000\x07"},
        {"OSC colour answer, ended by ST", "]10;rgb:ffff/ffff/ffff\x1b\\"},
        {"OSC title with ESC inside",
         "]2;a\x1b"
         "b\x1b\\"},
        {"DCS status answer", "P1$r0m\x1b\\"},
        {"DCS: BEL does not end it",
         "P+q\x07"
         "544e\x1b\\"},
        {"APC", "_Gi=1;OK\x1b\\"},
        {"PM", "^private\x1b\\"},
        {"SOS", "X12\x1b\\"},
    };
    for (const DroppedCase& c : cases) expectDropped(c, '1', "string");
}

TEST(EscapeReader, AControlStringIsDroppedHoweverLongOrAtTheDelay) {
    // Nothing within the escape delay ends it.
    Outcome outcome = afterEscape(characters("]11;rgb:00"));
    EXPECT_FALSE(outcome.after.key.has_value());
    EXPECT_FALSE(outcome.after.unread.has_value());
    // The string has 10 characters, and the eleventh call is the one that finds nothing.
    EXPECT_EQ(outcome.read, 11u) << "the wait that came back empty";
    // A clipboard answer far longer than 4 KiB, then its end; what comes
    // after is a key again.
    const DroppedCase cases[] = {
        {"OSC 52 of 5000 bytes, ended by BEL", "]52;c;" + std::string(5000, 'A') + "\x07"},
        {"DCS of 5000 bytes, ended by ST", "P" + std::string(5000, '1') + "\x1b\\"},
        {"APC of 70000 bytes", "_" + std::string(70000, 'x') + "\x1b\\"},
    };
    for (const DroppedCase& c : cases) expectDropped(c, '1', "string");
    // Its 8-bit end ends it too.
    std::vector<TerminalInput> inputs = characters("]0;title");
    // Passed as a single input, not as ESC and a backslash: 8 characters of "]0;title" and this
    // one make the 9 reads expected below, with the '1' left alone.
    inputs.push_back(character(kStringTerminator));
    inputs.push_back(character('1'));
    outcome = afterEscape(inputs);
    EXPECT_FALSE(outcome.after.key.has_value());
    EXPECT_EQ(outcome.read, 9u);
}

TEST(EscapeReader, EightBitIntroducersAsTheirSevenBitForms) {
    struct Introducer {
        // Each pair differs by 0x40: 0x9B less 0x40 is 0x5B, the '['.
        char32_t c1;
        char sevenBit;
    };
    for (const Introducer& i : {Introducer{0x9B, '['}, Introducer{0x8F, 'O'}, Introducer{0x9D, ']'},
                                Introducer{0x90, 'P'}, Introducer{0x9F, '_'}, Introducer{0x9E, '^'},
                                Introducer{0x98, 'X'}})
        EXPECT_EQ(sevenBitFormOf(i.c1), i.sevenBit) << std::hex << static_cast<unsigned>(i.c1);
    // Values that introduce nothing give 0. 0x9C ends strings and does not start one, '[' is
    // already the 7-bit form, and 0x15B has the low byte 0x5B, so cutting the value down to a byte
    // would confuse it with '['. The explicit char32_t gives the list one element type, which the
    // loop needs.
    for (char32_t other : {char32_t{0x9C}, char32_t{0x84}, char32_t{0x85}, char32_t{'['},
                           char32_t{0x1B}, char32_t{0x15B}})
        EXPECT_EQ(sevenBitFormOf(other), 0) << std::hex << static_cast<unsigned>(other);
    // An ESC that stands for one: what follows is read as after ESC, but
    // nothing of it is Alt with a key.
    struct Case {
        const char* label;
        std::string bytes;  // after the introducer's 7-bit form's ESC
        // Includes the empty wait, as in Outcome: "P" alone takes 2 calls, the letter and the wait
        // after it, while the DA1 answer ends on its own 'c' after 9.
        std::size_t read;
    };
    const Case cases[] = {
        {"a DA1 answer, CSI ? 64;1;2 c", "[?64;1;2c", 9},
        {"DCS alone: not Alt+P", "P", 2},
        {"SS3 alone: not Alt+O", "O", 2},
        {"SOS alone: not Alt+X, the code of '-'", "X", 2},
        {"OSC and its string", "]11;rgb:0/0/0\x07", 14},
    };
    for (const Case& c : cases) {
        std::vector<TerminalInput> inputs = characters(c.bytes);
        // Does its own counting because afterEscape leaves out the second argument, the `true`
        // that says the ESC stands for an 8-bit introducer.
        std::size_t at = 0, read = 0;
        AfterEscape after = readAfterEscape(
            [&] {
                ++read;
                return at < inputs.size() ? inputs[at++] : TerminalInput{};
            },
            true);
        EXPECT_FALSE(after.key.has_value()) << c.label;
        EXPECT_FALSE(after.unread.has_value()) << c.label;
        EXPECT_EQ(read, c.read) << c.label;
    }
}

TEST(EscapeReader, TheEscapeDelayFromTheEnvironment) {
    struct Case {
        const char* text;
        // Empty when the text is not a usable delay. Only digits that fit an int count: a sign, a
        // leading blank or a trailing unit rejects the whole text, so "12ms" does not become 12,
        // whereas "0" is a valid delay and not the same as unset.
        std::optional<int> delay;
    };
    const Case cases[] = {
        {"200", 200},
        {"0", 0},
        {"25", 25},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"-5", std::nullopt},
        {"12ms", std::nullopt},
        {" 12", std::nullopt},
        {"99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escapeDelayFrom(c.text), c.delay) << (c.text ? c.text : "unset");
}

}  // namespace
