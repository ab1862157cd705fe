// What an ESC from the terminal stands for, given what follows it.
#include "terminal/escape_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TerminalInput character(char32_t ch) {
    return {TerminalInput::Kind::character, ch, std::nullopt};
}

TerminalInput key(std::optional<DosKey> dos) {
    return {TerminalInput::Kind::key, 0, dos};
}

std::vector<TerminalInput> characters(const std::string& text) {
    std::vector<TerminalInput> inputs;
    for (unsigned char c : text) inputs.push_back(character(c));
    return inputs;
}

struct Outcome {
    AfterEscape after;
    std::size_t read = 0;  // inputs taken
};

// Feeds `inputs` after an ESC; past their end nothing more comes.
Outcome afterEscape(const std::vector<TerminalInput>& inputs) {
    std::size_t at = 0;
    Outcome outcome;
    outcome.after = readAfterEscape([&] {
        ++outcome.read;
        return at < inputs.size() ? inputs[at++] : TerminalInput{};
    });
    return outcome;
}

constexpr DosKey kEscape{0x1B, false};

// What follows an ESC and is to be read whole and dropped.
struct DroppedCase {
    const char* label;
    std::string bytes;  // after the ESC
};

// Reads `c.bytes` after an ESC with `follower` behind them: nothing comes of
// the bytes, and the follower is left for the next read.
void expectDropped(const DroppedCase& c, char follower, const char* what) {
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
        EXPECT_FALSE(outcome.after.unread.has_value()) << c.label;
    }
}

TEST(EscapeReader, UnknownSequencesAreReadWholeAndDropped) {
    const DroppedCase cases[] = {
        {"Ctrl+Up", "[1;5A"},
        {"Shift+Delete", "[3;2~"},
        {"bracketed paste start", "[200~"},
        {"bracketed paste end", "[201~"},
        {"focus in", "[I"},
        {"focus out", "[O"},
        {"X10 mouse report", "[M 12"},
        {"X10 mouse report with control bytes", "[M\x1b\x0d\x7f"},
        {"SGR mouse report", "[<0;10;5M"},
        {"SGR mouse release", "[<0;10;5m"},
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
        std::optional<TerminalInput> unread;
    };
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
        ASSERT_EQ(outcome.after.unread.has_value(), c.unread.has_value()) << c.label;
        if (!c.unread) continue;
        EXPECT_EQ(outcome.after.unread->kind, c.unread->kind) << c.label;
        EXPECT_EQ(outcome.after.unread->ch, c.unread->ch) << c.label;
        EXPECT_EQ(outcome.after.unread->key, c.unread->key) << c.label;
    }
}

TEST(EscapeReader, AMouseReportIsThreeBytesWhateverCharactersTheyMake) {
    // Column and row past 95 are bytes above 0x7F: here two of them make one
    // character, and a byte that makes none counts as one.
    std::vector<TerminalInput> inputs = characters("[M ");
    TerminalInput twoBytes = character(U'\u00E9');
    twoBytes.bytes = 2;
    inputs.push_back(twoBytes);
    inputs.push_back(character('1'));
    Outcome outcome = afterEscape(inputs);
    EXPECT_FALSE(outcome.after.key.has_value());
    EXPECT_EQ(outcome.read, 4u) << "the '1' after the report is the next key";
    inputs = characters("[M");
    for (int i = 0; i < 3; ++i) inputs.push_back(character(kNotACharacter));
    inputs.push_back(character('1'));
    outcome = afterEscape(inputs);
    EXPECT_FALSE(outcome.after.key.has_value());
    EXPECT_EQ(outcome.read, 5u);
}

TEST(EscapeReader, ControlStringsAreReadToTheirEndAndDropped) {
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

TEST(EscapeReader, AControlStringWithoutItsEndStopsAtTheDelayOrAfter4KiB) {
    // Nothing within the escape delay ends it.
    Outcome outcome = afterEscape(characters("]11;rgb:00"));
    EXPECT_FALSE(outcome.after.key.has_value());
    EXPECT_FALSE(outcome.after.unread.has_value());
    EXPECT_EQ(outcome.read, 11u) << "the wait that came back empty";
    // A string that never ends is dropped for its first 4 KiB; what comes
    // after is keys again. A character of two bytes counts as two.
    std::vector<TerminalInput> inputs = characters("P");
    TerminalInput twoBytes = character(U'\u00E9');
    twoBytes.bytes = 2;
    inputs.push_back(twoBytes);
    for (int i = 0; i < 5000; ++i) inputs.push_back(character('1'));
    outcome = afterEscape(inputs);
    EXPECT_FALSE(outcome.after.key.has_value());
    EXPECT_EQ(outcome.read, 1u + 1u + 4094u);
}

TEST(EscapeReader, TheEscapeDelayFromTheEnvironment) {
    struct Case {
        const char* text;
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
