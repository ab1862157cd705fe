// A screen that reaches up into the driver and down to the process, and
// includes that are allowed.
#pragma once
#include "driver/main_sequence.h"
#include "runstate/run_state.h"
#include <unistd.h>
#include <vector>
