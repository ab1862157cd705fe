// The terminal's job control: Ctrl-Z (SIGTSTP), the continue after a stop
// (SIGCONT) and the window's size change (SIGWINCH). Each waits for the key
// wait, as the signals that end a run do (EndingSignalCatch), so that none
// lands in the middle of an update; their handlers only record that they
// came, and the key wait does what they ask for.
#pragma once

#include <signal.h>

class JobControl {
  public:
    // Holds the three back everywhere but in the key wait, which runs under
    // the mask from before: a suspend in the middle of an update would
    // leave half of it behind, and one just before the wait would leave the
    // terminal blank until the next key.
    void hold();
    // From here on each is recorded when it comes; Ctrl-Z only where the
    // caller has not chosen to ignore it (no job control wanted).
    void take();
    // Whether Ctrl-Z has come since this was last asked.
    bool suspendAsked();
    // Whether the program has been continued after a stop it did not make
    // itself (SIGSTOP and SIGCONT from outside) since this was last asked:
    // the terminal may show something else now.
    bool continued();
    // Whether the window's size has changed since this was last asked.
    bool resized();
    // Stops the program as Ctrl-Z's default would, and returns once it has
    // been continued (at once where nothing can continue it: a program
    // whose process group has no shell to do so is not stopped).
    void stop();
    // The default handlers back, for the end of the run.
    void giveBack();
};
