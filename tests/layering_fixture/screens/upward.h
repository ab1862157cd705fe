// A screen that reaches up into the driver, and one include that is allowed.
#pragma once
#include "driver/main_sequence.h"
#include "runstate/run_state.h"
