// A run of the editor in process, for the tests, the fuzz target and the
// benchmarks: the main sequence to its end, regular or fatal.
#pragma once

#include <string>
#include <vector>

#include "console/console_io.h"
#include "driver/main_sequence.h"

namespace fixture {

struct RunEnd {
    int status;  // the exit status the program entry would give
    bool fatal;  // the run ended through fatalError
};

inline RunEnd runToEnd(RunState& state, Console& con, FileAccess& files,
                       const std::vector<std::string>& words) {
    try {
        return {runMainSequence(state, con, files, words), false};
    } catch (const FatalExit& fatal) {
        return {fatal.status, true};
    }
}

}  // namespace fixture
