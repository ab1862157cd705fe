// A screen that reaches up into the driver, into the file layer's internals,
// into the terminal and down to the process, and includes that are allowed
// (the file layer's interface among them).
#pragma once
#include "driver/main_sequence.h"
#include "files/file_access.h"
#include "files/posix_files.h"
#include "runstate/run_state.h"
#include "terminal/terminal_console.h"
#include <unistd.h>
#include <vector>
