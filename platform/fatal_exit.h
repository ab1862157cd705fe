// How a run ends early, whatever ends it.
#pragma once

// The exit status of a run that a signal ended: 128 plus its number, as a
// shell reports a program killed by it.
constexpr int signalExitStatus(int number) {
    return 128 + number;
}

// The one way to end a run before its regular end: thrown from wherever the
// run stands, through the screens, which catch nothing, to the program
// entry, which alone catches it, gives the terminal back, shows the final
// screen and exits with `status`. fatalError throws it once its report is
// on the screen; the terminal front end throws it when a signal that ends
// a run has arrived or the terminal has gone away (as SIGHUP).
// Such a signal writes no file, except that one arriving during a save is
// held until both files are in place, and then ends the run.
struct FatalExit {
    int status = 1;
    int signal = 0;  // the signal that ended the run; 0 for a fatal error

    // The end by a signal, with the status a shell reports for it.
    static FatalExit bySignal(int number) { return {signalExitStatus(number), number}; }
};
