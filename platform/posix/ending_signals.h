// The signals that end a run, named once for the whole program: the terminal
// front end takes them over so that the terminal is given back first, the
// save holds them back until both files are in place, and the closing line
// names the one that came.
#pragma once

#include <span>

struct EndingSignal {
    int number;
    const char* name;  // as the closing line names it
};

// Every signal taken over, in the order they are listed.
std::span<const EndingSignal> endingSignals();
// How the closing line names a signal of the list; nullptr for any other.
const char* endingSignalName(int number);
