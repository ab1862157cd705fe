// The front end for a real terminal, on ncursesw: the in-memory screen shown
// at the terminal's top-left corner, keys read as DOS key codes, and on the
// way out the terminal restored with the final screen left in view.
#pragma once

#include <signal.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/fatal_exit.h"
#include "platform/screen_console.h"
#include "terminal/escape_reader.h"
#include "terminal/terminal_output.h"

// Whether the keys come from a terminal (standard input is one), so that the
// terminal front end is the one to run; otherwise the run is headless.
bool keysFromTerminal();

class TerminalConsole : public ScreenConsole {
  public:
    // The terminal is left alone until the editor first needs it (the video
    // probe or a key); from then on SIGINT, SIGTERM and SIGHUP are taken
    // over (SIGQUIT too), held back until the next key is awaited.
    TerminalConsole();
    ~TerminalConsole() override;
    TerminalConsole(const TerminalConsole&) = delete;
    TerminalConsole& operator=(const TerminalConsole&) = delete;

    // Shows what changed since the last key, then waits for the next key
    // without polling. Every key press comes as one DOS key (a code, or 0 and
    // then a scan code); bytes that stand for no DOS key are dropped. Throws
    // FatalExit when a signal or the terminal's end ends the run.
    int readKey() override;
    // The video probe: the terminal's size and colours decide which mode takes.
    void setVideoMode(int mode) override;
    // Leaves full-screen mode and prints the final screen's rows in their
    // colours; when the video check failed, adds a line on standard error
    // with what the editor needs and what the terminal has.
    void showFinalScreen();

  protected:
    bool supportsMode(int mode) const override;

  private:
    bool start();
    void takeSignals();
    // The next thing the terminal sends: waited for without end, or, within
    // an escape sequence, for no longer than the escape delay or not at all.
    enum class Wait { forever, escapeDelay, none };
    TerminalInput nextInput(Wait wait);
    // Shows the in-memory screen: through the output layer where the
    // terminal's entry allows it, otherwise through curses.
    void present();
    // Hands the changed rows of the in-memory screen to curses.
    void paintThroughCurses(int rows, int columns);
    // After curses has taken a new terminal size: everything again, at the
    // new size; what fits is shown.
    void screenResized();
    // One row of the screen (`columns` cells of raw bytes) as it is sent. In
    // colour a blank shows only its background, so its foreground is chosen
    // to need few colour switches: a gap inside one text (up to three blanks
    // between characters of one colour) takes its colour, every other blank
    // is white. A field's padding then stays as it is when the field changes
    // colour, and is not sent again.
    void shownRow(const std::uint8_t* bytes, int columns, Cell* line) const;
    // Hands the cells of one row, first to last column, to curses in one call.
    void paintRun(int row, int firstColumn, int lastColumn);
    short pairFor(int foreground, int background);
    std::string finalScreenText(int colours, bool terminfoLoaded) const;

    bool active_ = false;
    bool startFailed_ = false;
    bool utf8_ = true;  // the user's character set is UTF-8
    bool repaintAll_ = true;
    int colours_ = 0;
    int lines_ = 0;
    int columns_ = 0;
    bool modeRefused_ = false;
    int scanPending_ = -1;                 // the scan code still owed for an extended key
    std::optional<TerminalInput> unread_;  // read after an ESC, the start of the next key
    bool hungUp_ = false;                  // the terminal has gone away
    unsigned long shownGeneration_ = 0;
    unsigned bellsRung_ = 0;
    int shownCursorX_ = 0, shownCursorY_ = 0;
    std::array<Cell, ScreenBuffer::kColumns * ScreenBuffer::kRows> shown_{};
    // The screen's raw bytes as last shown, so that unchanged rows are
    // passed over with one comparison each.
    std::array<std::uint8_t, ScreenBuffer::kColumns * ScreenBuffer::kRows * 2> shownBytes_{};
    // Colour pairs made on first use, by foreground + 16 * background.
    std::array<short, 16 * 8> pairs_{};
    short nextPair_ = 1;
    // Writes the screen itself once curses has started, unless the terminal
    // lacks what it needs; then curses draws.
    std::unique_ptr<TerminalOutput> output_;
    bool outputTried_ = false;
    sigset_t waitMask_;  // the signal mask while waiting for a key
};
