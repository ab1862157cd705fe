#include "terminal/terminal_console.h"

#include <curses.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "platform/posix/write_all.h"
#include "terminal/final_screen.h"

namespace {

constexpr int kColumns = ScreenBuffer::kColumns;
constexpr int kRows = ScreenBuffer::kRows;

}  // namespace

bool keysFromTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

TerminalConsole::TerminalConsole() {
    // No mode is known to be in force until the probe has set one.
    videoMode_ = 0;
}

TerminalConsole::~TerminalConsole() {
    if (output_) leaveOutput();
}

bool TerminalConsole::start() {
    if (session_.active()) return true;
    if (session_.failed()) return false;
    // Before this the terminal is as the shell left it, and a signal ends
    // the program the usual way; from here the terminal must be given back.
    // Taken before curses starts, which would otherwise install its own.
    signals_.take();
    jobControl_.hold();
    if (!session_.start(keys_.escapeDelayMs())) return false;
    repaintAll_ = true;
    return true;
}

void TerminalConsole::setVideoMode(int mode) {
    if (start()) {
        lines_ = LINES;
        columns_ = COLS;
    }
    ScreenConsole::setVideoMode(mode);
    if (mode == 3 && currentVideoMode() != 3) modeRefused_ = true;
}

bool TerminalConsole::supportsMode(int mode) const {
    if (!session_.active()) return false;
    bool fits = LINES >= kRows && COLS >= kColumns;
    if (mode == 3) return fits && session_.colours() >= 8;
    if (mode == 7) return fits && session_.colours() < 8;
    return false;
}

void TerminalConsole::present() {
    if (!outputTried_) {
        outputTried_ = true;
        output_ = TerminalOutput::create(session_.colours(), session_.utf8(),
                                         session_.capabilities(), LINES, COLS);
        if (output_) {
            session_.handOverScreen();
            jobControl_.takeSuspend(session_.capabilities().view(Capability::sgr0));
        } else {
            painter_ = std::make_unique<CursesPainter>(session_.colours(), session_.utf8());
        }
    }
    int rows = std::min(kRows, LINES);
    int columns = std::min(kColumns, COLS);
    int cursorX = screen_.windowLeft() + screen_.cursorX() - 1;
    int cursorY = screen_.windowTop() + screen_.cursorY() - 1;
    if (output_ && jobControl_.resumed()) repaintAll_ = true;
    bool changed = repaintAll_ || screen_.generation() != shownGeneration_ ||
                   cursorX != shownCursorX_ || cursorY != shownCursorY_;
    if (changed) {
        if (painter_) {
            painter_->paint(screen_.bytes(), rows, columns, repaintAll_);
            if (cursorX <= columns && cursorY <= rows) move(cursorY - 1, cursorX - 1);
        } else {
            if (repaintAll_) output_->repaintAll();
            output_->update(screen_.bytes(), rows, columns, cursorY - 1, cursorX - 1);
        }
        shownGeneration_ = screen_.generation();
        shownCursorX_ = cursorX;
        shownCursorY_ = cursorY;
        repaintAll_ = false;
    }
    if (screen_.bells() != bellsRung_) {
        bellsRung_ = screen_.bells();
        beep();
    }
    if (changed && painter_) refresh();
}

void TerminalConsole::resized() {
    if (output_) {
        // curses believes the attributes are reset: made so before it
        // writes.
        output_->resetAttributes();
        session_.catchUpAfterResize();
        output_->resized(LINES, COLS);
    } else {
        clearok(stdscr, TRUE);
    }
    repaintAll_ = true;
}

void TerminalConsole::leaveOutput() {
    if (int row = output_->leave(); row >= 0) session_.cursorIsAt(row, 0);
    jobControl_.giveBack();
    output_.reset();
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
    // Colours only where the editor has seen that the terminal has them.
    const int colours = session_.colours();
    const int shownColours =
        session_.active() && colours >= 8 && ::isatty(STDOUT_FILENO) ? colours : 0;
    // The terminal's entry stays loaded after the end of full-screen mode.
    if (output_) leaveOutput();
    session_.leaveFullScreen();
    std::fflush(stdout);
    writeAll(STDOUT_FILENO,
             finalScreenText(screen_.bytes(), shownColours, session_.capabilities()));
    if (modeRefused_)
        writeAll(STDERR_FILENO, videoRefusedLine(!session_.failed(), columns_, lines_, colours));
}
