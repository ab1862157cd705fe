#include "terminal/terminal_console.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/posix/user_charset.h"
#include "platform/posix/write_all.h"
#include "terminal/final_screen.h"

namespace {

constexpr int kColumns = ScreenBuffer::kColumns;
constexpr int kRows = ScreenBuffer::kRows;
// A terminal of 24 rows, the size most terminal windows open at, shows all
// but the bottom border with the file's name; every question is above it.
constexpr int kFewestRows = kRows - 1;

}  // namespace

bool keysFromTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

TerminalConsole::TerminalConsole() {
    // No mode is known to be in force until the probe has set one.
    videoMode_ = 0;
}

TerminalConsole::~TerminalConsole() {
    endFullScreen();
}

bool TerminalConsole::start() {
    if (session_.active()) return true;
    if (session_.failed() || ended_) return false;
    // Before this the terminal is as the shell left it, and a signal ends
    // the program the usual way; from here the terminal must be given back.
    signals_.take();
    jobControl_.hold();
    if (!session_.start()) return false;
    jobControl_.take();
    keys_.takeKeys(KeyMatcher(session_.capabilities().keys()));
    repaintAll_ = true;
    return true;
}

void TerminalConsole::setVideoMode(int mode) {
    if (start()) {
        lines_ = session_.lines();
        columns_ = session_.columns();
    }
    ScreenConsole::setVideoMode(mode);
    if (mode == 3 && currentVideoMode() != 3) modeRefused_ = true;
}

bool TerminalConsole::supportsMode(int mode) const {
    if (!session_.active()) return false;
    bool fits = session_.lines() >= kFewestRows && session_.columns() >= kColumns;
    if (mode == 3) return fits && session_.colours() >= 8;
    if (mode == 7) return fits && session_.colours() < 8;
    return false;
}

void TerminalConsole::present() {
    const bool created = !output_;
    if (created)
        output_ =
            TerminalOutput::create(session_.output(), session_.colours(), session_.utf8(),
                                   session_.capabilities(), session_.lines(), session_.columns());
    if (title_) session_.showTitle(title_());
    int rows = std::min(kRows, session_.lines());
    int columns = std::min(kColumns, session_.columns());
    int cursorX = screen_.windowLeft() + screen_.cursorX() - 1;
    int cursorY = screen_.windowTop() + screen_.cursorY() - 1;
    if (jobControl_.continued()) repaintAll_ = true;
    bool changed = repaintAll_ || screen_.generation() != shownGeneration_ ||
                   cursorX != shownCursorX_ || cursorY != shownCursorY_;
    if (changed) {
        if (repaintAll_) output_->repaintAll();
        // The start of full-screen mode has just reset the attributes, and
        // the title set since sets none.
        if (created) output_->attributesReset();
        // Only the rows written since the last update are compared with
        // what the terminal shows.
        std::uint32_t changedRows = 0;
        for (int row = 0; row < rows; ++row)
            if (screen_.rowGeneration(row + 1) != shownRowGenerations_[row]) {
                changedRows |= std::uint32_t{1} << row;
                shownRowGenerations_[row] = screen_.rowGeneration(row + 1);
            }
        output_->update(screen_.bytes(), rows, columns, cursorY - 1, cursorX - 1, changedRows);
        shownGeneration_ = screen_.generation();
        shownCursorX_ = cursorX;
        shownCursorY_ = cursorY;
        repaintAll_ = false;
    }
    if (screen_.bells() != bellsRung_) {
        bellsRung_ = screen_.bells();
        session_.ringBell();
    }
}

void TerminalConsole::resized() {
    session_.takeNewSize();
    if (output_) output_->resized(session_.lines(), session_.columns());
    repaintAll_ = true;
}

void TerminalConsole::suspend() {
    if (!session_.active()) return;
    // The shell's own colours first: what the terminal shows after the
    // stop is drawn in them.
    if (output_) output_->resetAttributes();
    session_.leaveFullScreen(false);
    session_.giveModesBack();
    jobControl_.stop();
    // The shell's modes as they are now, for the end: they may have been
    // changed while the editor was stopped.
    session_.takeModes();
    session_.takeNewSize();
    session_.enterFullScreen();
    if (output_) output_->resized(session_.lines(), session_.columns());
    repaintAll_ = true;
}

void TerminalConsole::endFullScreen() {
    ended_ = true;
    if (!session_.active()) return;
    // The output layer's end: the attributes reset, the cursor at the
    // start of the bottom row.
    if (output_) output_->leave();
    session_.end();
    jobControl_.giveBack();
}

int TerminalConsole::readKey() {
    if (keys_.scanCodeOwed()) return keys_.readKey();
    if (!start()) return kNoMoreKeys;
    return keys_.readKey();
}

int TerminalConsole::signalAfterRun() {
    if (!session_.active()) return 0;
    if (int number = signals_.heldBack(); number != 0) return number;
    return keys_.terminalLost() ? SIGHUP : 0;
}

void TerminalConsole::showFinalScreen() {
    const bool started = session_.active();
    // The final screen goes to standard output: on the terminal in its
    // colours where the editor drew there and has seen that it has them;
    // as text where standard output is a file or a pipe.
    const bool onTerminal = started ? session_.drawsOnStandardOutput() : standardOutputIsTerminal();
    const int colours = session_.colours();
    const int shownColours = started && onTerminal && colours >= 8 ? colours : 0;
    // The character set was taken with the terminal; a run that ended before
    // it needed the terminal takes it now.
    const bool utf8 = started || session_.failed() ? session_.utf8() : takeUserCharset();
    // The terminal's entry stays loaded after the end of full-screen mode.
    endFullScreen();
    std::fflush(stdout);
    if (onTerminal)
        writeAll(STDOUT_FILENO, finalScreenText(screen_.bytes(), shownColours, utf8,
                                                session_.capabilities(), session_.columns()));
    else
        writeAll(STDOUT_FILENO, screen_.dumpText());
    // Also under /ASSUME, where no check ran, a terminal that cannot be
    // drawn on at all says why.
    if (modeRefused_ || session_.failed())
        writeAll(STDERR_FILENO, videoRefusedLine(session_.whyNot(), columns_, lines_, colours));
}
