// The program's terminal, from the editor's first need of it to the end of
// the run: its terminfo entry loaded, its modes set for reading single keys
// and given back as the shell had them, and full-screen mode entered and
// left with the entry's own strings.
#pragma once

#include <termios.h>

#include <string>

#include "terminal/capabilities.h"
#include "terminal/window_title.h"

class TerminalSession {
  public:
    TerminalSession() = default;
    // Gives the terminal back, where it is still taken.
    ~TerminalSession();
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Loads the entry of the terminal type (TERM) for the terminal the
    // picture goes to: standard output, or where that is no terminal, the
    // program's terminal (/dev/tty). Takes the user's character set first.
    // False, and failed() from then on, where there is no such terminal, its
    // type is unknown, or its entry cannot place the cursor.
    bool start();
    bool active() const { return active_; }
    bool failed() const { return failed_; }
    // Why start() failed, as the line on standard error says it.
    const std::string& whyNot() const { return whyNot_; }
    bool utf8() const { return utf8_; }  // the user's character set is UTF-8
    int colours() const { return colours_; }
    // The descriptor the picture goes to.
    int output() const { return fd_; }
    // Whether that is standard output; otherwise standard output is free
    // for the final screen as text.
    bool drawsOnStandardOutput() const { return fd_ == kStandardOutput; }
    const Capabilities& capabilities() const { return entry_; }
    // The terminal's size now: what it said when asked last.
    int lines() const { return lines_; }
    int columns() const { return columns_; }
    // Asks the terminal its size again, after it has changed.
    void takeNewSize();

    // Sets the modes the editor reads its keys in, keeping the shell's to
    // give back: no echo, no line editing, a carriage return left as it is,
    // no flow control (Ctrl-S and Ctrl-Q are keys like any other: DOS gave
    // them codes, and Ctrl-S would freeze the display until Ctrl-Q), and
    // Ctrl-C and Ctrl-\ still signals. Output is not translated, so that a
    // line feed only moves down.
    void takeModes();
    // The shell's modes back.
    void giveModesBack();
    // Full-screen mode, as the entry enters it: the alternate screen, the
    // whole screen to scroll, no insert mode, the last column wrapping as the
    // entry says, the keypad sending its own keys, the terminal's own
    // colours; and the window's title.
    void enterFullScreen();
    // Leaves full-screen mode with the cursor at the start of the bottom
    // row; `blank`: without an alternate screen the picture is blanked first
    // (at the end, where the final screen would otherwise show twice).
    void leaveFullScreen(bool blank);
    // The end of the run's use of the terminal: full-screen mode left (the
    // picture blanked where it would stay) and the shell's modes back. The
    // entry stays loaded, for the final screen.
    void end();
    // The title shows `title` from now on (and after every return to
    // full-screen mode); the window's own title comes back with the end of
    // full-screen mode.
    void showTitle(const TitleText& title);
    // Rings the terminal's bell.
    void ringBell();

  private:
    void send(const std::string& text) const;

    static constexpr int kStandardOutput = 1;
    bool active_ = false;
    bool failed_ = false;
    bool modesTaken_ = false;
    std::string whyNot_;
    bool utf8_ = true;
    int colours_ = 0;
    int fd_ = -1;
    bool ownsFd_ = false;
    int lines_ = 0, columns_ = 0;
    termios shellModes_{};
    termios programModes_{};
    Capabilities entry_;
    WindowTitle title_;
    TitleText titleText_;
    bool titleShown_ = false;  // ours is shown, and the window's kept
};
