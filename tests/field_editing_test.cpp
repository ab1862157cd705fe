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
    Editing() {
        state.workImage = fixture::emptyImage();
        state.assumeVideo = 1;
        fixture::fullGame(state.workImage, kGame, "Editor");
        drawFrame(state, con);
    }
    GameSlot slot() { return state.workImage.slot(kGame); }
    void draw() { drawPilotDisplay(state, con, kGame, 0, 0); }
    int edit(int section, int row, int delta) {
        draw();
        before = state.workImage;
        clearsBefore = con.pending().clears;
        return editField(state, con, kGame, section, row, delta);
    }
    int redraws() const { return con.pending().clears - clearsBefore; }
    SaveImage before;
    int clearsBefore = 0;
};

TEST(EditField, NumericStepsStayWithinTheirBounds) {
    struct Case {
        const char* label;
        int section, row;
        NumberField field;
        int stored, delta, expected, result;
    };
    const NumberField kills6 = Pilot::of(6, Pilot::kills);
    const NumberField sorties0 = Pilot::of(0, Pilot::sorties);
    const NumberField rank8 = Pilot::of(8, Pilot::rank);
    const Case cases[] = {
        {"bronze at 20, +1", 1, 0, Slot::bronzeStars, 20, +1, 20, 0},
        {"bronze 15, +10 above 20", 1, 0, Slot::bronzeStars, 15, +10, 15, 0},
        {"bronze 10, +10", 1, 0, Slot::bronzeStars, 10, +10, 20, 1},
        {"bronze 0xFF reads -1, +1", 1, 0, Slot::bronzeStars, -1, +1, 0, 1},
        {"bronze 0xFF reads -1, -1", 1, 0, Slot::bronzeStars, -1, -1, -1, 0},
        {"silver 20, +1", 1, 1, Slot::silverStars, 20, +1, 20, 0},
        {"gold 19, +1", 1, 2, Slot::goldStars, 19, +1, 20, 1},
        {"pewter planets 5, +1", 1, 3, Slot::pewterPlanets, 5, +1, 5, 0},
        {"pewter planets 4, +1", 1, 3, Slot::pewterPlanets, 4, +1, 5, 1},
        {"golden suns 1, +1", 1, 4, Slot::goldenSuns, 1, +1, 1, 0},
        {"golden suns 1, -1", 1, 4, Slot::goldenSuns, 1, -1, 0, 1},
        {"promotion 32757, +10", 1, 5, Slot::promotion, 32757, +10, 32767, 1},
        {"promotion 32767, +1", 1, 5, Slot::promotion, 32767, +1, 32767, 0},
        {"promotion 0, -1", 1, 5, Slot::promotion, 0, -1, 0, 0},
        {"victory 5, -10", 0, 3, Slot::victory, 5, -10, 5, 0},
        {"victory 5, +10", 0, 3, Slot::victory, 5, +10, 15, 1},
        {"victory 32760, +10", 0, 3, Slot::victory, 32760, +10, 32760, 0},
        {"victory 32766, +1", 0, 3, Slot::victory, 32766, +1, 32767, 1},
        {"kills 989, +10", 5, 6, kills6, 989, +10, 999, 1},
        {"kills 990, +10", 5, 6, kills6, 990, +10, 990, 0},
        {"sorties 5, -10", 4, 0, sorties0, 5, -10, 5, 0},
        {"sorties 0, -1", 4, 0, sorties0, 0, -1, 0, 0},
        {"sorties 105, -10", 4, 0, sorties0, 105, -10, 95, 1},
        {"sorties 105, +1", 4, 0, sorties0, 105, +1, 105, 0},
        {"sorties 105, -1", 4, 0, sorties0, 105, -1, 105, 0},
        {"sorties -5, +10", 4, 0, sorties0, -5, +10, 5, 1},
        {"sorties 98, +1", 4, 0, sorties0, 98, +1, 99, 1},
        {"code1 99, +1", 6, 3, Pilot::of(3, Pilot::code1), 99, +1, 99, 0},
        {"code2 89, +10", 7, 8, Pilot::of(8, Pilot::code2), 89, +10, 99, 1},
        {"rank 4, +1", 3, 8, rank8, 4, +1, 4, 0},
        {"rank 5, -1", 3, 8, rank8, 5, -1, 4, 1},
        {"rank 3, +1", 3, 8, rank8, 3, +1, 4, 1},
        {"rank 0, -1", 3, 8, rank8, 0, -1, 0, 0},
    };
    for (const Case& c : cases) {
        Editing e;
        e.slot().set(c.field, c.stored);
        EXPECT_EQ(e.edit(c.section, c.row, c.delta), c.result) << c.label;
        SaveImage expected = e.before;
        expected.slot(kGame).set(c.field, c.expected);
        EXPECT_EQ(e.state.workImage, expected) << c.label << ": only the field changes";
        EXPECT_EQ(e.slot().get(c.field), c.expected) << c.label;
        EXPECT_EQ(e.redraws(), 0) << c.label;
    }
}

TEST(EditField, TogglesIgnoreTheDelta) {
    struct Case {
        const char* label;
        int section, row;
        NumberField field;
        int stored, delta, expected;
    };
    const Case cases[] = {
        {"ace 1, -1", 2, 0, Slot::ace(0), 1, -1, 10},
        {"ace 10, +1", 2, 1, Slot::ace(1), 10, +1, 1},
        {"ace 9, +10", 2, 2, Slot::ace(2), 9, +10, 1},
        {"ace 33, -10", 2, 3, Slot::ace(3), 33, -10, 1},
        {"ace 200, +1", 2, 3, Slot::ace(3), 200, +1, 1},
        {"lost 10", 8, 0, Slot::lost(0), 10, +1, 0},
        {"lost 0", 8, 4, Slot::lost(4), 0, -1, 10},
        {"lost -3", 8, 7, Slot::lost(7), -3, +10, 10},
        {"lost 1", 8, 7, Slot::lost(7), 1, -10, 0},
    };
    for (const Case& c : cases) {
        Editing e;
        e.slot().set(c.field, c.stored);
        EXPECT_EQ(e.edit(c.section, c.row, c.delta), 1) << c.label;
        SaveImage expected = e.before;
        expected.slot(kGame).set(c.field, c.expected);
        EXPECT_EQ(e.state.workImage, expected) << c.label;
    }
    // Roster row 8 has no status word; the bytes behind row 7's are ace 0 and 1.
    for (int delta : {+1, -1, +10, -10}) {
        Editing e;
        EXPECT_EQ(e.edit(8, 8, delta), 0);
        EXPECT_EQ(e.state.workImage, e.before);
    }
}

TEST(EditField, CampaignSeriesAndMissionFollowThePlans) {
    struct Case {
        const char* label;
        int row, delta;  // section 0: row 0 campaign, 1 series, 2 mission
        int campaign, series, mission, count;
        int result, newCampaign, newSeries, newMission;
    };
    const Case cases[] = {
        {"campaign 0, +1", 0, +1, 0, 1, 0, 0, 1, 1, 1, 0},
        {"campaign 0, -1", 0, -1, 0, 1, 0, 0, 0, 0, 1, 0},
        {"campaign 1, +1", 0, +1, 1, 1, 0, 0, 0, 1, 1, 0},
        {"campaign 1, -10", 0, -10, 1, 1, 0, 0, 0, 1, 1, 0},
        {"campaign 1, -1", 0, -1, 1, 8, 1, 3, 1, 0, 8, 1},
        {"campaign 2, -1 lands in bounds but 2 keeps its campaign", 0, -1, 2, 1, 0, 0, 0, 2, 1, 0},
        {"campaign 2, +1", 0, +1, 2, 1, 0, 0, 0, 2, 1, 0},
        {"campaign 3, -1", 0, -1, 3, 1, 0, 0, 0, 3, 1, 0},
        {"campaign -1, +1 steps into 0", 0, +1, -1, 5, 2, 2, 1, 0, 5, 2},
        {"campaign 4, -1", 0, -1, 4, 1, 0, 0, 0, 4, 1, 0},
        {"campaign 4, -10", 0, -10, 4, 1, 0, 0, 0, 4, 1, 0},
        {"campaign 10, -10 steps into 0", 0, -10, 10, 1, 0, 0, 1, 0, 1, 0},
        {"series 13 beyond campaign 1's 8", 0, +1, 0, 13, 3, 2, 1, 1, 1, 0},
        {"series 2 kept, mission 2 beyond its 2", 0, +1, 0, 2, 2, 0, 1, 1, 2, 0},
        {"series 4 kept, mission 2 within its 3", 0, +1, 0, 4, 2, 0, 1, 1, 4, 2},
        {"series 0 restarts the campaign", 0, +1, 0, 0, 2, 0, 1, 1, 1, 0},
        {"series -3 restarts the campaign", 0, +1, 0, -3, 1, 0, 1, 1, 1, 0},
        {"campaign step with a stored count of 12", 0, +1, 0, 3, 2, 12, 1, 1, 3, 0},
        {"series 8 of campaign 1, +1", 1, +1, 1, 8, 0, 2, 0, 1, 8, 0},
        {"series 1, -1", 1, -1, 1, 1, 0, 2, 0, 1, 1, 0},
        {"series 3 to 2, mission 2 stays", 1, -1, 0, 3, 2, 2, 1, 0, 2, 2},
        {"series 2 to 1, mission 2 beyond its 2", 1, -1, 0, 2, 2, 2, 1, 0, 1, 0},
        {"series 12 to 13, mission 3 within its 4", 1, +1, 0, 12, 3, 0, 1, 0, 13, 3},
        {"series 9 to 19 in campaign 3", 1, +10, 3, 9, 4, 0, 1, 3, 19, 4},
        {"series 10 to 20 beyond campaign 3", 1, +10, 3, 10, 4, 0, 0, 3, 10, 4},
        {"series of campaign 2 may change", 1, +1, 2, 1, 1, 0, 1, 2, 2, 1},
        {"series 0 to 1", 1, +1, 0, 0, 0, 0, 1, 0, 1, 0},
        {"series 20 to 19 still beyond 13", 1, -1, 0, 20, 0, 0, 0, 0, 20, 0},
        {"series with a negative count", 1, +1, 0, 3, 0, -2, 1, 0, 4, 0},
        {"series with a stored count of 12", 1, +1, 0, 3, 0, 12, 1, 0, 4, 0},
        {"series refused in campaign 5", 1, +1, 5, 1, 0, 0, 0, 5, 1, 0},
        {"series refused in campaign -1", 1, +1, -1, 1, 0, 0, 0, -1, 1, 0},
        {"mission 1 is the last of series 1", 2, +1, 0, 1, 1, 2, 0, 0, 1, 1},
        {"mission 0, -1", 2, -1, 0, 1, 0, 2, 0, 0, 1, 0},
        {"mission 0, +1", 2, +1, 0, 1, 0, 2, 1, 0, 1, 1},
        {"mission 2 to 3 in series 13", 2, +1, 0, 13, 2, 2, 1, 0, 13, 3},
        {"mission -1 to 0", 2, +1, 0, 1, -1, 2, 1, 0, 1, 0},
        {"mission +10 beyond 5", 2, +10, 3, 19, 0, 0, 0, 3, 19, 0},
        {"mission refused in campaign 5", 2, +1, 5, 1, 0, 0, 0, 5, 1, 0},
        {"mission refused in series 14", 2, +1, 0, 14, 0, 0, 0, 0, 14, 0},
        {"mission refused in series 0", 2, +1, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Editing e;
        GameSlot slot = e.slot();
        slot.set(Slot::campaign, c.campaign);
        slot.set(Slot::series, c.series);
        slot.set(Slot::mission, c.mission);
        slot.set(Slot::seriesCount, c.count);
        for (int i = 0; i < kSeriesListSize; ++i) slot.set(Slot::seriesEntry(i), 3 + i);
        slot.set(Slot::victory, 40);
        ASSERT_EQ(e.edit(0, c.row, c.delta), c.result) << c.label;

        SaveImage expected = e.before;
        GameSlot want = expected.slot(kGame);
        want.set(Slot::campaign, c.newCampaign);
        want.set(Slot::series, c.newSeries);
        want.set(Slot::mission, c.newMission);
        // A change of campaign or series empties the list (all 8 entries
        // when the stored count is above 8) and resets victory.
        bool resets = c.result == 1 && c.row != 2;
        if (resets) {
            int cleared = c.count > kSeriesListSize ? kSeriesListSize : std::max(c.count, 0);
            for (int i = 0; i < cleared; ++i) want.set(Slot::seriesEntry(i), 0);
            want.set(Slot::seriesCount, 0);
            want.set(Slot::victory, 0);
        }
        EXPECT_EQ(e.state.workImage, expected) << c.label;
        EXPECT_EQ(e.redraws(), resets ? 1 : 0) << c.label << ": whole display redrawn";
        if (resets) {
            fixture::FieldCell cell = fixture::fieldCell(0, c.row);
            EXPECT_EQ(fixture::spansInAttr(e.con, kCursorAttr),
                      (std::vector<fixture::Span>{{cell.column, cell.line, cell.width}}))
                << c.label << ": the edited field highlighted";
        }
    }
}

TEST(EditField, NothingChangesOnAnEmptyGame) {
    Editing e;
    e.slot().set(NumberField{0, FieldType::Uint8}, kEmptyMark);
    for (int section = 0; section < kSections; ++section)
        for (int row = 0; row < kRosterRows; ++row)
            for (int delta : {+1, -1, +10, -10}) {
                ASSERT_EQ(e.edit(section, row, delta), 0) << section << "," << row << "," << delta;
                ASSERT_EQ(e.state.workImage, e.before);
                ASSERT_EQ(e.redraws(), 0);
            }
    EXPECT_EQ(e.state.slotEmpty, 1);
}

}  // namespace
