// The signals that end a run, while the terminal is the editor's: recorded
// when they come, and let through only while the editor waits for a key, so
// that the terminal is always given back before the run ends.
#pragma once

#include <signal.h>

class TerminalSignals {
  public:
    // Takes over every signal that ends a run, except those the caller chose
    // to ignore, and from here holds them back everywhere but in the wait
    // for a key; Ctrl-Z and the continue after it wait for that too.
    void take();
    // The signal that has come, 0 while none has.
    int caught() const;
    // An ending signal that came while held back and is waiting still (one
    // that came after the last key), 0 when there is none.
    int heldBack() const;
    // The signal mask to wait for a key under: the ending signals let through.
    const sigset_t* waitMask() const { return &waitMask_; }

  private:
    sigset_t taken_{};
    sigset_t waitMask_{};
};
