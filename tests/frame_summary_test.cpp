/*
 * These tests pin down the frame, the saved-game summary and its key loop by running the real
 * drawing code against an in-memory console and reading back its cells. A test builds a RunState
 * from one sample image, loads the console with its whole key script, calls drawFrame first, and
 * then compares text, attributes, the exit value or the keys left over. drawFrame has to come
 * first because it leaves the text window that the later drawing is placed in. Expected rows are
 * written in window coordinates, which lie two less than screen coordinates in both directions.
 */
#include "screens/frame_summary.h"

#include <gtest/gtest.h>

#include "console/console_io.h"
#include "key_input.h"
#include "platform/screen_console.h"
#include "save_builder.h"

namespace {

using fixture::occupy;

// A 76-column window row with texts placed at their window columns.
struct Row {
    std::string text = std::string(76, ' ');
    // Columns count from 1. The replacement overwrites as many characters as it inserts, so the
    // row stays 76 wide as long as the text ends by column 76; a longer one would lengthen the row
    // and fail every comparison.
    Row& at(int column, const std::string& s) {
        text.replace(static_cast<std::size_t>(column - 1), s.size(), s);
        return *this;
    }
};

// Text of window row `row` (screen row row + 2, columns 3-78), as bytes.
std::string windowRow(const MemoryConsole& con, int row) {
    std::string out;
    for (int column = 3; column <= 78; ++column)
        out += static_cast<char>(con.screen().cell(column, row + 2).ch);
    return out;
}

// Takes window coordinates: window column 1, row 6 is screen cell (3, 8).
std::uint8_t windowAttr(const MemoryConsole& con, int column, int row) {
    return con.screen().cell(column + 2, row + 2).attr;
}

// The numbers after each name are campaign, series and mission as stored. Slots 2, 4 and 7 keep
// the empty image's contents, and slot 6 gets a name but no game, so it must still be listed as
// empty. Slot 5 holds values outside the normal range: an unknown campaign 4 and series -1.
RunState sampleState() {
    RunState state;
    state.workImage = fixture::emptyImage();
    occupy(state.workImage, 0, "Vega run", 0, 3, 1);
    occupy(state.workImage, 1, "Secrets", 1, 8, 0);
    occupy(state.workImage, 3, "Crusader's Way", 2, 12, 1);
    occupy(state.workImage, 5, "Damaged", 4, -1, 9);
    fixture::setText(state.workImage.slot(6), Slot::gameName, "gone");
    state.savePath = "SAVE.WLD";
    return state;
}

TEST(DrawFrame, BordersTitleCornerAndPathLabel) {
    RunState state = sampleState();
    MemoryConsole con;
    drawFrame(state, con);
    const ScreenBuffer& s = con.screen();
    EXPECT_EQ(s.rowText(1),
              "┌───── QUELM Ver 1.41 ────────────────────────────────────"
              " Ormond T. Vesk ─────┐");
    for (int row = 2; row <= 24; ++row)
        EXPECT_EQ(s.rowText(row), "│" + std::string(78, ' ') + "│") << row;
    EXPECT_EQ(s.rowText(25),
              "└──────── SAVE.WLD ────────────────────────────────────────────────────"
              "────────┘");
    // ASSERT stops at the first wrong cell; EXPECT could report up to 2000 failures for one wrong
    // colour.
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(s.cell(column, row).attr, 0x1F) << column << "," << row;
    EXPECT_EQ(s.cell(80, 25), (Cell{217, 0x1F}));
    // The window is 76 by 22, leaving one blank column inside each side border, and row 2 blank
    // under the top border.
    EXPECT_EQ(s.windowLeft(), 3);
    EXPECT_EQ(s.windowTop(), 3);
    EXPECT_EQ(s.windowRight(), 78);
    EXPECT_EQ(s.windowBottom(), 24);
    EXPECT_EQ(con.modesSet(), "3");
}

TEST(DrawFrame, LongPathIsShownByItsTail) {
    // 39 characters is the longest path shown whole.
    EXPECT_EQ(framePathLabel(std::string(39, 'A')), std::string(39, 'A'));
    std::string path = "GAMES/" + std::string(40, 'B') + "/SAVE.WLD";
    // A longer path gives up its front: three dots plus the last 36 characters again make 39. Here
    // the path has 55 characters, so the tail is 27 of the B's and "/SAVE.WLD".
    EXPECT_EQ(framePathLabel(path), "..." + path.substr(path.size() - 36));
    RunState state = sampleState();
    state.savePath = path;
    MemoryConsole con;
    drawFrame(state, con);
    // The label starts at column 11, so 39 characters end at column 49, followed by one space and
    // then the border line again.
    EXPECT_EQ(con.screen().cell(50, 25).ch, ' ') << "the label ends at column 50";
    EXPECT_EQ(con.screen().cell(49, 25).ch, 'D');
    EXPECT_EQ(con.screen().cell(51, 25).ch, 0xC4);
}

TEST(DrawFrame, ProbeFailureIsFatalBeforeAnyFrameAndAssumeSkipsTheProbe) {
    RunState state = sampleState();
    MemoryConsole mono;
    mono.setSupportedModes(false, true);
    EXPECT_THROW(drawFrame(state, mono), FatalExit);
    // The dump holds nothing but the message, so no part of the frame was drawn before the exit.
    EXPECT_EQ(mono.screen().dumpText(), "FATAL ERROR:  Incompatible video display system\n");
    EXPECT_EQ(mono.currentVideoMode(), 7);

    // With assumeVideo set, the same call succeeds on a console that supports neither mode, and it
    // sets no mode at all.
    state.assumeVideo = 1;
    MemoryConsole none;
    none.setSupportedModes(false, false);
    drawFrame(state, none);
    EXPECT_EQ(none.modesSet(), "");
    EXPECT_EQ(none.screen().cell(80, 25).ch, 217);
}

TEST(DrawSummary, LayoutOfEveryRow) {
    RunState state = sampleState();
    MemoryConsole con;
    drawFrame(state, con);
    drawSummary(state, con);
    // Games 0-7 take window rows 6-13. Series is right-aligned in two columns ending at 49, so 3
    // sits at 49 while 12 and -1 start at 48. Mission is left-aligned at 60 and shown one higher
    // than stored: 1 appears as 2, and 9 as 10.
    const std::string rows[22] = {
        Row().text,
        Row().at(28, "Saved Game Summary").text,
        Row().text,
        Row().at(1, "Game   Game Name            Campaign         Series     Mission").text,
        Row().text,
        Row().at(2, "0").at(8, "Vega run").at(29, "Vega").at(49, "3").at(60, "2").text,
        Row().at(2, "1").at(8, "Secrets").at(29, "Secret Missions").at(49, "8").at(60, "1").text,
        Row().at(2, "2").at(8, "g").at(29, "Empty Game").text,
        Row().at(2, "3").at(8, "Crusader's Way").at(29, "Crusade").at(48, "12").at(60, "2").text,
        Row().at(2, "4").at(8, "g").at(29, "Empty Game").text,
        Row().at(2, "5").at(8, "Damaged").at(29, "Unknown").at(48, "-1").at(60, "10").text,
        Row().at(2, "6").at(8, "gone").at(29, "Empty Game").text,
        Row().at(2, "7").at(8, "g").at(29, "Empty Game").text,
        Row().text,
        Row().at(1, "Press <CR>     to view data for selected game").text,
        Row().at(1, "Press <ESC>    to exit and save any changes").text,
        Row().at(1, "Press <F10>    to quit without saving").text,
        Row().at(1, "Press <UP Arr> for the previous summary line").text,
        Row().at(1, "Press <DN Arr> for the next summary line").text,
        Row().at(1, "Press 0-7      to view data for corresponding game").text,
        Row().text,
        Row().text,
    };
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(windowRow(con, row), rows[row - 1]) << "row " << row;
    // Nine bytes are three box characters, each three bytes long in UTF-8.
    EXPECT_EQ(con.screen().rowText(1).substr(0, 9), "┌──") << "the frame stays";
}

TEST(DrawSummary, MissionTenShowsAsTwoDigitsAndAnUnterminatedNameRunsOn) {
    RunState state = sampleState();
    // The slot is a view into workImage: what is written through it is what drawSummary later
    // reads from state.
    GameSlot slot = state.workImage.slot(2);
    // Fills the name with no terminating zero, so reading has to stop at the field's 18
    // characters. The name column is 16 wide, which moves campaign from 29 to 31, series from 48
    // to 50 and mission from 60 to 62.
    std::memset(const_cast<std::uint8_t*>(slot.bytes()), 'N', 18);
    slot.set(Slot::campaign, 3);
    slot.set(Slot::series, 19);
    slot.set(Slot::mission, 9);
    MemoryConsole con;
    drawFrame(state, con);
    drawSummary(state, con);
    // 18 name characters push the rest two columns right, as the format does.
    EXPECT_EQ(windowRow(con, 8), Row()
                                     .at(2, "2")
                                     .at(8, std::string(18, 'N'))
                                     .at(31, "Revenge")
                                     .at(50, "19")
                                     .at(62, "10")
                                     .text);
}

TEST(DrawSummaryLine, HighlightCoversOnlyTheWrittenCharacters) {
    RunState state = sampleState();
    MemoryConsole con;
    drawFrame(state, con);
    drawSummary(state, con);
    // The last argument is the background colour: 5 turns the normal 0x1F into 0x5F and keeps the
    // foreground. Game 0 is on window row 6 and game 2 on row 8, so row 7 between them must stay
    // plain.
    drawSummaryLine(state, con, 0, 5);
    drawSummaryLine(state, con, 2, 5);
    EXPECT_EQ(windowAttr(con, 60, 6), 0x5F);
    EXPECT_EQ(windowAttr(con, 61, 6), 0x1F) << "a game's bar is 60 columns";
    EXPECT_EQ(windowAttr(con, 63, 8), 0x5F);
    EXPECT_EQ(windowAttr(con, 64, 8), 0x1F) << "an empty game's bar is 63 columns";
    EXPECT_EQ(windowAttr(con, 1, 7), 0x1F);
}

struct SummaryRun {
    SummaryExit exit;
    MemoryConsole con;
};

// Finds the bar by the attribute in window column 1 of the eight game rows. Returns -1 if there is
// none; a second bar is reported as a failure and the later line is returned.
int highlightedLine(const MemoryConsole& con) {
    int found = -1;
    for (int game = 0; game < 8; ++game)
        if (windowAttr(con, 1, game + 6) == 0x5F) {
            EXPECT_EQ(found, -1) << "two lines highlighted";
            found = game;
        }
    return found;
}

TEST(RunSummary, HighlightMovesAndWrapsAndUnlistedKeysDoNothing) {
    struct Case {
        std::string keys;
        int highlighted;
    };
    // The highlight starts at game 0 and moves modulo 8: nine steps down end at 1, and two steps
    // up go through 7 to 6. The letters P and H alone move it as the arrow keys do.
    const Case cases[] = {
        {"", 0},
        {kDown, 1},
        {kUp, 7},
        {"-", 7},
        {"+++++++++", 1},
        {"PPPPPPPP", 0},
        {"HH", 6},
        // Each opened pilot display is left with its own ESC.
        {"dhp89=aQ\r\x1b", 0},  // Enter opens game 0, which comes back as 0
        {"5\x1b", 5},           // a digit opens that game; the highlight follows it
        {"P7\x1b", 7},
        {"2Q\x1b", 3},  // PgDn on the pilot display: it comes back with game 3
    };
    for (const Case& c : cases) {
        RunState state = sampleState();
        // The added ESC ends the summary itself, so a case that opens a pilot display needs its
        // own ESC before it; otherwise the keys would run out.
        MemoryConsole con(c.keys + kEsc);
        drawFrame(state, con);
        EXPECT_EQ(runSummary(state, con), SummaryExit::SaveAndLeave) << c.keys;
        EXPECT_EQ(highlightedLine(con), c.highlighted) << c.keys;
    }
}

TEST(RunSummary, F10WithoutChangesQuitsAtOnce) {
    // A bare D counts as F10 too.
    for (std::string keys : {kF10, std::string("D")}) {
        RunState state = sampleState();
        MemoryConsole con(keys + "garbage");
        drawFrame(state, con);
        EXPECT_EQ(runSummary(state, con), SummaryExit::Quit);
        // "garbage" has seven characters, so none of them was read as an answer.
        EXPECT_EQ(con.keysLeft(), 7u) << "no question was asked";
    }
}

TEST(RunSummary, F10WithChangesAsksInGreenAndNoStays) {
    for (int flag = 0; flag < 2; ++flag) {
        // Either change flag on its own must be enough to bring up the question.
        RunState state = sampleState();
        (flag == 0 ? state.fieldsChanged : state.seriesChanged) = 1;
        // The explicit length keeps the embedded zero byte, at which a plain string literal would
        // end. P moves down, the zero and D are F10, and then no key is left to answer with.
        MemoryConsole con(std::string("P\0D", 3));
        drawFrame(state, con);
        EXPECT_THROW(runSummary(state, con), FatalExit) << "waits for an answer";
        // The report of the ended keyboard wrapped below the question and
        // scrolled the window up one row.
        EXPECT_EQ(windowRow(con, 20).substr(24, 27), "Changes will be lost, Exit?");
        EXPECT_EQ(windowAttr(con, 25, 20), 0x1A);

        // x and Enter are passed over as neither yes nor no, n declines, and the second P moves on
        // from game 1 to 2. The second F10 must ask again, since declining leaves the change flag
        // set, and Y then quits.
        MemoryConsole answered("P" + kF10 + "x\rnP" + kF10 + "Y");
        drawFrame(state, answered);
        EXPECT_EQ(runSummary(state, answered), SummaryExit::Quit);
        EXPECT_EQ(windowRow(answered, 21), Row().text) << "the question is wiped out";
        EXPECT_EQ(highlightedLine(answered), 2) << "N left the highlight where it was";
    }
}

TEST(ShowSaveRefused, SaysSoInTheQuestionsPlaceAndItsKeyDoesNothingElse) {
    struct Case {
        std::string reason;
        std::string shown;  // from window column 25
    } const cases[] = {
        // The frame names the save file; the backup by its name alone.
        {"/home/me/SAVE.WLD: locked by another program",
         "Unable to save changes: locked by another program"},
        {"/home/me/SAVE.WBK: Permission denied",
         "Unable to save changes: SAVE.WBK: Permission denied"},
        // Cut at the window's edge.
        {"/home/me/SAVE.WBK: another user's file in a sticky folder",
         "Unable to save changes: SAVE.WBK: another user's ..."},
        // Bytes from outside shown escaped.
        {"/elsewhere/X: \x1b[2J", "Unable to save changes: /elsewhere/X: \\033[2J"},
        {"/home/me/SAVE.WLD: bad \x07 byte", "Unable to save changes: bad \\007 byte"},
        {"", "Unable to save changes"},
    };
    for (const Case& c : cases) {
        RunState state = sampleState();
        state.saveFile = "/home/me/SAVE.WLD";
        state.backupFile = "/home/me/SAVE.WBK";
        // F10 clears it, whole, and is not taken as F10.
        MemoryConsole con(kF10 + "x");
        drawFrame(state, con);
        drawSummary(state, con);
        // A reason starting with the save file's path loses that path, one starting with the
        // backup's path keeps only the file name, and other paths stay whole. The limit is 52
        // characters, from column 25 to 76; a longer text ends in three dots within that limit.
        showSaveRefused(state, con, c.reason);
        // The message is still on the screen when the call returns, so removing it is left to
        // whoever redraws the summary.
        EXPECT_EQ(windowRow(con, 21), Row().at(25, c.shown).text) << c.reason;
        EXPECT_LE(c.shown.size(), 52u);
        for (int column = 25; column < 25 + static_cast<int>(c.shown.size()); ++column)
            EXPECT_EQ(windowAttr(con, column, 21), 0x1A) << c.reason << " column " << column;
        EXPECT_EQ(con.keysLeft(), 1u) << c.reason;
    }
}

TEST(RunSummary, ASaveThatDidNotEndTheRunLeavesTheSummaryAsItWas) {
    RunState state = sampleState();
    state.saveFile = "SAVE.WLD";
    // Two steps down select game 2, and the first ESC tries to save. The x is consumed by the
    // refusal message; without it the message would swallow the second ESC, and no key would be
    // left to leave with.
    MemoryConsole con(kDown + kDown + kEsc + "x" + kEsc);
    drawFrame(state, con);
    int saves = 0;
    // The callback runs on each ESC from the summary, and its result decides what follows: false
    // returns to the key loop with the highlight kept, true ends the run with SaveAndLeave.
    EXPECT_EQ(runSummary(state, con,
                         [&] {
                             if (++saves == 2) return true;
                             showSaveRefused(state, con, "SAVE.WLD: refused");
                             return false;
                         }),
              SummaryExit::SaveAndLeave);
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(windowRow(con, 21), Row().text) << "the summary is drawn again";
    EXPECT_EQ(highlightedLine(con), 2);
}

}  // namespace
