// The pilot display's key help.
#pragma once

#include "platform/console.h"

// Clears the window, lists the pilot display's keys and waits for ESC;
// every other key is ignored.
void showHelp(Console& con);
