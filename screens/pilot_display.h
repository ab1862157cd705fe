// The pilot display's layout: one game in full (its place in the campaign,
// medals, ribbons, promotion, the four aces and the roster of nine pilots),
// and the drawing of a single field, normal or highlighted.
#pragma once

#include "platform/console.h"
#include "runstate/run_state.h"
#include "screens/pilot_fields.h"

// Draws the whole display of `game`, then the field (section, row) highlighted.
void drawPilotDisplay(RunState& state, Console& con, int game, int section, int row);
// Clears the window and draws the static text, ribbon and ace labels, roster
// heading and read-only values; sets state.slotEmpty for `game`.
void drawPilotHeader(RunState& state, Console& con, int game);
// Draws the nine roster rows: the names, then the six value columns.
void drawRoster(const RunState& state, Console& con, int game);
// Draws one field of kFieldMap on blue in `colour` (kNormalFieldColour, or
// kCursorFieldColour under the cursor); draws nothing while state.slotEmpty is set.
void drawField(const RunState& state, Console& con, int game, int section, int row, int colour);
