/*
 * Checks the text and colour that the pilot display leaves on a console held in memory, and how a
 * section and row lead to a stored number. The drawing tests frame a console, fill a game slot of
 * the work image from the fixture, draw the slot with a cursor position, and read the window back.
 * Window columns and rows count from 1, while slots, sections, field rows and string positions
 * count from 0, so column 15 is position 14 in a row's text. The last two tests need no console
 * and check the field map itself.
 */
#include "screens/pilot_display.h"

#include <gtest/gtest.h>

#include "pilot_fixture.h"
#include "savedata/game_tables.h"
#include "screen_check.h"
#include "screens/frame_summary.h"

namespace {

using fixture::fieldCell;
using fixture::kCursorAttr;
using fixture::kLabelAttr;
using fixture::kValueAttr;
using fixture::Row;
using fixture::spanHasAttr;
using fixture::windowAttr;
using fixture::windowRow;

// The frame has to be on the console before the display is drawn into it, so a test must go on
// with the same console it passed here.
RunState framedState(MemoryConsole& con) {
    RunState state;
    state.workImage = fixture::emptyImage();
    state.assumeVideo = 1;
    drawFrame(state, con);
    return state;
}

TEST(DrawPilotDisplay, EveryRowOfAFullGame) {
    MemoryConsole con;
    RunState state = framedState(con);
    fixture::fullGame(state.workImage, 3, "Alpha");
    // The last two arguments are the section and row of the field under the cursor.
    drawPilotDisplay(state, con, 3, 0, 0);
    EXPECT_EQ(state.slotEmpty, 0);
    // Columns: 1 labels, 15 values, 26 medal labels, 40 medals, 51 aces, 62
    // ace statuses; roster 1 rank, 6 names, 37 sorties, 45 kills, 51 code1,
    // 58 code2, 65 status.
    const char* const rows[22] = {
        "Game              3      Alpha",
        "",
        "Vega                     Bronze Star      -1      Bhurak     Not Seen",
        "Series            3      Silver Star      20      Dakhath    Fled",
        "Mission           1      Gold   Star       3      Khajja     KIA",
        "Series Count      2      Pewter Planet     4      Baktosh    Code 200",
        "Dateline   2654.112      Golden Sun        1",
        "Victory         120      Promotion       340",
        "",
        "VEGA  ACE",  // only ribbons 2 and 7 are held
        "",
        "     Pilot                        Sorties  Kills  Code1  Code2  Status",
        "CAPT Ada           Quillon           14      23     4      7    Active",
        // A name part without its NUL shows its 14 bytes and no more.
        "1 LT Abcdefghijklmn Okoye            11       9     2      3    Active",
        "???? Cyra          Vale               9      12     3      1    Active",
        "2 LT Dov           Hartmann           4       2     1      0    KIA",
        "MAJ  Esme          Rook              22      41     9      8    KIA",
        "COL  Faro          Lindqvist          2       0     0      0    Active",
        "2 LT Gael          Moreau             1       1     0      2    Active",
        "1 LT Hux           Tamsin             7       5     2      2    Active",
        // Row 8 has no status word: the bytes behind row 7's (the first two
        // ace statuses, nonzero here) do not make it KIA.
        "LT C Ivo           Sterling          30      77    12     11    Active",
        "",
    };
    // Whole rows are compared, so a value in the wrong column or stray text in a blank part fails
    // as well.
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(windowRow(con, row), Row().at(1, rows[row - 1]).text) << "row " << row;
    // A box-drawing character takes three bytes in UTF-8, so nine bytes are the first three cells
    // of the frame.
    EXPECT_EQ(con.screen().rowText(1).substr(0, 9), "┌──") << "the frame stays";
}

TEST(DrawPilotDisplay, LabelsWhiteValuesYellowOneFieldGreen) {
    MemoryConsole con;
    RunState state = framedState(con);
    fixture::fullGame(state.workImage, 3, "Alpha");
    // Section 5 holds the kills, and the roster starts at window row 13, so row 6 of that section
    // is the field at column 45, window row 19.
    drawPilotDisplay(state, con, 3, 5, 6);
    struct Check {
        const char* what;
        int column, row, length;
        std::uint8_t attr;
    };
    // The value colour marks fields the cursor can reach. The game number, series count and
    // dateline are numbers too, but no field stands for them, so they keep the label colour.
    const Check checks[] = {
        {"Game label", 1, 1, 4, kLabelAttr},
        {"game number", 15, 1, 5, kLabelAttr},
        {"game name", 26, 1, 16, kLabelAttr},
        {"empty mark blanks", 51, 1, 9, kLabelAttr},
        {"series count", 15, 6, 5, kLabelAttr},
        {"dateline", 12, 7, 8, kLabelAttr},
        {"ribbons", 1, 10, 12, kLabelAttr},
        {"ace label", 51, 6, 7, kLabelAttr},
        {"heading", 6, 12, 5, kLabelAttr},
        {"pilot name", 6, 19, 27, kLabelAttr},
        {"campaign", 1, 3, 18, kValueAttr},
        {"victory", 15, 8, 5, kValueAttr},
        {"promotion", 40, 8, 5, kValueAttr},
        {"ace status", 62, 6, 8, kValueAttr},
        {"rank", 1, 19, 4, kValueAttr},
        {"roster status", 65, 21, 6, kValueAttr},
        {"kills of row 6", 45, 19, 3, kCursorAttr},
    };
    for (const Check& c : checks)
        EXPECT_TRUE(spanHasAttr(con, c.column, c.row, c.length, c.attr)) << c.what;
    // Looks for the cursor colour on the whole screen: a second field left green would add a span
    // and fail.
    EXPECT_EQ(fixture::spansInAttr(con, kCursorAttr), (std::vector<fixture::Span>{{45, 19, 3}}));
}

TEST(DrawPilotDisplay, CampaignTwoAndValuesOutsideTheTables) {
    struct Case {
        int campaign;
        std::string campaignShown;
        const char* aceLabels[4];
        const char* aceTexts[4];
    };
    // Campaign 2 has its own ace names and shows every status here as a number, where the others
    // have words for the first three. The 200 has no word in either, so it is a code throughout.
    const Case cases[] = {
        {2,
         "Crusade",
         {"Salthi", "Dralthi", "Krant", "Jalthi"},
         {"Code   1", "Code  41", "Code  32", "Code 200"}},
        {3,
         "Revenge",
         {"Bhurak", "Dakhath", "Khajja", "Baktosh"},
         {"Not Seen", "Fled    ", "KIA     ", "Code 200"}},
        // Outside the table: a placeholder of the same width, and the labels
        // of every campaign but 2.
        {7,
         "Unknown",
         {"Bhurak", "Dakhath", "Khajja", "Baktosh"},
         {"Not Seen", "Fled    ", "KIA     ", "Code 200"}},
        {-1,
         "Unknown",
         {"Bhurak", "Dakhath", "Khajja", "Baktosh"},
         {"Not Seen", "Fled    ", "KIA     ", "Code 200"}},
    };
    for (const Case& c : cases) {
        MemoryConsole con;
        RunState state = framedState(con);
        fixture::fullGame(state.workImage, 0, "Crusader", c.campaign);
        drawPilotDisplay(state, con, 0, 1, 0);
        // The name is expected with blanks up to 18 columns: "Crusade" has 7 letters and gets 11.
        // A name longer than 18 would make the unsigned subtraction wrap.
        std::string name = c.campaignShown + std::string(18 - c.campaignShown.size(), ' ');
        EXPECT_EQ(windowRow(con, 3).substr(0, 18), name) << c.campaign;
        for (int ace = 0; ace < 4; ++ace) {
            std::string label = c.aceLabels[ace];
            // The four aces stand in window rows 3 to 6, with the label from column 51 and the
            // status from column 62, each 8 wide.
            EXPECT_EQ(windowRow(con, 3 + ace).substr(50, 8),
                      label + std::string(8 - label.size(), ' '))
                << c.campaign << " ace " << ace;
            EXPECT_EQ(windowRow(con, 3 + ace).substr(61, 8), c.aceTexts[ace])
                << c.campaign << " ace " << ace;
        }
    }
}

TEST(DrawPilotDisplay, EmptySlotShowsNamesAndLabelsButNoValue) {
    MemoryConsole con;
    RunState state = framedState(con);
    GameSlot slot = fixture::fullGame(state.workImage, 1, "Alpha", 2);
    // Only the name is overwritten. The slot keeps the numbers of a full game, so the blank values
    // below come from its being treated as empty and not from a lack of data.
    fixture::setText(slot, Slot::gameName, "gone and a long one");
    drawPilotDisplay(state, con, 1, 0, 0);
    EXPECT_EQ(state.slotEmpty, 1);
    EXPECT_EQ(windowRow(con, 1),
              Row().at(1, "Game").at(19, "1").at(26, "gone and a long ").at(51, "EMPTY BED").text)
        << "the name is cut to 16";
    // The campaign's name is left out, yet the ace labels are still those of campaign 2: the
    // campaign is read even in an empty slot.
    EXPECT_EQ(windowRow(con, 3), Row().at(26, "Bronze Star").at(51, "Salthi").text);
    EXPECT_EQ(windowRow(con, 6),
              Row().at(1, "Series Count").at(26, "Pewter Planet").at(51, "Jalthi").text);
    EXPECT_EQ(windowRow(con, 7), Row().at(1, "Dateline").at(26, "Golden Sun").text);
    EXPECT_EQ(windowRow(con, 10), Row().at(1, "VEGA  ACE ").text);
    EXPECT_EQ(windowRow(con, 13), Row().at(6, "Ada").at(20, "Quillon").text);
    EXPECT_EQ(windowRow(con, 21), Row().at(6, "Ivo").at(20, "Sterling").text);
    EXPECT_TRUE(fixture::spansInAttr(con, kValueAttr).empty());
    // The call asked for the cursor on section 0, row 0, but an empty slot shows none.
    EXPECT_TRUE(fixture::spansInAttr(con, kCursorAttr).empty());

    // Drawn on the same console on purpose of the check: whatever the empty slot left behind must
    // be overwritten by the next game.
    fixture::fullGame(state.workImage, 2, "Beta");
    // With the only two ribbons held taken away, row 10 must come out blank and so wipe the ribbon
    // names drawn before.
    state.workImage.slot(2).set(Slot::ribbon(2), 0);
    state.workImage.slot(2).set(Slot::ribbon(7), 0);
    drawPilotDisplay(state, con, 2, 0, 0);
    EXPECT_EQ(state.slotEmpty, 0);
    EXPECT_EQ(windowRow(con, 1), Row().at(1, "Game").at(19, "2").at(26, "Beta").text)
        << "no EMPTY BED remains";
    EXPECT_EQ(windowRow(con, 10), Row().text) << "no ribbon held";
}

TEST(DrawField, SignedBytesMissionPlusOneAndColourOnlyChanges) {
    MemoryConsole con;
    RunState state = framedState(con);
    GameSlot slot = fixture::fullGame(state.workImage, 0, "Alpha");
    // Bytes with the top bit set tell signed from unsigned reading: 0xFE is -2 and 0xF0 is -16,
    // while an ace status of 0xFF stays 255. The mission is shown one higher than stored, so 0x80
    // gives -128 + 1 = -127.
    slot.set(Slot::series, 0xFE);
    slot.set(Slot::mission, 0x80);
    slot.set(Slot::seriesCount, 0xF0);
    slot.set(Slot::ace(3), 0xFF);
    drawPilotDisplay(state, con, 0, 0, 1);
    EXPECT_EQ(windowRow(con, 4).substr(14, 5), "   -2");
    EXPECT_EQ(windowRow(con, 5).substr(14, 5), " -127") << "-128 + 1";
    EXPECT_EQ(windowRow(con, 6).substr(14, 5), "  -16");
    EXPECT_EQ(windowRow(con, 3).substr(39, 5), "   -1") << "bronze 0xFF";
    EXPECT_EQ(windowRow(con, 6).substr(61, 8), "Code 255") << "ace statuses are unsigned";

    // A copy, since the console's own buffer changes with the next draw.
    ScreenBuffer before = con.screen();
    // Section 4, row 2 is the third pilot's sorties, away from the cursor. Painting it in colour
    // 10 and back in 14, the colour of values, must leave every cell as it was, so the call may
    // touch no neighbour and change no digit.
    drawField(state, con, 0, 4, 2, 10);
    drawField(state, con, 0, 4, 2, 14);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(con.screen().cell(column, row), before.cell(column, row))
                << column << "," << row;
    // Painted once more and left green, because a drawField that did nothing would also pass the
    // comparison above.
    drawField(state, con, 0, 4, 2, 10);
    EXPECT_EQ(windowRow(con, 15).substr(36, 3), "  9");
    EXPECT_TRUE(spanHasAttr(con, 37, 15, 3, kCursorAttr));
}

TEST(FieldStorage, EveryFieldOfTheMapAndNothingElse) {
    struct Case {
        int section, row;
        std::optional<NumberField> storage;
    };
    // Takes fields from each section, then positions just past the ends and below zero. Section 8
    // stops at row 7 although the roster has nine rows: the ninth pilot's status has no number
    // behind it.
    const Case cases[] = {
        {0, 0, Slot::campaign},
        {0, 1, Slot::series},
        {0, 2, Slot::mission},
        {0, 3, Slot::victory},
        {1, 0, Slot::bronzeStars},
        {1, 3, Slot::pewterPlanets},
        {1, 4, Slot::goldenSuns},
        {1, 5, Slot::promotion},
        {2, 3, Slot::ace(3)},
        {3, 8, Pilot::of(8, Pilot::rank)},
        {4, 1, Pilot::of(1, Pilot::sorties)},
        {5, 6, Pilot::of(6, Pilot::kills)},
        {6, 0, Pilot::of(0, Pilot::code1)},
        {7, 7, Pilot::of(7, Pilot::code2)},
        {8, 7, Slot::lost(7)},
        {8, 8, std::nullopt},
        {0, 4, std::nullopt},
        {1, 6, std::nullopt},
        {2, 4, std::nullopt},
        {3, 9, std::nullopt},
        {9, 0, std::nullopt},
        {-1, 0, std::nullopt},
        {0, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        std::optional<NumberField> storage = fieldStorage(c.section, c.row);
        // Has to be an ASSERT: if only one side held a value, the lines below would dereference an
        // empty optional.
        ASSERT_EQ(storage.has_value(), c.storage.has_value()) << c.section << "," << c.row;
        if (storage) {
            EXPECT_EQ(storage->offset, c.storage->offset) << c.section << "," << c.row;
            EXPECT_EQ(storage->type, c.storage->type) << c.section << "," << c.row;
        }
    }
}

// A row added to kFieldMap must neither cover a field of another row nor
// leave a gap in its group: the cursor walks the rows 0 to SectionRowCounts
// of each group, and every one of them must be a field.
TEST(FieldMap, EachFieldOfEverySectionInExactlyOneRow) {
    // Pins the row counts that bound the loop below, so that a changed count is noticed here and
    // does not just shorten or lengthen the walk.
    EXPECT_EQ(SectionRowCounts, (std::array<std::int16_t, 4>{4, 6, 4, 9}));
    for (int section = 0; section < kSections; ++section)
        for (int row = 0; row < SectionRowCounts[static_cast<std::size_t>(groupOf(section))];
             ++row) {
            // Counts the map rows that cover this position, with `firstRow` and `lastRow` both
            // included. 0 is a gap the cursor could land in, and 2 is an overlap.
            int rows = 0;
            for (const PilotField& f : kFieldMap)
                if (f.section == section && row >= f.firstRow && row <= f.lastRow) ++rows;
            EXPECT_EQ(rows, 1) << section << "," << row;
        }
}

}  // namespace
