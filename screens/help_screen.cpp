/*
 * Shows a fixed page of key help in the inner window and holds it until ESC. It restores nothing,
 * so the caller must draw its own screen again afterwards.
 */
#include "screens/help_screen.h"

#include "console/console_io.h"
#include "platform/key_codes.h"
#include "platform/pc_colours.h"

namespace {

// One line each, rows 1 to 14; the bare newlines leave rows 4 and 8 blank.
constexpr const char* kHelpLines[] = {
    "<Page Up>     Previous Game       <Page Down>    Next Game\n",
    "<Up Arrow>    Previous Field      <Down Arrow>   Next Field\n",
    "<Left Arrow>  Previous Section    <Right Arrow>  Next Section\n",
    "\n",
    "<F1>        Display this screen\n",
    "<F2>        View last mission data\n",
    "<F6>        Zero out the series list\n",
    "\n",
    "<ESC>       Return to the summary menu\n",
    "<+>         Increment field value\n",
    "<->         Decrement field value\n",
    "<*>         Increase  field value by 10\n",
    "</>         Decrease  field value by 10\n",
    "0-7         Go to corresponding game\n",
};

}  // namespace

void showHelp(Console& con) {
    con.textBackground(Colour::kBlue);
    con.textColor(Colour::kWhite);
    con.clearWindow();
    for (const char* line : kHelpLines) conPrintf(con, "%s", line);
    // Row 22 is the window's last; the text has no newline, which would scroll the page.
    con.gotoXY(10, 22);
    conPrintf(con, "          Press ESC to return to the pilot display");
    // F1, for example, arrives as 0 and ';', and the loop swallows both.
    while (conGetKey(con) != Key::kEscape) {
    }
}
