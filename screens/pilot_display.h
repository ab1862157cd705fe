// The pilot display's layout: one game in full (its place in the campaign,
// medals, ribbons, promotion, the four aces and the roster of nine pilots),
// and the drawing of a single field, normal or highlighted.
#pragma once

#include <optional>

#include "platform/console.h"
#include "platform/pc_colours.h"
#include "runstate/run_state.h"
#include "savedata/save_image.h"

inline constexpr int kNormalFieldColour = Colour::kYellow;
inline constexpr int kCursorFieldColour = Colour::kLightGreen;
inline constexpr int kSections = 9;

// The field group of a section: sections 0-2 are their own groups, the six
// roster columns 3-8 share group 3 (their rows are the pilots).
inline constexpr int groupOf(int section) {
    return section < 3 ? section : 3;
}

// Where the value of field (section, row) is stored in its slot; nothing for
// a pair outside the field map and for roster row 8's status, which has no word.
std::optional<NumberField> fieldStorage(int section, int row);

// Draws the whole display of `game`, then the field (section, row) highlighted.
void drawPilotDisplay(RunState& state, Console& con, int game, int section, int row);
// Clears the window and draws the static text, ribbon and ace labels, roster
// heading and read-only values; sets state.slotEmpty for `game`.
void drawPilotHeader(RunState& state, Console& con, int game);
// Draws the nine roster rows: the names, then the six value columns.
void drawRoster(const RunState& state, Console& con, int game);
// Draws one field of the field map on blue in `colour` (14 normal, 10 under
// the cursor); draws nothing while state.slotEmpty is set.
void drawField(const RunState& state, Console& con, int game, int section, int row, int colour);
