// The keys from the terminal, as DOS key codes: the bytes are read here,
// the key sequences the terminal sends are matched as they come (the keys
// of its entry and every form of the fixed table), the bytes in between
// are put together into characters of the user's character set, and what
// an ESC starts is judged by the escape reader.
#pragma once

#include <optional>
#include <string>

#include "platform/posix/ending_signals.h"
#include "terminal/escape_reader.h"
#include "terminal/key_matcher.h"
#include "terminal/terminal_signals.h"

class KeyInput {
  public:
    // What the wait for a key needs of the display.
    class Display {
      public:
        // Shows what changed, just before the wait.
        virtual void present() = 0;
        // The window's size has changed.
        virtual void resized() = 0;
        // Ctrl-Z: the terminal given back, the program stopped, and once it
        // is continued, the terminal taken again.
        virtual void suspend() = 0;

      protected:
        ~Display() = default;
    };

    // Takes the escape delay from the ESCDELAY environment variable, where
    // it holds a count of milliseconds. The wait for a key lets the signals
    // of `signals` and `jobs` through.
    KeyInput(const EndingSignalCatch& signals, JobControl& jobs, Display& display);

    // The wait for the bytes after an ESC, in milliseconds.
    int escapeDelayMs() const { return escapeDelayMs_; }
    // The keys of the terminal's entry, beside the fixed table.
    void takeKeys(KeyMatcher keys) { keys_ = std::move(keys); }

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
    // Waits up to `milliseconds` (-1: without end) for more bytes, letting
    // the signals through; false when none came (time up, or a signal).
    bool readMore(int milliseconds);
    // The key sequence the bytes not read yet start with, waiting for the
    // rest of one within the escape delay.
    KeyMatcher::Match matchSequence();
    std::string_view pending() const { return std::string_view(bytes_).substr(next_); }
    // Puts the 7-bit form of an 8-bit introducer back in front of the bytes
    // not read yet.
    void unreadSevenBitForm(char sevenBit);

    const EndingSignalCatch& signals_;
    JobControl& jobs_;
    Display& display_;
    KeyMatcher keys_;
    int escapeDelayMs_;
    std::string bytes_;  // read from the terminal; bytes_[next_] on not handled yet
    std::size_t next_ = 0;
    bool eightBitEscape_ = false;          // the ESC at next_ stands for an 8-bit introducer
    int scanPending_ = -1;                 // the scan code still owed for an extended key
    std::optional<TerminalInput> unread_;  // read after an ESC, the start of the next key
    bool hungUp_ = false;                  // the terminal has gone away
};
