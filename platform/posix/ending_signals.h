// The signals that end a run, named once for the whole program: the terminal
// front end takes them over so that the terminal is given back first, the
// save holds them back until both files are in place, and the closing line
// names the one that came.
#pragma once

#include <signal.h>

#include <chrono>
#include <span>

struct EndingSignal {
    int number;
    const char* name;  // as the closing line names it
};

// Every signal taken over, in the order they are listed.
std::span<const EndingSignal> endingSignals();
// How the closing line names a signal of the list; nullptr for any other.
const char* endingSignalName(int number);

// The signals that end a run, caught for a front end that must give the
// terminal back before the run ends: each is recorded when it comes, and
// held back everywhere but in the wait that lets them through (the wait for
// a key), so that none can slip in between the check and the wait, nor cut
// a save in half.
class EndingSignalCatch {
  public:
    // Takes over every signal of the list but those the caller chose to
    // ignore (nohup, a background job), and holds them back from here on.
    void take();
    // The signal that has come, 0 while none has.
    int caught() const;
    // A signal taken that came while held back and is waiting still (one
    // that came after the last wait), 0 when there is none.
    int heldBack() const;
    // The signal mask to wait under: the mask as it was before take(), with
    // every ending signal let through.
    const sigset_t* waitMask() const { return &waitMask_; }

  private:
    sigset_t taken_{};
    sigset_t waitMask_{};
};

// The signals that end a run, held back for as long as the hold lives (the
// length of a save) so that none can stop the save half-way; and SIGXFSZ,
// so that a file-size limit fails the write (which the save reports)
// instead of killing the program.
class SignalHold {
  public:
    SignalHold();
    ~SignalHold() { release(); }
    SignalHold(const SignalHold&) = delete;
    SignalHold& operator=(const SignalHold&) = delete;

    // Waits up to `span` for a held signal: returns at once with the first
    // one that ends a run (release() returns it as well), or 0 once the span
    // has passed without one.
    int waitFor(std::chrono::nanoseconds span);

    // Takes every held signal that arrived and puts the mask back; returns
    // the first that ends a run, or 0.
    int release();

  private:
    sigset_t held_;
    sigset_t previous_;
    int ending_ = 0;
    bool released_ = false;
};
