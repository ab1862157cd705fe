// The front end for a real terminal, on its terminfo entry alone: the
// in-memory screen shown at the terminal's top-left corner, keys read as
// DOS key codes, and on the way out the terminal restored with the final
// screen left in view. The parts: the capabilities of the terminal's entry
// (capabilities), the job control (terminal_signals), the terminal's start
// and end (terminal_session), the keys (key_input), the picture
// (terminal_output), the window's title (window_title) and the final
// screen (final_screen); the signals that end a run are platform's
// (EndingSignalCatch).
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "platform/posix/ending_signals.h"
#include "platform/screen_console.h"
#include "terminal/key_input.h"
#include "terminal/terminal_output.h"
#include "terminal/terminal_session.h"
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
    // What the window's title shows, asked each time the editor waits for
    // a key (where the terminal has a title to set).
    void showTitleOf(std::function<TitleText()> title) { title_ = std::move(title); }
    // Leaves full-screen mode and prints the final screen's rows in their
    // colours (where standard output is not the terminal, as text); when
    // the video check failed, adds a line on standard error with what the
    // editor needs, what the terminal has and the ways out.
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
    // Shows the in-memory screen.
    void present() override;
    // The window's size has changed: everything again, at the new size;
    // what fits is shown.
    void resized() override;
    // Ctrl-Z: the attributes reset and full-screen mode left, so that the
    // shell gets its terminal back as it had it; once continued, everything
    // again.
    void suspend() override;
    // The end of full-screen mode, the terminal given back as the shell had it.
    void endFullScreen();

    EndingSignalCatch signals_;
    JobControl jobControl_;
    TerminalSession session_;
    KeyInput keys_{signals_, jobControl_, *this};
    std::function<TitleText()> title_;
    int lines_ = 0;
    int columns_ = 0;
    bool modeRefused_ = false;
    bool repaintAll_ = true;
    bool ended_ = false;
    unsigned long shownGeneration_ = 0;
    std::array<unsigned long, ScreenBuffer::kRows> shownRowGenerations_{};  // as last updated
    unsigned bellsRung_ = 0;
    int shownCursorX_ = 0, shownCursorY_ = 0;
    // Made when the first picture is shown.
    std::unique_ptr<TerminalOutput> output_;
};
