/*
 * Runs the pilot display in process on scripted keys and checks where the cursor ends, what is
 * redrawn and which bytes and change flags an edit leaves. PilotRun joins a state to a
 * WatchedConsole that holds the keys: its constructor draws the frame, and go() runs the display
 * and keeps the game number it returns. Changes to the image and the watcher have to be set
 * between those two steps. The watcher sees the screen before a key code is read, while the drawn
 * log tells what was drawn between reads. Scripts end with ESC, because running out of keys throws
 * FatalExit.
 */
#include "screens/pilot_keys.h"

#include <gtest/gtest.h>

#include "console/console_io.h"
#include "key_input.h"
#include "pilot_fixture.h"
#include "screen_check.h"
#include "screens/frame_summary.h"
#include "screens/pilot_display.h"

namespace {

using fixture::fieldCell;
using fixture::kCursorAttr;
using fixture::Span;
using fixture::WatchedConsole;
using fixture::windowRow;

using keys::repeat;

// Lies between two full games, so paging from 4 enters it and paging on to 6 leaves it.
constexpr int kEmptyGame = 5;

// Every game full except game 5, which is empty.
RunState sampleState() {
    RunState state;
    state.workImage = fixture::emptyImage();
    state.assumeVideo = 1;
    for (int game = 0; game < kSlotCount; ++game)
        if (game != kEmptyGame)
            fixture::fullGame(state.workImage, game, "Game " + std::to_string(game));
    return state;
}

// result stays at -1, which is no game number, until runPilotDisplay returns, so a run that never
// finished cannot pass for one that ended on game 0.
struct PilotRun {
    RunState state = sampleState();
    WatchedConsole con;
    int result = -1;
    explicit PilotRun(std::string keys) : con(std::move(keys)) { drawFrame(state, con); }
    PilotRun& go(int game) {
        result = runPilotDisplay(state, con, game);
        return *this;
    }
};

Span cursorSpan(int section, int row) {
    fixture::FieldCell cell = fieldCell(section, row);
    return {cell.column, cell.line, cell.width};
}

// The game number at (15, 1) of the pilot display.
int shownGame(const WatchedConsole& con) {
    // Window columns count from 1 and substr from 0, so column 15 is offset 14. stoi skips the
    // blanks before the number.
    return std::stoi(windowRow(con, 1).substr(14, 5));
}

// Looks for the roster's heading, on the line above the first pilot, to tell the display from the
// help and last mission views that a watcher also gets to see.
bool showsPilotDisplay(const WatchedConsole& con) {
    return windowRow(con, 12).substr(0, 10) == "     Pilot";
}

// Sections 0 to 2 each remember a row of their own, while the roster columns, sections 3 to 8,
// share one pilot row. Paging keeps the section and the rows; a digit keeps the section and the
// pilot row but sends the upper rows back to 0, even when it names the current game.
TEST(RunPilotDisplay, CursorRowsPerGroupAndPaging) {
    struct Case {
        const char* label;
        int start;
        std::string keys;
        int game, section, row;
    };
    const Case cases[] = {
        {"opens on the campaign", 2, "", 2, 0, 0},
        {"down", 2, kDown, 2, 0, 1},
        {"down stops on the last row", 2, repeat(kDown, 5), 2, 0, 3},
        {"up on row 0", 2, kUp, 2, 0, 0},
        {"left on section 0", 2, kLeft, 2, 0, 0},
        {"right", 2, kRight, 2, 1, 0},
        {"right stops on section 8", 2, repeat(kRight, 9), 2, 8, 0},
        {"down stops on roster row 8", 2, kRight + kRight + kRight + repeat(kDown, 10), 2, 3, 8},
        {"typed characters move too", 2, "MPPH", 2, 1, 1},
        {"each upper group keeps its row", 2,
         kDown + kDown + kRight + kDown + kRight + repeat(kDown, 3) + kRight + kLeft + kLeft +
             kLeft,
         2, 0, 2},
        {"right from ace 3 to the remembered pilot row", 2,
         kRight + kRight + kRight + repeat(kDown, 5) + kLeft + repeat(kDown, 3) + kRight, 2, 3, 5},
        {"left from the roster back to ace 3", 2,
         kRight + kRight + repeat(kDown, 3) + kRight + kLeft, 2, 2, 3},
        {"roster columns share the pilot row", 2,
         repeat(kRight, 4) + repeat(kDown, 6) + kRight + kRight, 2, 6, 6},
        {"the current game's digit resets section 1's row", 2, kRight + repeat(kDown, 4) + "2", 2,
         1, 0},
        {"a digit keeps the pilot row", 2, repeat(kRight, 5) + repeat(kDown, 6) + "4", 4, 5, 6},
        {"a digit resets every upper group", 2,
         kDown + kDown + kRight + kDown + kRight + kDown + kRight + kDown + "6" + kLeft + kLeft, 6,
         1, 0},
        {"a digit resets the ace row", 2, kRight + kRight + kDown + kDown + "3", 3, 2, 0},
        {"8 and 9 are ignored", 2, "89", 2, 0, 0},
        {"page up keeps section and rows", 2, kRight + kDown + kDown + kPgUp, 1, 1, 2},
        {"page down keeps section and rows", 2, kRight + kDown + kDown + kPgDn + kPgDn, 4, 1, 2},
        {"page up on game 0", 0, kPgUp, 0, 0, 0},
        {"page down on game 7", 7, kPgDn + "Q", 7, 0, 0},
        {"page down then back", 2, "QI", 2, 0, 0},
    };
    for (const Case& c : cases) {
        PilotRun run(c.keys + kEsc);
        run.go(c.start);
        EXPECT_EQ(run.result, c.game) << c.label;
        EXPECT_EQ(shownGame(run.con), c.game) << c.label;
        // Comparing the full list of spans checks the place of the cursor and also that no second
        // field was left highlighted.
        EXPECT_EQ(fixture::spansInAttr(run.con, kCursorAttr),
                  std::vector<Span>{cursorSpan(c.section, c.row)})
            << c.label;
        // Nothing left over shows that no earlier key closed the display before the final ESC.
        EXPECT_EQ(run.con.keysLeft(), 0u) << c.label;
    }
}

TEST(RunPilotDisplay, ExactlyTheCursorFieldIsGreenAfterEveryKey) {
    // Every kind of key, over games full and empty; the empty game shows no field.
    std::string keys = kDown + kRight + "+*" + kRight + kDown + "-" + kRight + kDown + kDown + "/" +
                       kRight + kRight + "+" + kRight + "=" + kF3 + kRight + kRight + kRight + "+" +
                       kLeft + kPgDn + "-" + kPgUp + "4" + kPgDn + "+" + kDown + kPgDn + "6" + kF1 +
                       "x" + kEsc + kF2 + kPgUp + kEsc + kF6 + kF6 + "2" + repeat(kLeft, 8) + "+" +
                       kDown + "-" + kDown + "+" + kUp + kUp + "+" + "@" + "7" + kPgDn + "89";
    PilotRun run(keys + kEsc);
    std::size_t checked = 0;
    run.con.watcher = [&](const WatchedConsole& con, std::size_t index) {
        // The script also opens help and the last mission view, which have no cursor field to
        // check.
        if (!showsPilotDisplay(con)) return;
        std::vector<Span> green = fixture::spansInAttr(con, kCursorAttr);
        if (run.state.slotEmpty != 0) {
            EXPECT_TRUE(green.empty()) << "key " << index;
            return;
        }
        ++checked;
        // ASSERT leaves just this lambda, which is enough to keep green[0] from being read when
        // the list is empty.
        ASSERT_EQ(green.size(), 1u) << "key " << index;
        bool isField = false;
        // fieldStorage is asked before cursorSpan is called, since the rows run to 8 and the upper
        // sections have at most six. The status of row 8 is let in by hand: it has no storage, yet
        // the cursor can stand there.
        for (int section = 0; section < kSections; ++section)
            for (int row = 0; row < kRosterRows; ++row)
                if (fieldStorage(section, row) || (section == 8 && row == 8))
                    isField = isField || green[0] == cursorSpan(section, row);
        EXPECT_TRUE(isField) << "key " << index << " at " << green[0].column << "," << green[0].row;
    };
    run.go(2);
    // The script's last digit that names a game is 7; page down stops there, and 8 and 9 are
    // ignored.
    EXPECT_EQ(run.result, 7);
    // Guards against a watcher that returned early on nearly every key and so checked next to
    // nothing.
    EXPECT_GT(checked, 40u);
}

// A move draws the field it leaves and then the one it enters, and an edit draws its own field,
// even when the value is refused. Keys with nowhere to go or no meaning must leave the screen
// untouched.
TEST(RunPilotDisplay, MovesRedrawTwoFieldsEditsOneAndRefusedKeysNothing) {
    struct Step {
        const char* label;
        std::string key;
        int clears;  // -1: a whole redraw, moves not checked
        std::vector<std::pair<int, int>> moves;
    };
    const std::vector<std::pair<int, int>> none;
    // The steps share one run, so each starts where the one before left the game and the cursor.
    // The second F6 finds no list because the first emptied game 7's, and the walk to the roster
    // starts at section 0, row 0 because the digit 7 reset the rows.
    const Step steps[] = {
        {"down", kDown, 0, {{1, 3}, {15, 4}}},
        {"right", kRight, 0, {{15, 4}, {40, 3}}},
        {"edit bronze", "+", 0, {{40, 3}}},
        {"refused edit", "/", 0, {{40, 3}}},
        {"left", kLeft, 0, {{40, 3}, {15, 4}}},
        {"up", kUp, 0, {{15, 4}, {1, 3}}},
        {"up on row 0", kUp, 0, none},
        {"left on section 0", kLeft, 0, none},
        {"unlisted key", "x", 0, none},
        {"8", "8", 0, none},
        {"extended key's 0", std::string(1, '\0'), 0, none},
        {"page up to 1", kPgUp, -1, none},
        {"page up to 0", kPgUp, -1, none},
        {"page up on 0", kPgUp, 0, none},
        {"7", "7", -1, none},
        {"page down on 7", kPgDn, 0, none},
        {"F6 with a list", kF6, -1, none},
        {"F6 with none", kF6, 0, none},
        {"to the roster",
         repeat(kRight, 3),
         0,
         {{1, 3}, {40, 3}, {40, 3}, {62, 3}, {62, 3}, {1, 13}}},
        {"edit rank", "-", 0, {{1, 13}}},
        {"down a pilot", kDown, 0, {{1, 13}, {1, 14}}},
        {"to the status column",
         repeat(kRight, 5),
         0,
         {{1, 14},
          {37, 14},
          {37, 14},
          {45, 14},
          {45, 14},
          {51, 14},
          {51, 14},
          {58, 14},
          {58, 14},
          {65, 14}}},
        {"right on section 8", kRight, 0, none},
    };
    std::string keys;
    for (const Step& s : steps) keys += s.key;
    PilotRun run(keys + kEsc);
    run.go(2);
    // drawn[0] is the first display; what each code drew is filed at the
    // next read, so a step's drawing is that of its codes together.
    std::size_t at = 1;
    for (const Step& s : steps) {
        WatchedConsole::Drawn d;
        // The record just before the step's first code, to compare with the one after its last.
        unsigned long before = run.con.drawn[at - 1].generation;
        // Takes as many records as the key has codes: down uses drawn[1] and drawn[2], right the
        // next two, and the plus after them drawn[5] alone.
        for (std::size_t i = 0; i < s.key.size(); ++i, ++at) {
            const WatchedConsole::Drawn& code = run.con.drawn.at(at);
            d.clears += code.clears;
            d.moves.insert(d.moves.end(), code.moves.begin(), code.moves.end());
            d.generation = code.generation;
        }
        // For a whole redraw one clear is proof enough; listing every position it draws would tie
        // the test to the layout.
        if (s.clears == -1) {
            EXPECT_EQ(d.clears, 1) << s.label;
            continue;
        }
        EXPECT_EQ(d.clears, s.clears) << s.label;
        EXPECT_EQ(d.moves, s.moves) << s.label;
        // No recorded move does not rule out text written at the current position, so the
        // generation has to be unchanged as well.
        if (s.moves.empty()) {
            EXPECT_EQ(d.generation, before) << s.label << ": screen untouched";
        }
    }
    // A flag and not a count: both the bronze stars and a rank were edited.
    EXPECT_EQ(run.state.fieldsChanged, 1);
    EXPECT_EQ(run.state.seriesChanged, 1);
}

TEST(RunPilotDisplay, EditKeysStepByTheirDeltaAndMarkOnlyRealChanges) {
    struct Case {
        const char* label;
        std::string keys;
        int bronze;  // game 2's, stored -1 in the fixture
        int fieldsChanged;
    };
    // Plus, equals and F3 add 1, star adds 10, minus and slash take the same amounts away. From
    // -1, three stars give 9, then 19, and the third is refused, leaving 19 with the flag still
    // set by the first two. Two typed equals signs are two steps, to 1, while F3 is one.
    const Case cases[] = {
        {"plus", kRight + "+", 0, 1},
        {"equals", kRight + "=", 0, 1},
        {"F3", kRight + kF3, 0, 1},
        {"typed F3 scan code", kRight + "==", 1, 1},
        {"star", kRight + "*", 9, 1},
        {"slash refused", kRight + "/", -1, 0},
        {"minus refused", kRight + "-", -1, 0},
        {"star star refused", kRight + "**" + "*", 19, 1},
    };
    for (const Case& c : cases) {
        PilotRun run(c.keys + kEsc);
        run.go(2);
        EXPECT_EQ(run.state.workImage.slot(2).get(Slot::bronzeStars), c.bronze) << c.label;
        EXPECT_EQ(run.state.fieldsChanged, c.fieldsChanged) << c.label;
        EXPECT_EQ(run.state.seriesChanged, 0) << c.label;
        EXPECT_EQ(fixture::spansInAttr(run.con, kCursorAttr), std::vector<Span>{cursorSpan(1, 0)})
            << c.label;
    }
}

TEST(RunPilotDisplay, F6EmptiesTheSeriesListOnlyWhenItHoldsEntries) {
    struct Case {
        const char* label;
        int game, count, cleared;
        int seriesChanged;
    };
    // The count decides how many entries F6 zeroes, held to the 8 that the list has room for; 0 or
    // less means there is nothing to empty, and neither the entries nor a negative count is
    // touched.
    const Case cases[] = {
        {.label = "three entries", .game = 2, .count = 3, .cleared = 3, .seriesChanged = 1},
        {.label = "count 0", .game = 2, .count = 0, .cleared = 0, .seriesChanged = 0},
        {.label = "negative count", .game = 2, .count = -2, .cleared = 0, .seriesChanged = 0},
        {.label = "count above 8 clears all 8",
         .game = 2,
         .count = 12,
         .cleared = 8,
         .seriesChanged = 1},
        {.label = "an empty game as well",
         .game = kEmptyGame,
         .count = 3,
         .cleared = 3,
         .seriesChanged = 1},
    };
    for (const Case& c : cases) {
        PilotRun run(kF6 + kEsc);
        GameSlot slot = run.state.workImage.slot(c.game);
        slot.set(Slot::seriesCount, c.count);
        // With 9 in every entry, one cleared too many or too few shows up: a count of 3 must leave
        // entries 3 to 7 at 9.
        for (int i = 0; i < kSeriesListSize; ++i) slot.set(Slot::seriesEntry(i), 9);
        // Copied after the setup and compared whole below, so a stray write anywhere in the image
        // fails the test.
        SaveImage expected = run.state.workImage;
        GameSlot want = expected.slot(c.game);
        for (int i = 0; i < c.cleared; ++i) want.set(Slot::seriesEntry(i), 0);
        if (c.seriesChanged) want.set(Slot::seriesCount, 0);
        run.go(c.game);
        EXPECT_EQ(run.state.workImage, expected) << c.label;
        EXPECT_EQ(run.state.seriesChanged, c.seriesChanged) << c.label;
        EXPECT_EQ(run.state.fieldsChanged, 0) << c.label;
        // drawn[1] holds what the 0 of F6 drew, drawn[2] what its '@' drew.
        EXPECT_EQ(run.con.drawn.at(2).clears, c.seriesChanged)
            << c.label << ": redrawn only when emptied";
    }
}

TEST(RunPilotDisplay, EmptyGameMovesInvisiblyAndRefusesEdits) {
    PilotRun run(kRight + "+" + kDown + "*" + kRight + kRight + "-" + "4" + kEsc);
    SaveImage before = run.state.workImage;
    run.con.watcher = [&](const WatchedConsole& con, std::size_t index) {
        // Codes 1 to 7 all come before the 4 that leaves the empty game, so neither a cursor nor a
        // value may be highlighted at these reads.
        if (index >= 1 && index < 8) {
            EXPECT_TRUE(fixture::spansInAttr(con, kCursorAttr).empty()) << index;
            EXPECT_TRUE(fixture::spansInAttr(con, fixture::kValueAttr).empty()) << index;
        }
    };
    run.go(kEmptyGame);
    EXPECT_EQ(run.result, 4);
    EXPECT_EQ(run.state.workImage, before);
    EXPECT_EQ(run.state.fieldsChanged, 0);
    // The moves were made: on game 4 the cursor is on section 3, the digit
    // having reset section 1's row.
    EXPECT_EQ(fixture::spansInAttr(run.con, kCursorAttr), std::vector<Span>{cursorSpan(3, 0)});
}

TEST(RunPilotDisplay, LastMissionPagingChangesTheGame) {
    // Opened on game 2: F2, PgDn twice in the view, ESC there: game 4.
    PilotRun run(kF2 + kPgDn + kPgDn + kEsc + kEsc);
    std::vector<std::string> firstRows;
    // Three characters are enough to tell the screens apart: "Gam" starts the display's first row,
    // and the view's begins with its game number. The script has eight codes, hence eight entries.
    run.con.watcher = [&](const WatchedConsole& con, std::size_t) {
        firstRows.push_back(windowRow(con, 1).substr(0, 3));
    };
    run.go(2);
    EXPECT_EQ(run.result, 4);
    EXPECT_EQ(shownGame(run.con), 4);
    // Before each code: the display, the 0 of F2, the view of 2, the 0 of
    // PgDn, the view of 3, ..., the view of 4, the display of game 4.
    EXPECT_EQ(firstRows,
              (std::vector<std::string>{"Gam", "Gam", "2) ", "2) ", "3) ", "3) ", "4) ", "Gam"}));

    struct Case {
        const char* label;
        int start;
        std::string keys;
        int game;
    };
    // In "<IIQ" the first character acts as F2, then the view goes from game 2 to 1, 0 and back to
    // 1. Paging within the view does stop on the empty game, although F2 pressed there opens no
    // view.
    const Case cases[] = {
        {"PgUp ignored in the view of game 0", 0, kF2 + kPgUp + "I" + kEsc, 0},
        {"PgDn ignored in the view of game 7", 7, kF2 + kPgDn + kEsc, 7},
        {"typed I and Q page", 2, "<IIQ" + kEsc, 1},
        {"other keys ignored in the view", 2, kF2 + "x+;" + kEsc, 2},
        // The view of an empty game returns at once: the next key is the display's.
        {"F2 on the empty game", kEmptyGame, kF2 + kPgDn, 6},
        {"paging through the empty game", 4, kF2 + kPgDn + kPgDn + kEsc, 6},
    };
    for (const Case& c : cases) {
        // Where a view is open, the case's own ESC closes it and the one added here closes the
        // display. The case with F2 on the empty game has no ESC of its own for that reason.
        PilotRun paged(c.keys + kEsc);
        paged.go(c.start);
        EXPECT_EQ(paged.result, c.game) << c.label;
        EXPECT_EQ(paged.con.keysLeft(), 0u) << c.label;
    }
}

TEST(RunPilotDisplay, ViewPagedToAnEmptyGameDrawsItsBytesAndTheDisplayShowsItEmpty) {
    PilotRun run(kF2 + kPgDn + kEsc + kEsc);
    // Text and points are put into a game that still counts as empty, so the view and the display
    // can be seen to treat the same bytes differently.
    fixture::setText(run.state.workImage.slot(kEmptyGame), Slot::gameName, "gone");
    run.state.workImage.slot(kEmptyGame).set(Slot::killPoints, 77);
    std::string viewRow1, viewRow2;
    run.con.watcher = [&](const WatchedConsole& con, std::size_t index) {
        // Codes 0 to 3 are F2 and page down, so before code 4, the first ESC, the view of game 5
        // is on the screen.
        if (index == 4) {
            viewRow1 = windowRow(con, 1);
            viewRow2 = windowRow(con, 2);
        }
    };
    run.go(4);
    EXPECT_EQ(run.result, kEmptyGame);
    EXPECT_EQ(viewRow1.substr(0, 24), "5)  gone                ");
    EXPECT_EQ(viewRow2.substr(24, 16), "Kill Points   77");
    EXPECT_EQ(run.state.slotEmpty, 1);
    EXPECT_EQ(windowRow(run.con, 1).substr(50, 9), "EMPTY BED");
    EXPECT_TRUE(fixture::spansInAttr(run.con, kCursorAttr).empty());
}

TEST(RunPilotDisplay, HelpIgnoresAllButEscAndTheDisplayComesBackAsItWas) {
    PilotRun run(kRight + kDown + kF1 + kF1 + kF2 + "Q7+" + kEsc + kEsc);
    bool sawHelp = false;
    run.con.watcher = [&](const WatchedConsole& con, std::size_t index) {
        // The first F1 is codes 4 and 5, so help is up from read 6. The second F1, F2, Q, 7 and
        // plus are ignored there, up to the ESC that is code 13.
        if (index >= 6 && index <= 13) {
            EXPECT_EQ(windowRow(con, 14).substr(0, 7), "0-7    ") << index;
            sawHelp = true;
        }
    };
    SaveImage before = run.state.workImage;
    run.go(2);
    EXPECT_TRUE(sawHelp);
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.state.workImage, before);
    // The cursor is back on section 1, row 1, where it stood before F1.
    EXPECT_EQ(fixture::spansInAttr(run.con, kCursorAttr), std::vector<Span>{cursorSpan(1, 1)});
}

TEST(RunPilotDisplay, CampaignChangeThroughKeysRedrawsWithTheCampaignHighlighted) {
    PilotRun run("+" + kEsc);
    // The slot writes through to the image in run.state, so the same object shows the new values
    // after go().
    GameSlot slot = run.state.workImage.slot(2);
    slot.set(Slot::series, 13);
    slot.set(Slot::mission, 3);
    run.go(2);
    EXPECT_EQ(slot.get(Slot::campaign), 1);
    // Series 13 with mission 3 does not carry over to campaign 1 and falls back to series 1,
    // mission 0; the end-to-end test's series 3 with mission 0 is kept.
    EXPECT_EQ(slot.get(Slot::series), 1);
    EXPECT_EQ(slot.get(Slot::mission), 0);
    EXPECT_EQ(slot.get(Slot::seriesCount), 0);
    EXPECT_EQ(slot.get(Slot::victory), 0);
    EXPECT_EQ(run.state.fieldsChanged, 1);
    EXPECT_EQ(run.state.seriesChanged, 0) << "only F6 and the load-time trim mark the list";
    EXPECT_EQ(windowRow(run.con, 3).substr(0, 18), "Secret Missions   ");
    // Victory, 120 in the fixture, is drawn anew as 0 although the cursor stayed on the campaign:
    // the edit refreshed more than its own field.
    EXPECT_EQ(windowRow(run.con, 8).substr(14, 5), "    0");
    EXPECT_EQ(fixture::spansInAttr(run.con, kCursorAttr), std::vector<Span>{cursorSpan(0, 0)});
}

TEST(RunPilotDisplay, EndOfKeysIsFatal) {
    // No ESC follows, so the display asks for a key after the last one has been used. The message
    // must already be on the screen when the exception gets here.
    PilotRun run(kDown);
    EXPECT_THROW(run.go(2), FatalExit);
    EXPECT_NE(run.con.screen().dumpText().find("FATAL ERROR:  Keyboard input ended"),
              std::string::npos);
}

}  // namespace
