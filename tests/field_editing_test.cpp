/*
 * Drives editField on a console that counts its clears, and checks the stored number, the return
 * value and whether the display was redrawn. Editing holds the console, the run state and a copy
 * of the image; its edit() draws first and then notes the image and the clears, so what a test
 * compares afterwards is the key's own effect. One test walks a table of accepted and refused
 * edits, the other marks the game empty and tries the grid of sections, rows and steps.
 */
#include "screens/field_editing.h"

#include <gtest/gtest.h>

#include "pilot_fixture.h"
#include "screen_check.h"
#include "screens/frame_summary.h"
#include "screens/pilot_display.h"

namespace {

using fixture::kCursorAttr;
using fixture::WatchedConsole;

constexpr int kGame = 2;

// A framed console with game 2 drawn (so slotEmpty describes it).
struct Editing {
    WatchedConsole con{""};
    RunState state;
    // fullGame fills a slot of the image that emptyImage has just put in the state, and the frame
    // is drawn last, from that filled state. Another order would draw, or overwrite, a game that
    // is not there yet.
    Editing() {
        state.workImage = fixture::emptyImage();
        state.assumeVideo = 1;
        fixture::fullGame(state.workImage, kGame, "Editor");
        drawFrame(state, con);
    }
    GameSlot slot() { return state.workImage.slot(kGame); }
    void draw() { drawPilotDisplay(state, con, kGame, 0, 0); }
    // Drawing comes before the snapshot so that a clear made by this draw is left out of
    // redraws(), and so that slotEmpty fits whatever the test stored in the slot since the last
    // draw.
    int edit(int section, int row, int delta) {
        draw();
        before = state.workImage;
        clearsBefore = con.pending().clears;
        return editField(state, con, kGame, section, row, delta);
    }
    // Clears since the last edit() began its key; the next edit() starts the count anew.
    int redraws() const { return con.pending().clears - clearsBefore; }
    SaveImage before;
    int clearsBefore = 0;
};

// A key edits the field of the cursor's row by the rules of savedata's
// field_edits (tested there on a bare record); the display redraws whole,
// with the edited field highlighted, only when the campaign or the series
// changed and the fields that follow from it with them.
TEST(EditField, TheRowsFieldChangesAndOnlyANewCampaignOrSeriesRedrawsTheDisplay) {
    // `section` and `row` are where the cursor stands, `field` is the number the test stores and
    // reads back itself. The two must meet: an edit that lands on another field leaves `expected`
    // unmet.
    struct Case {
        const char* label;
        int section, row;
        NumberField field;
        int stored, delta, expected, result;
        bool redrawn;
    };
    // The toggles ignore the sign of the step: ace 1 goes from 10 to 1 on +1, lost goes from 0 to
    // 10 on -1. Steps that stay in range are added, as 989 + 10 = 999 for kills, while bronze at
    // 20 refuses +1 and returns 0.
    const Case cases[] = {
        {.label = "bronze 10, +10",
         .section = 1,
         .row = 0,
         .field = Slot::bronzeStars,
         .stored = 10,
         .delta = +10,
         .expected = 20,
         .result = 1,
         .redrawn = false},
        {.label = "bronze at 20, +1",
         .section = 1,
         .row = 0,
         .field = Slot::bronzeStars,
         .stored = 20,
         .delta = +1,
         .expected = 20,
         .result = 0,
         .redrawn = false},
        {.label = "kills of row 6",
         .section = 5,
         .row = 6,
         .field = Pilot::of(6, Pilot::kills),
         .stored = 989,
         .delta = +10,
         .expected = 999,
         .result = 1,
         .redrawn = false},
        {.label = "ace 1",
         .section = 2,
         .row = 1,
         .field = Slot::ace(1),
         .stored = 10,
         .delta = +1,
         .expected = 1,
         .result = 1,
         .redrawn = false},
        {.label = "lost of row 4",
         .section = 8,
         .row = 4,
         .field = Slot::lost(4),
         .stored = 0,
         .delta = -1,
         .expected = 10,
         .result = 1,
         .redrawn = false},
        {.label = "mission 0, +1",
         .section = 0,
         .row = 2,
         .field = Slot::mission,
         .stored = 0,
         .delta = +1,
         .expected = 1,
         .result = 1,
         .redrawn = false},
        {.label = "campaign 0, +1",
         .section = 0,
         .row = 0,
         .field = Slot::campaign,
         .stored = 0,
         .delta = +1,
         .expected = 1,
         .result = 1,
         .redrawn = true},
        {.label = "campaign 2 keeps its campaign",
         .section = 0,
         .row = 0,
         .field = Slot::campaign,
         .stored = 2,
         .delta = -1,
         .expected = 2,
         .result = 0,
         .redrawn = false},
        {.label = "series 3 to 2",
         .section = 0,
         .row = 1,
         .field = Slot::series,
         .stored = 3,
         .delta = -1,
         .expected = 2,
         .result = 1,
         .redrawn = true},
    };
    for (const Case& c : cases) {
        Editing e;
        e.slot().set(c.field, c.stored);
        EXPECT_EQ(e.edit(c.section, c.row, c.delta), c.result) << c.label;
        EXPECT_EQ(e.slot().get(c.field), c.expected) << c.label;
        if (c.result == 0) {
            EXPECT_EQ(e.state.workImage, e.before) << c.label << ": a refusal changes nothing";
        }
        EXPECT_EQ(e.redraws(), c.redrawn ? 1 : 0) << c.label << ": whole display redrawn";
        if (c.redrawn) {
            fixture::FieldCell cell = fixture::fieldCell(c.section, c.row);
            // The list holds exactly one span, so a second highlighted field fails the check as
            // much as a missing one.
            EXPECT_EQ(fixture::spansInAttr(e.con, kCursorAttr),
                      (std::vector<fixture::Span>{{cell.column, cell.line, cell.width}}))
                << c.label << ": the edited field highlighted";
        }
    }
    // Roster row 8 has no status word; the bytes behind row 7's are ace 0 and 1.
    for (int delta : {+1, -1, +10, -10}) {
        // The whole image is compared, which also catches a write that lands in a neighbouring
        // field.
        Editing e;
        EXPECT_EQ(e.edit(8, 8, delta), 0);
        EXPECT_EQ(e.state.workImage, e.before);
    }
}

TEST(EditField, NothingChangesOnAnEmptyGame) {
    Editing e;
    // The mark goes into the slot's byte 0 through a field made up on the spot; the numbers
    // fullGame stored elsewhere stay, so the refusals come from the mark and not from zeros.
    e.slot().set(NumberField{0, FieldType::Uint8}, kEmptyMark);
    for (int section = 0; section < kSections; ++section)
        for (int row = 0; row < kRosterRows; ++row)
            for (int delta : {+1, -1, +10, -10}) {
                // One Editing serves the whole grid, so the loop stops at the first wrong edit:
                // every later step would start from a changed image.
                ASSERT_EQ(e.edit(section, row, delta), 0) << section << "," << row << "," << delta;
                ASSERT_EQ(e.state.workImage, e.before);
                ASSERT_EQ(e.redraws(), 0);
            }
    EXPECT_EQ(e.state.slotEmpty, 1);
}

}  // namespace
