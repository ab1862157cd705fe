// The front end for a real terminal, on ncursesw: the in-memory screen shown
// at the terminal's top-left corner, keys read as DOS key codes, and on the
// way out the terminal restored with the final screen left in view. The
// parts: the capabilities of the terminal's entry (capabilities), the job
// control (terminal_signals), curses' start and end (curses_session), the
// keys (key_input), the picture (terminal_output, or curses_painter where
// the terminal's entry does not allow it) and the final screen
// (final_screen); the signals that end a run are platform's
// (EndingSignalCatch).
#pragma once

#include <memory>

#include "platform/posix/ending_signals.h"
#include "platform/screen_console.h"
#include "terminal/curses_painter.h"
#include "terminal/curses_session.h"
#include "terminal/key_input.h"
#include "terminal/terminal_output.h"
#include "terminal/terminal_signals.h"

// Whether the keys come from a terminal (standard input is one), so that the
// terminal front end is the one to run; otherwise the run is headless.
bool keysFromTerminal();

class TerminalConsole : public ScreenConsole, private KeyInput::Display {
  public:
    // The terminal is left alone until the editor first needs it (the video
    // probe or a key); from then on the signals that end a run are taken
    // over, held back until the next key is awaited.
    TerminalConsole();
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    // The next key, as KeyInput::readKey gives it; kNoMoreKeys when the
    // terminal cannot be started.
    int readKey() override;
    // The video probe: the terminal's size and colours decide which mode takes.
    void setVideoMode(int mode) override;
    // Leaves full-screen mode and prints the final screen's rows in their
    // colours; when the video check failed, adds a line on standard error
    // with what the editor needs and what the terminal has.
    void showFinalScreen();
    // After the run's regular end, before the final screen: the signal that
    // ends it all the same, now that the files are in place. One that came
    // after the last key (during the save) and was held back, or SIGHUP when
    // the terminal has gone away meanwhile; 0 when neither happened.
    int signalAfterRun();

  protected:
    bool supportsMode(int mode) const override;

  private:
    bool start();
    // Shows the in-memory screen: through the output layer where the
    // terminal's entry allows it, otherwise through curses.
    void present() override;
    // After curses has taken a new terminal size: everything again, at the
    // new size; what fits is shown.
    void resized() override;
    // The output layer's end: the terminal and curses left knowing where the
    // cursor is, Ctrl-Z curses' again.
    void leaveOutput();

    EndingSignalCatch signals_;
    JobControl jobControl_;
    CursesSession session_;
    KeyInput keys_{signals_, *this};
    int lines_ = 0;
    int columns_ = 0;
    bool modeRefused_ = false;
    bool repaintAll_ = true;
    unsigned long shownGeneration_ = 0;
    unsigned bellsRung_ = 0;
    int shownCursorX_ = 0, shownCursorY_ = 0;
    // Writes the screen itself once curses has started, unless the terminal
    // lacks what it needs; then curses draws.
    std::unique_ptr<TerminalOutput> output_;
    std::unique_ptr<CursesPainter> painter_;
    bool outputTried_ = false;
};
