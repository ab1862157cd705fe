#include "screens/pilot_display.h"

int runPilotDisplay(RunState&, Console&, int game) { return game; }
