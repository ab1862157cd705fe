/*
 * Checks the console functions for text, keys, video modes and fatal errors against a
 * MemoryConsole, which takes its keys from a string and keeps its screen in memory. A test sets a
 * window and cursor or a string of keys, makes the call, then reads back cells, cursor, unread
 * keys and the returned value. Cells and rows are counted from 1 on the whole screen, the cursor
 * from 1 within the window. Errors arrive as a FatalExit, after their text has been written.
 */
#include "console/console_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "key_input.h"
#include "platform/screen_console.h"

namespace {

// A row's text runs on in blanks to the screen's edge, so only its start can be compared with a
// short string.
std::string rowStart(const MemoryConsole& con, int row, int length) {
    return con.screen().rowText(row).substr(0, static_cast<std::size_t>(length));
}

TEST(ConPuts, NewlineReturnsToTheLeftEdgeAndTheTextIsUnchanged) {
    MemoryConsole con;
    con.window(5, 2, 30, 10);
    // Column 3 of a window that begins at column 5 is screen column 5 + 3 - 1 = 7, where the 'A'
    // is looked for. The newline goes back to the window's edge, so 'B' lands in screen column 5.
    con.gotoXY(3, 1);
    // A writable array, so that the comparison after the call would notice a change made in place.
    char text[] = "A\nB";
    conPuts(con, text);
    EXPECT_EQ(std::string(text), "A\nB");
    EXPECT_EQ(con.screen().cell(7, 2).ch, 'A');
    EXPECT_EQ(con.screen().cell(5, 3).ch, 'B');
    EXPECT_EQ(con.screen().cursorX(), 2);
    EXPECT_EQ(con.screen().cursorY(), 2);
}

TEST(ConPuts, DoubleNewlineLeavesOneEmptyRowAndScrollsAtTheBottom) {
    MemoryConsole con;
    con.window(1, 1, 10, 3);
    // The x goes to row 2, the next newline moves to row 3, and the last one scrolls the window,
    // which lifts the x to row 1. One more newline then pushes it out.
    conPuts(con, "\nx\n\n");
    EXPECT_EQ(con.screen().cursorX(), 1);
    EXPECT_EQ(con.screen().cursorY(), 3);
    EXPECT_EQ(con.screen().cell(1, 1).ch, 'x') << "two rows scrolled up one";
    conPuts(con, "\n");
    EXPECT_EQ(con.screen().cell(1, 1).ch, ' ');
    EXPECT_EQ(con.screen().cursorY(), 3);
}

// The count returned is that of the characters written after the cut, not the full length snprintf
// would return.
TEST(ConPrintf, FormatsReturnsCountAndCutsAt199) {
    MemoryConsole con;
    EXPECT_EQ(conPrintf(con, "%s", ""), 0);
    // 3 + 1 + 4 + 1 + 3 = 12 characters.
    EXPECT_EQ(conPrintf(con, "%3d|%-4s|%03d", 7, "ab", 5), 12);
    EXPECT_EQ(rowStart(con, 1, 12), "  7|ab  |005");

    MemoryConsole wide;
    std::string longText(500, 'z');
    EXPECT_EQ(conPrintf(wide, "%s", longText.c_str()), 199);
    // 199 characters fill two rows and 39 columns of the third.
    EXPECT_EQ(wide.screen().cell(39, 3).ch, 'z');
    EXPECT_EQ(wide.screen().cell(40, 3).ch, ' ');
}

// Each format as the C library formats it: the screens' own conversions
// (%d and %s with '-', '0', a width, a precision) are formatted without it,
// every other one by it.
TEST(ConPrintf, FormatsAsTheCLibrary) {
    struct Case {
        std::function<int(char*, std::size_t)> library;
        std::function<int(Console&)> console;
    };
// Expands one argument list into both calls, so the library and the console cannot be given
// different formats or values. The lambdas capture by copy because some cases use the local none.
#define QUELM_CASE(...)                                                                     \
    Case {                                                                                  \
        [=](char* out, std::size_t size) { return std::snprintf(out, size, __VA_ARGS__); }, \
            [=](Console& con) { return conPrintf(con, __VA_ARGS__); }                       \
    }
    // A null string, which the compiler cannot see to be one.
    const char* const none = std::getenv("QUELM_TEST_NO_SUCH_VARIABLE");
    // The smallest int is included because its negation does not fit in an int. For null strings
    // the expected text is whatever the C library itself writes.
    const Case cases[] = {
        QUELM_CASE("plain text"),
        QUELM_CASE("100%% and %%d"),
        QUELM_CASE("%d|%5d|%-5d|%05d|%3d", 42, 42, 42, 42, 12345),
        QUELM_CASE("%d|%5d|%-5d|%05d|%06d", -7, -7, -7, -7, -1234),
        QUELM_CASE("%d %d", std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
        QUELM_CASE("%4d.%03d", 3, 7),
        QUELM_CASE("[%s][%8s][%-8s][%.3s][%-6.2s][%.s][%.10s]", "abcd", "abcd", "abcd", "abcd",
                   "abcd", "abcd", "abcd"),
        QUELM_CASE("%1d)  %-17.17s   %-18s  Series %2d", 3, "A name longer than seventeen", "Vega",
                   12),
        QUELM_CASE("[%s][%.3s][%.6s][%8s]", none, none, none, none),
        QUELM_CASE("%s", ""),
        // Left to the C library.
        QUELM_CASE("%x %c %+d % d %ld", 255, 'q', 5, 5, 7L),
        QUELM_CASE("%*d|%-*s", 6, 9, 4, "ab"),
        QUELM_CASE("%1000d", 1),
    };
#undef QUELM_CASE
    for (const Case& c : cases) {
        // Room for 199 characters and the terminating zero, so snprintf cuts where conPrintf does.
        // It still returns the uncut length, hence the min: "%1000d" returns 1000 and is compared
        // as 199.
        char expected[200];
        const int wanted = c.library(expected, sizeof expected);
        MemoryConsole con;
        EXPECT_EQ(c.console(con), std::min(wanted, 199)) << expected;
        std::string shown;
        // Three rows of 80 hold 240 characters, enough for the longest output. What follows the
        // expected text must be blank, or conPrintf wrote too much.
        for (int row = 1; row <= 3; ++row) shown += con.screen().rowText(row);
        EXPECT_EQ(shown.substr(0, std::strlen(expected)), expected);
        EXPECT_EQ(shown.substr(std::strlen(expected)).find_first_not_of(' '), std::string::npos)
            << expected;
    }
}

TEST(AskYesNo, WaitsForYOrNSilentlyThenEndsTheLine) {
    struct Case {
        std::string keys;
        int answer;
        // Keys after the answer must stay unread for whatever asks next.
        std::size_t keysLeft;
    };
    const Case cases[] = {
        {"y", 1, 0},
        {"Y", 1, 0},
        {"n", 0, 0},
        {"N", 0, 0},
        {"abc\x1b\rnY", 0, 1},                      // everything before the n is ignored
        {keys::extended(Key::kShiftF1 + 5), 1, 0},  // Shift+F6: 0, then scan code 'Y'
    };
    for (const Case& c : cases) {
        const std::string& keys = c.keys;
        MemoryConsole con(keys);
        con.window(3, 3, 78, 24);
        // Window row 21 is screen row 23, and column 25 is screen column 27, which is index 26 in
        // the row's text. The window has 22 rows, so the closing newline reaches the last one
        // without scrolling the question away.
        con.gotoXY(25, 21);
        EXPECT_EQ(askYesNo(con, "Exit?"), c.answer) << c.keys;
        EXPECT_EQ(con.keysLeft(), c.keysLeft) << c.keys;
        EXPECT_EQ(con.screen().rowText(23).substr(26, 6), "Exit? ") << "no echo: " << c.keys;
        EXPECT_EQ(con.screen().cursorX(), 1);
        EXPECT_EQ(con.screen().cursorY(), 22);
    }
}

// Mode 7 is tried only after 3 has failed, and modesSet() records the attempts in order, so "3"
// alone proves the probe stopped at its first success.
TEST(ProbeVideoMode, TakesThreeThenSevenThenGivesUp) {
    struct Case {
        bool colour, mono;
        int result;
        const char* modesSet;
        int modeInForce;
    };
    const Case cases[] = {
        {true, true, 3, "3", 3}, {false, true, 7, "37", 7}, {false, false, 0, "37", 0}};
    for (const Case& c : cases) {
        MemoryConsole con;
        con.setSupportedModes(c.colour, c.mono);
        EXPECT_EQ(probeVideoMode(con), c.result);
        EXPECT_EQ(con.modesSet(), c.modesSet);
        EXPECT_EQ(con.currentVideoMode(), c.modeInForce);
    }
}

// The report starts where the cursor is, without clearing: from row 2 the dump opens with an empty
// line, and the cursor ends in row 3. A try block is used instead of EXPECT_THROW so that the exit
// status can be read.
TEST(FatalError, WritesReportAtCursorAndThrows) {
    MemoryConsole con;
    con.gotoXY(1, 2);
    try {
        fatalError(con, "Unable to open %s", "SAVEGAME.WLD");
        FAIL() << "fatalError returned";
    } catch (const FatalExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(con.screen().dumpText(), "\nFATAL ERROR:  Unable to open SAVEGAME.WLD\n");
    EXPECT_EQ(con.screen().cursorY(), 3);
    EXPECT_EQ(con.screen().cell(1, 2).attr, 0x07) << "grey on black before any colour is set";
}

// Running out of keys throws instead of returning a value, so a caller that loops until it gets a
// certain key cannot go on forever.
TEST(ConGetKey, EndOfKeysIsFatal) {
    MemoryConsole con("a");
    EXPECT_EQ(conGetKey(con), 'a');
    EXPECT_THROW(conGetKey(con), FatalExit);
    EXPECT_EQ(con.screen().dumpText(), "FATAL ERROR:  Keyboard input ended\n");
}

}  // namespace
