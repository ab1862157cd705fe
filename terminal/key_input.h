// The keys from the terminal, as DOS key codes: curses decodes the key
// sequences it knows, the bytes in between are put together into characters
// here, and what an ESC starts is judged by the escape reader.
#pragma once

#include <optional>

#include "platform/posix/ending_signals.h"
#include "terminal/capabilities.h"
#include "terminal/escape_reader.h"

class KeyInput {
  public:
    // What the wait for a key needs of the display.
    class Display {
      public:
        // Shows what changed, just before the wait.
        virtual void present() = 0;
        // After curses has taken a new terminal size.
        virtual void resized() = 0;

      protected:
        ~Display() = default;
    };

    // Takes the escape delay from the ESCDELAY environment variable, where
    // it holds a count of milliseconds.
    // The wait for a key lets the signals of `signals` through.
    KeyInput(const EndingSignalCatch& signals, Display& display);

    // The wait for the bytes after an ESC, in milliseconds.
    int escapeDelayMs() const { return escapeDelayMs_; }
    // How curses reads the keys, once it has started: the escape delay, the
    // keypad's sequences decoded, the sequences the terminal's entry lacks,
    // no wait of its own.
    static void setUp(int escapeDelayMs, const Capabilities& entry);

    // Whether the scan code of an extended key is still owed.
    bool scanCodeOwed() const { return scanPending_ >= 0; }
    // Shows what changed since the last key, then waits for the next key
    // without polling. Every key press comes as one DOS key (a code, or 0
    // and then a scan code); bytes that stand for no DOS key are dropped.
    // Throws FatalExit when a signal or the terminal's end ends the run.
    int readKey();
    // Whether the terminal has gone away (hung up, or failing), as seen by
    // the key wait or now.
    bool terminalLost();

  private:
    // The next thing the terminal sends: waited for without end, or, within
    // an escape sequence, for no longer than the escape delay or not at all.
    enum class Wait { forever, escapeDelay, none };
    TerminalInput nextInput(Wait wait);

    const EndingSignalCatch& signals_;
    Display& display_;
    int escapeDelayMs_;
    int scanPending_ = -1;                 // the scan code still owed for an extended key
    std::optional<TerminalInput> unread_;  // read after an ESC, the start of the next key
    bool hungUp_ = false;                  // the terminal has gone away
};
