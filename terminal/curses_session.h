// curses on the program's terminal: started when the editor first needs the
// terminal, in the modes the editor reads its keys in, and ended with the
// terminal given back as the shell had it.
#pragma once

#include "terminal/capabilities.h"

class CursesSession {
  public:
    CursesSession() = default;
    ~CursesSession();
    CursesSession(const CursesSession&) = delete;
    CursesSession& operator=(const CursesSession&) = delete;

    // Starts curses on standard input and output, with the keys read after
    // an ESC waited for `escapeDelayMs`; false when the terminal type is
    // unknown. Takes the user's character set first.
    bool start(int escapeDelayMs);
    bool active() const { return active_; }
    bool failed() const { return failed_; }
    bool utf8() const { return utf8_; }  // the user's character set is UTF-8
    int colours() const { return colours_; }
    // The capabilities of the terminal's entry, read once curses has loaded
    // it; none before, or where the terminal type is unknown.
    const Capabilities& capabilities() const { return capabilities_; }
    // From here the editor writes the terminal itself: curses' own screen is
    // left alone, so that curses never paints over that.
    void handOverScreen();
    // After curses has taken a new terminal size: lets curses bring its own
    // idea of the terminal up to date now, so that it has nothing left to
    // refresh later.
    void catchUpAfterResize();
    // Tells curses where the editor has left the cursor, so that what curses
    // writes from here on (the end) starts from the truth.
    void cursorIsAt(int row, int column);
    // Leaves full-screen mode. Without an alternate screen the full-screen
    // picture would stay where it is and the final screen show twice below
    // it, so it is blanked first.
    void leaveFullScreen();

  private:
    bool active_ = false;
    bool failed_ = false;
    bool utf8_ = true;
    int colours_ = 0;
    Capabilities capabilities_;
};
