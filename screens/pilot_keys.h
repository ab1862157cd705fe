// The pilot display's key loop: a cursor over the fields, paging between
// the games, edits, the help screen, the last-mission view and F6.
#pragma once

#include "platform/console.h"
#include "runstate/run_state.h"

// Shows `game` (0-7) on the pilot display until ESC and returns the game
// shown last. Edits change workImage in place and set state.fieldsChanged;
// F6 sets state.seriesChanged.
int runPilotDisplay(RunState& state, Console& con, int game);
