/*
 * Draws the 80 by 25 frame with its inner text window and runs the list of games inside it.
 * drawFrame has to run first, because the later positions count from the window it opens.
 * runSummary holds the highlighted game, turns each key into an action through a table, hands a
 * chosen game to the pilot display and leaves the saving to its caller's `save`. The questions and
 * the refusal message share row 21 of the window, just below the help lines.
 */
#include "screens/frame_summary.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "console/console_io.h"
#include "platform/escape_text.h"
#include "platform/key_codes.h"
#include "platform/pc_colours.h"
#include "savedata/game_tables.h"
#include "screens/pilot_keys.h"

namespace {

// Offset of row 25, column 80 in the colour text buffer: 2 bytes a cell.
constexpr unsigned kCornerOffset = 0x0F9E;
// The lower right corner in code page 437, whose line characters also make up the borders below.
constexpr unsigned char kCornerChar = 217;

std::string repeat(char c, int n) {
    return std::string(static_cast<std::size_t>(n), c);
}

// 1 + 5 + 16 + 36 + 16 + 5 + 1 = 80 columns; a text of another length must be made up in the \xC4
// runs.
const std::string kTopBorder = "\xDA" + repeat('\xC4', 5) + " QUELM Ver 1.41 " +
                               repeat('\xC4', 36) + " Ormond T. Vesk " + repeat('\xC4', 5) + "\xBF";
const std::string kSideBorder = "\xB3" + repeat(' ', 78) + "\xB3";
// Only 79 columns: drawFrame pokes the corner into the last cell.
const std::string kBottomBorder = "\xC0" + repeat('\xC4', 78);

// Six lines, rows 15 to 20 of the window; a seventh would land on the question line. '+' and '-'
// also move the highlight but are not listed.
const char* const kHelpLines[] = {
    "Press <CR>     to view data for selected game\n",
    "Press <ESC>    to exit and save any changes\n",
    "Press <F10>    to quit without saving\n",
    "Press <UP Arr> for the previous summary line\n",
    "Press <DN Arr> for the next summary line\n",
    "Press 0-7      to view data for corresponding game\n",
};

enum class SummaryAction { OpenCurrent, SaveAndLeave, NextLine, PreviousLine, OpenDigit, Quit };

// A single key has first equal to last.
struct SummaryKey {
    int first, last;  // a range of codes, for the digits
    SummaryAction action;
};

// An extended key's leading 0 is in no row, so it is ignored, and its scan
// code is matched like a character: 'H' is Up, 'P' Down, 'D' F10.
constexpr SummaryKey kSummaryKeys[] = {
    {Key::kEnter, Key::kEnter, SummaryAction::OpenCurrent},
    {Key::kEscape, Key::kEscape, SummaryAction::SaveAndLeave},
    {'+', '+', SummaryAction::NextLine},
    {'-', '-', SummaryAction::PreviousLine},
    {'0', '7', SummaryAction::OpenDigit},
    {Key::kF10, Key::kF10, SummaryAction::Quit},
    {Key::kUp, Key::kUp, SummaryAction::PreviousLine},
    {Key::kDown, Key::kDown, SummaryAction::NextLine},
};

const SummaryKey* findKey(int code) {
    for (const SummaryKey& key : kSummaryKeys)
        if (code >= key.first && code <= key.last) return &key;
    return nullptr;
}

// Adding kSlotCount keeps the left side of % from going negative, so the highlight wraps: with 8
// games, -1 from game 0 gives (0 - 1 + 8) % 8 = 7.
void moveHighlight(const RunState& state, Console& con, int& current, int step) {
    drawSummaryLine(state, con, current, Colour::kBlue);
    current = (current + step + kSlotCount) % kSlotCount;
    drawSummaryLine(state, con, current, Colour::kMagenta);
}

// The pilot display sets these flags without comparing values, so a field stepped up and back down
// still counts as changed.
bool anythingChanged(const RunState& state) {
    return state.fieldsChanged != 0 || state.seriesChanged != 0;
}

// With 35 characters the longest of the three questions, so its blanks also cover the merge
// question's 31.
constexpr const char* kOverwriteQuestion = "File changed since read, overwrite?";

// A question on row 21 of the summary, light green on blue, wiped out
// afterwards whatever the answer: 30 blanks, or as many as `wiped` has.
bool askOnQuestionLine(Console& con, const char* question, const char* wiped) {
    con.gotoXY(25, 21);
    con.textBackground(Colour::kBlue);
    con.textColor(Colour::kLightGreen);
    int yes = askYesNo(con, question);
    con.gotoXY(25, 21);
    // The F10 question has 27 characters and gets the minimum of 30 blanks; the overwrite question
    // gets 35.
    conPrintf(con, "%s", repeat(' ', std::max(30, static_cast<int>(std::strlen(wiped)))).c_str());
    return yes != 0;
}

bool askOnQuestionLine(Console& con, const char* question) {
    return askOnQuestionLine(con, question, question);
}

// F10: true when the user may leave without saving.
bool confirmQuit(Console& con) {
    return askOnQuestionLine(con, "Changes will be lost, Exit?");
}

}  // namespace

bool confirmOverwrite(Console& con) {
    return askOnQuestionLine(con, kOverwriteQuestion);
}

bool confirmMerge(Console& con) {
    // Wiped with the overwrite question's blanks: the two share their place.
    return askOnQuestionLine(con, "File changed since read, merge?", kOverwriteQuestion);
}

void showSaveRefused(const RunState& state, Console& con, const std::string& reason) {
    // From the question's column to the window's right edge.
    constexpr std::size_t kRoom = 76 - 25 + 1;
    std::string why = reason;
    // Erases the first `keep` characters, but only when the reason begins with exactly this path
    // and ": ".
    auto drop = [&why](const std::string& path, std::size_t keep) {
        if (why.compare(0, path.size() + 2, path + ": ") == 0) why.erase(0, keep);
    };
    // Path and separator both go, leaving only the cause.
    drop(state.saveFile, state.saveFile.size() + 2);
    const std::size_t slash = state.backupFile.rfind('/');
    // Only the folder goes: for a backup "a/b.bak", the reason "a/b.bak: full" becomes "b.bak:
    // full". Without a slash there is no folder to drop.
    if (slash != std::string::npos) drop(state.backupFile, slash + 1);
    std::string line = "Unable to save changes";
    if (!why.empty()) line += ": " + escapeText(why);
    // Measured after escapeText, so it is the shown text that must fit 52 columns. "Unable to save
    // changes: " takes 24, so up to 28 characters of reason stay whole, and a longer one shows 25
    // and "...".
    if (line.size() > kRoom) line = line.substr(0, kRoom - 3) + "...";
    con.gotoXY(25, 21);
    con.textBackground(Colour::kBlue);
    con.textColor(Colour::kLightGreen);
    conPrintf(con, "%s", line.c_str());
    // An extended key arrives as 0 and a scan code. Without the second read the code would stay
    // behind for the summary, where the 'D' of F10 means quit.
    if (conGetKey(con) == 0) conGetKey(con);
}

std::string framePathLabel(const std::string& savePath) {
    constexpr std::size_t kFits = 39, kTail = 36;
    if (savePath.size() <= kFits) return savePath;
    // 3 + 36 = 39, so a shortened label is as wide as the longest whole one; a path of 40
    // characters loses its first 4.
    return "..." + savePath.substr(savePath.size() - kTail);
}

void drawFrame(const RunState& state, Console& con) {
    // Mode 3 is the 80 by 25 colour text mode, which kCornerOffset relies on. With assumeVideo set
    // the probe is not made at all.
    if (state.assumeVideo == 0 && probeVideoMode(con) != 3)
        fatalError(con, "Incompatible video display system");

    con.textBackground(Colour::kBlue);
    con.textColor(Colour::kWhite);
    con.clearWindow();
    conPuts(con, kTopBorder.c_str());
    for (int row = 2; row <= 24; ++row) {
        con.gotoXY(1, row);
        conPuts(con, kSideBorder.c_str());
    }
    con.gotoXY(1, 25);
    conPuts(con, kBottomBorder.c_str());
    // Written straight into the buffer: through the console, a character in
    // the last cell would carry the cursor past it and scroll the screen.
    con.pokeScreen(kCornerOffset, kCornerChar);
    // After the border, because the label overwrites part of it.
    con.gotoXY(10, 25);
    conPrintf(con, " %s ", framePathLabel(state.savePath).c_str());
    // Last, since everything above is placed in whole-screen coordinates; from here on (1, 1) is
    // screen column 3, row 3.
    con.window(3, 3, 78, 24);
}

void drawSummaryLine(const RunState& state, Console& con, int game, int background) {
    SlotView slot = state.workImage.slot(game);
    con.textBackground(background);
    con.textColor(Colour::kWhite);
    // Games 0 to 7 take rows 6 to 13, between the headings on row 4 and the help from row 15.
    con.gotoXY(1, game + 6);
    conPrintf(con, " %1d     %-16s", game, fieldText(slot.text(Slot::gameName)).c_str());
    if (slot.isEmpty()) {
        conPrintf(con, "     Empty Game                         ");
        return;
    }
    conPrintf(con, "     %-15s    %2d          %1d", campaignLabel(slot.get(Slot::campaign)),
              slot.get(Slot::series), slot.get(Slot::mission) + 1);
}

void drawSummary(const RunState& state, Console& con) {
    con.textBackground(Colour::kBlue);
    con.textColor(Colour::kWhite);
    con.clearWindow();
    con.gotoXY(28, 2);
    conPrintf(con, "Saved Game Summary");
    con.gotoXY(1, 4);
    conPrintf(con, "Game   Game Name            Campaign         Series     Mission\n\n");
    for (int game = 0; game < kSlotCount; ++game) drawSummaryLine(state, con, game, Colour::kBlue);
    con.gotoXY(1, 15);
    for (const char* line : kHelpLines) conPrintf(con, "%s", line);
}

SummaryExit runSummary(RunState& state, Console& con, const std::function<bool()>& save) {
    int current = 0;
    drawSummary(state, con);
    drawSummaryLine(state, con, current, Colour::kMagenta);
    for (;;) {
        int code = conGetKey(con);
        const SummaryKey* key = findKey(code);
        if (key == nullptr) continue;
        switch (key->action) {
            case SummaryAction::NextLine:
                moveHighlight(state, con, current, +1);
                break;
            case SummaryAction::PreviousLine:
                moveHighlight(state, con, current, -1);
                break;
            case SummaryAction::OpenCurrent:
            case SummaryAction::OpenDigit: {
                int game = key->action == SummaryAction::OpenDigit ? code - '0' : current;
                // The user may have paged to another game in there, so the highlight follows the
                // game that was left last.
                current = runPilotDisplay(state, con, game);
                drawSummary(state, con);
                drawSummaryLine(state, con, current, Colour::kMagenta);
                break;
            }
            case SummaryAction::Quit:
                // The question appears only when something changed. After a no its line is already
                // wiped, so nothing needs drawing again.
                if (!anythingChanged(state) || confirmQuit(con)) return SummaryExit::Quit;
                break;
            case SummaryAction::SaveAndLeave:
                // An empty std::function throws when called, so it is tested first; without one,
                // ESC simply leaves.
                if (!save || save()) return SummaryExit::SaveAndLeave;
                // Not saved: the summary as it was, whatever the save showed.
                drawSummary(state, con);
                drawSummaryLine(state, con, current, Colour::kMagenta);
                break;
        }
    }
}
