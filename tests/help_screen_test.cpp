/*
 * Feeds showHelp a queue of keys on an in-memory console, then checks that it returned at ESC and
 * left the help text, in one colour, on every row of the window.
 */
#include "screens/help_screen.h"

#include <gtest/gtest.h>

#include "screen_check.h"

namespace {

using fixture::Row;
using fixture::windowRow;

TEST(ShowHelp, FourteenLinesAndFooterInWhite) {
    // The length is given because the string holds null bytes, at which a plain C string would
    // end. A null starts a two-byte key, so ";" and "<" come both as plain characters and as F1
    // and F2. ESC is the twelfth byte; the Z after it must stay unread.
    MemoryConsole con(std::string("ab;<\0;\0<\0@+\x1bZ", 13));
    // 76 columns by 22 rows, the sizes the checks below use.
    con.window(3, 3, 78, 24);
    // A colour other than the expected one, so the white has to come from showHelp.
    con.textColor(10);
    showHelp(con);
    EXPECT_EQ(con.keysLeft(), 1u) << "every key but ESC is ignored, F1 and F2 included";
    const std::string rows[22] = {
        Row().at(1, "<Page Up>     Previous Game       <Page Down>    Next Game").text,
        Row().at(1, "<Up Arrow>    Previous Field      <Down Arrow>   Next Field").text,
        Row().at(1, "<Left Arrow>  Previous Section    <Right Arrow>  Next Section").text,
        Row().text,
        Row().at(1, "<F1>        Display this screen").text,
        Row().at(1, "<F2>        View last mission data").text,
        Row().at(1, "<F6>        Zero out the series list").text,
        Row().text,
        Row().at(1, "<ESC>       Return to the summary menu").text,
        Row().at(1, "<+>         Increment field value").text,
        Row().at(1, "<->         Decrement field value").text,
        Row().at(1, "<*>         Increase  field value by 10").text,
        Row().at(1, "</>         Decrease  field value by 10").text,
        Row().at(1, "0-7         Go to corresponding game").text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().at(20, "Press ESC to return to the pilot display").text,
    };
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(windowRow(con, row), rows[row - 1]) << "row " << row;
    for (int row = 1; row <= 22; ++row)
        EXPECT_TRUE(fixture::spanHasAttr(con, 1, row, 76, fixture::kLabelAttr)) << "row " << row;
}

}  // namespace
