// The terminal's job control: Ctrl-Z (SIGTSTP) and the continue after it
// (SIGCONT). Both wait for the key wait, as the signals that end a run do
// (EndingSignalCatch), so that a suspend never lands in the middle of an
// update. The window's size change (SIGWINCH) is curses' own while curses
// reads the keys: it comes as a key of its own in the key wait.
#pragma once

#include <signal.h>

#include <string_view>

class JobControl {
  public:
    // Holds Ctrl-Z and the continue after it back everywhere but in the key
    // wait, which runs under the mask from before: a suspend in the middle
    // of an update would leave half of it behind, and one just before the
    // wait would leave the terminal blank until the next key.
    void hold();
    // While the editor writes the terminal itself: Ctrl-Z first resets the
    // attributes with `reset` (which stays valid until giveBack), so that
    // the shell gets its own colours back, and then stops the way curses'
    // own handler does; a continue is recorded.
    void takeSuspend(std::string_view reset);
    // Whether the editor has been suspended or continued since this was
    // last asked: the terminal shows something else now.
    bool resumed();
    // Curses' handler for Ctrl-Z back, and the default for the continue.
    void giveBack();
};
