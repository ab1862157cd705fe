// The read-only view of a game's last mission: its place in the campaign,
// ship, kill points, ejections and the navigation table.
#pragma once

#include "platform/console.h"
#include "runstate/run_state.h"

// Shows `game` (0-7) and waits for a key. Returns 0 to leave (at once, with
// nothing drawn, while state.slotEmpty is set), -1 for the previous game and
// +1 for the next; never a step that would leave 0-7. Sets no colours: the
// view is drawn in those the pilot display set last.
int showLastMission(const RunState& state, Console& con, int game);
