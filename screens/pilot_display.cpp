/*
 * Paints one game of workImage into the inner window. The header clears the window and records in
 * state.slotEmpty whether the game is empty; the editable fields, drawn one at a time through
 * kFieldMap, obey that flag. Because drawField finds position and format itself, a cursor move or
 * an edit can repaint a single field and leave the rest standing.
 */
#include "screens/pilot_display.h"

#include <string>

#include "console/console_io.h"
#include "platform/pc_colours.h"
#include "savedata/game_tables.h"
#include "savedata/value_labels.h"

namespace {

// Rows 1 to 8 of the static text, written in one run from the top-left
// corner; too long for conPrintf's buffer, so it goes through conPuts.
const std::string kStaticText = "Game" + std::string(71, ' ') +
                                "\n\n"
                                "                         Bronze Star\n"
                                "Series                   Silver Star\n"
                                "Mission                  Gold   Star\n"
                                "Series Count             Pewter Planet\n"
                                "Dateline                 Golden Sun\n"
                                "Victory                  Promotion\n\n";

constexpr char kRosterHeading[] =
    "     Pilot                        Sorties  Kills  Code1  Code2  Status\n\n";

// The sections drawn one by one after the header, in drawing order.
constexpr int kUpperSections[] = {0, 1, 2};
constexpr int kRosterSections[] = {3, 4, 5, 6, 7, 8};

}  // namespace

void drawField(const RunState& state, Console& con, int game, int section, int row, int colour) {
    // The flag belongs to the game whose header was drawn last, so drawPilotHeader must have run
    // for `game` before this call.
    if (state.slotEmpty != 0) return;
    const PilotField* place = findField(section, row);
    if (place == nullptr) return;
    SlotView slot = state.workImage.slot(game);
    con.textBackground(Colour::kBlue);
    con.textColor(colour);
    con.gotoXY(place->column, place->line + row - place->firstRow);
    switch (place->format) {
        case Format::CampaignName:
            conPrintf(con, "%-18s", campaignLabel(slot.get(Slot::campaign)));
            break;
        case Format::Number5:
            conPrintf(con, "%5d", slot.get(storedAt(*place, row)));
            break;
        case Format::MissionNumber:
            // Missions are stored from 0, so a stored 0 reads as mission 1.
            conPrintf(con, "%5d", slot.get(storedAt(*place, row)) + 1);
            break;
        case Format::AceStatus:
            conPrintf(
                con, "%s",
                aceStatusText(slot.get(Slot::campaign), slot.get(storedAt(*place, row))).c_str());
            break;
        case Format::RankName:
            conPrintf(con, "%4s", rankLabel(slot.get(storedAt(*place, row))));
            break;
        case Format::Number3:
            conPrintf(con, "%3d", slot.get(storedAt(*place, row)));
            break;
        case Format::LostStatus: {
            // Roster row 8 has no status word: the word after row 7's is
            // the first ace status.
            bool lost = row < kLostWords && slot.get(storedAt(*place, row)) != 0;
            conPrintf(con, "%s", lost ? "KIA   " : "Active");
            break;
        }
    }
}

void drawPilotHeader(RunState& state, Console& con, int game) {
    SlotView slot = state.workImage.slot(game);
    con.textBackground(Colour::kBlue);
    con.textColor(Colour::kWhite);
    con.clearWindow();
    conPuts(con, kStaticText.c_str());
    // There is no gotoXY here: the ribbons start where kStaticText leaves the cursor, so its
    // closing newlines fix their row. Ribbons not held leave no gap.
    for (int i = 0; i < kRibbons; ++i)
        if (slot.get(Slot::ribbon(i)) != 0) conPrintf(con, "%4s  ", RibbonNames[i]);
    int campaign = slot.get(Slot::campaign);
    for (int ace = 0; ace < kAces; ++ace) {
        // The same rows as section 2 of kFieldMap, whose status texts start at column 62; that
        // leaves 11 columns for a name.
        con.gotoXY(51, 3 + ace);
        conPrintf(con, "%s", aceName(campaign, ace));
    }
    con.gotoXY(1, 12);
    conPrintf(con, "%s", kRosterHeading);

    con.textBackground(Colour::kBlue);
    con.textColor(Colour::kWhite);
    con.gotoXY(15, 1);
    conPrintf(con, "%5d", game);
    con.gotoXY(26, 1);
    conPrintf(con, "%-16.16s", fieldText(slot.text(Slot::gameName)).c_str());
    con.gotoXY(51, 1);
    // An empty game stops here with its series count and dateline blank, and the flag keeps
    // drawField from showing the slot's other values.
    if (slot.isEmpty()) {
        state.slotEmpty = 1;
        conPrintf(con, "EMPTY BED");
        return;
    }
    state.slotEmpty = 0;
    conPrintf(con, "         ");
    con.gotoXY(15, 6);
    conPrintf(con, "%5d", slot.get(Slot::seriesCount));
    con.gotoXY(12, 7);
    // The fraction is padded with zeros, not blanks: 654 and 5 appear as " 654.005", not as 654.5.
    conPrintf(con, "%4d.%03d", slot.get(Slot::datelineWhole), slot.get(Slot::datelineFraction));
}

void drawRoster(const RunState& state, Console& con, int game) {
    SlotView slot = state.workImage.slot(game);
    for (int row = 0; row < kRosterRows; ++row) {
        // Set again for each row, because the fields of the row before left their own colour
        // behind.
        con.textBackground(Colour::kBlue);
        con.textColor(Colour::kWhite);
        con.gotoXY(1, 13 + row);
        // The names go before the fields: the five leading blanks cover columns 1 to 5, where the
        // rank is drawn, and would wipe it if written later.
        conPrintf(con, "     %-13s %-13s",
                  fieldText(slot.text(Pilot::of(row, Pilot::namePart1))).c_str(),
                  fieldText(slot.text(Pilot::of(row, Pilot::namePart2))).c_str());
        for (int section : kRosterSections)
            drawField(state, con, game, section, row, kNormalFieldColour);
    }
}

void drawPilotDisplay(RunState& state, Console& con, int game, int section, int row) {
    drawPilotHeader(state, con, game);
    // Sections 0 to 2 are their own groups, so a section number can index SectionRowCounts
    // directly here.
    for (int upper : kUpperSections)
        for (int r = 0; r < SectionRowCounts[upper]; ++r)
            drawField(state, con, game, upper, r, kNormalFieldColour);
    drawRoster(state, con, game);
    // This field has already been drawn in the normal colour above, so the highlight must come
    // last to stay visible.
    drawField(state, con, game, section, row, kCursorFieldColour);
}
