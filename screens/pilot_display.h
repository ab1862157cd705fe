// The pilot display: one game in full, with a cursor over its fields.
#pragma once

#include "driver/run_state.h"
#include "platform/console.h"

// Shows `game` (0-7) on the pilot display until ESC and returns the game
// shown last.
int runPilotDisplay(RunState& state, Console& con, int game);
