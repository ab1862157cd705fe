#include "terminal/curses_session.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/user_charset.h"
#include "terminal/key_input.h"

namespace {

// Ctrl-S and Ctrl-Q are keys like any other (DOS gave codes 0x13 and 0x11,
// which no screen uses), so the terminal driver must not take them for flow
// control: Ctrl-S would freeze the display until Ctrl-Q, and the editor
// would look hung. curses keeps this as the program's mode (also across a
// suspend) and gives the shell its own settings back at the end.
void keysWithoutFlowControl() {
    termios modes{};
    if (::tcgetattr(STDOUT_FILENO, &modes) != 0) return;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON);
    if (::tcsetattr(STDOUT_FILENO, TCSANOW, &modes) == 0) def_prog_mode();
}

}  // namespace

CursesSession::~CursesSession() {
    if (active_) endwin();
}

bool CursesSession::start(int escapeDelayMs) {
    // The glyphs go out in the user's character set (UTF-8 as a rule).
    utf8_ = takeUserCharset();
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        failed_ = true;
        return false;
    }
    capabilities_ = Capabilities::fromLoadedEntry();
    cbreak();  // keeps ISIG: Ctrl-C raises SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keysWithoutFlowControl();
    KeyInput::setUp(escapeDelayMs, capabilities_);
    if (has_colors()) {
        start_color();
        // Pair 0 is then the terminal's own colours, which curses goes back
        // to after every update with a plain reset; without it, it also sets
        // white on black explicitly each time, 16 bytes a key. The editor
        // draws every cell in a pair of its own, so nothing shows pair 0.
        use_default_colors();
        colours_ = COLORS;
    }
    active_ = true;
    return true;
}

void CursesSession::handOverScreen() {
    // Nothing of curses' screen is left to refresh, so that wgetch, which
    // refreshes a window that was written to, never paints over the
    // editor's output. One update with nothing to paint sends what curses'
    // start-up still owes (colour resets); the editor clears after it.
    untouchwin(stdscr);
    untouchwin(newscr);
    clearok(curscr, FALSE);
    clearok(newscr, FALSE);
    doupdate();
}

void CursesSession::catchUpAfterResize() {
    refresh();
}

void CursesSession::cursorIsAt(int row, int column) {
    mvcur(row, column, row, column);
}

void CursesSession::leaveFullScreen() {
    if (!active_) return;
    if (capabilities_.string(Capability::smcup) == nullptr) {
        clear();
        refresh();
    }
    endwin();
    active_ = false;
}
