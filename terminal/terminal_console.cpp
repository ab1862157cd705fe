#include "terminal/terminal_console.h"

#include <curses.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "platform/ending_signals.h"
#include "platform/user_charset.h"
#include "platform/write_all.h"
#include "terminal/cell_looks.h"
#include "terminal/escape_reader.h"
#include "terminal/final_screen_glyphs.h"
#include "terminal/key_tables.h"

namespace {

// The one piece of state a signal handler can reach. It only records the
// signal; the key loop, which is the only place the signals are let through,
// turns it into the end of the run.
volatile sig_atomic_t caughtSignal = 0;

extern "C" void recordSignal(int number) {
    caughtSignal = number;
}

// ESC alone must answer at once; a terminal sends the rest of an escape
// sequence well within this.
constexpr int kEscapeDelayMs = 25;

// Curses returns the sequences it is told about as these codes, one for each
// row of kKeySequences; they lie above every code curses gives out itself.
constexpr int kFirstSequenceCode = 0x7000;

// Tells curses each key sequence that the terminal's entry lacks. Where the
// entry has one, its meaning stands.
void defineMissingSequences() {
    int code = kFirstSequenceCode;
    for (const KeySequence& sequence : kKeySequences) {
        std::string bytes(sequence.bytes);
        if (key_defined(bytes.c_str()) == 0) define_key(bytes.c_str(), code);
        ++code;
    }
    // Mouse reports are not asked for; one that comes anyway is read whole
    // and dropped with the other unknown sequences, not half-decoded.
    if (const char* mouse = terminfoString("kmous")) define_key(mouse, 0);
}

std::optional<DosKey> dosKeyForCode(int code) {
    constexpr int kSequences = static_cast<int>(std::size(kKeySequences));
    if (code >= kFirstSequenceCode && code < kFirstSequenceCode + kSequences)
        return kKeySequences[code - kFirstSequenceCode].dos;
    const char* name = keyname(code);
    if (name == nullptr) return std::nullopt;
    return dosKeyForName(name);
}

constexpr int kColumns = ScreenBuffer::kColumns;
constexpr int kRows = ScreenBuffer::kRows;

// Where the user's character set cannot show the box-drawing glyphs (a "C"
// locale, say), the terminal's own line-drawing characters stand in.
const cchar_t* lineDrawingFor(std::uint8_t ch) {
    char code = lineDrawingCode(ch);
    return code != 0 ? NCURSES_WACS(code) : nullptr;
}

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

bool keysFromTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

TerminalConsole::TerminalConsole() {
    // No mode is known to be in force until the probe has set one.
    videoMode_ = 0;
}

void TerminalConsole::takeSignals() {
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    sigset_t ending;
    sigemptyset(&ending);
    for (const EndingSignal& each : endingSignals()) {
        const int number = each.number;
        // A signal the caller chose to ignore (nohup, a background job)
        // stays ignored.
        struct sigaction was {};
        ::sigaction(number, nullptr, &was);
        if (was.sa_handler == SIG_IGN) continue;
        ::sigaction(number, &action, nullptr);
        sigaddset(&ending, number);
    }
    // Held back everywhere but in the wait for a key, so a signal can never
    // slip in between the check and the wait, nor cut a save in half.
    // Ctrl-Z and the continue after it, whose handlers curses and the output
    // layer install, wait for the key wait too: a suspend in the middle of
    // an update would leave half of it behind, and one just before the wait
    // would leave the terminal blank until the next key.
    sigset_t held = ending;
    sigaddset(&held, SIGTSTP);
    sigaddset(&held, SIGCONT);
    ::sigprocmask(SIG_BLOCK, &held, &waitMask_);
    for (const EndingSignal& each : endingSignals()) sigdelset(&waitMask_, each.number);
}

TerminalConsole::~TerminalConsole() {
    if (output_) output_->leave();
    if (active_) endwin();
}

bool TerminalConsole::start() {
    if (active_) return true;
    if (startFailed_) return false;
    // Before this the terminal is as the shell left it, and a signal ends
    // the program the usual way; from here the terminal must be given back.
    // Taken before curses starts, which would otherwise install its own.
    takeSignals();
    // The glyphs go out in the user's character set (UTF-8 as a rule).
    utf8_ = takeUserCharset();
    if (newterm(nullptr, stdout, stdin) == nullptr) {
        startFailed_ = true;
        return false;
    }
    set_escdelay(kEscapeDelayMs);
    cbreak();  // keeps ISIG: Ctrl-C raises SIGINT
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keysWithoutFlowControl();
    keypad(stdscr, TRUE);
    defineMissingSequences();
    // Keys are read without waiting; the wait itself is ppoll's, so that the
    // ending signals can be let through exactly there.
    nodelay(stdscr, TRUE);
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
    if (!active_) return false;
    bool fits = LINES >= kRows && COLS >= kColumns;
    if (mode == 3) return fits && colours_ >= 8;
    if (mode == 7) return fits && colours_ < 8;
    return false;
}

short TerminalConsole::pairFor(int foreground, int background) {
    short& pair = pairs_[static_cast<std::size_t>(foreground + 16 * background)];
    if (pair == 0 && nextPair_ < COLOR_PAIRS) {
        pair = nextPair_++;
        init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
    }
    return pair;
}

void TerminalConsole::shownRow(const std::uint8_t* bytes, int columns, Cell* line) const {
    int left = -1;  // the last character left of here
    for (int column = 0; column <= columns; ++column) {
        bool end = column == columns;
        if (!end) line[column] = Cell{bytes[2 * column], bytes[2 * column + 1]};
        if (colours_ < 8 || (!end && !isBlankChar(line[column].ch))) {
            if (colours_ >= 8 && !end) {
                // Up to three blanks between two characters of one colour are
                // a gap inside one text and take its colour; wider gaps, which
                // part fields and labels, are white.
                bool inside =
                    left >= column - 4 && left >= 0 && line[left].attr == line[column].attr;
                std::uint8_t text = inside ? (line[left].attr & 0x0F) : 0x0F;
                for (int blank = left + 1; blank < column; ++blank)
                    line[blank] =
                        Cell{' ', static_cast<std::uint8_t>((line[blank].attr & 0x70) | text)};
            }
            left = column;
        }
    }
    if (colours_ >= 8)
        for (int blank = left + 1; blank < columns; ++blank)
            line[blank] = Cell{' ', static_cast<std::uint8_t>((line[blank].attr & 0x70) | 0x0F)};
}

void TerminalConsole::paintRun(int row, int firstColumn, int lastColumn) {
    cchar_t run[kColumns];
    int lookOf = -1;  // the attribute whose curses form is in attrs and pair
    attr_t attrs = A_NORMAL;
    short pair = 0;
    for (int column = firstColumn; column <= lastColumn; ++column) {
        Cell cell = shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
        if (cell.attr != lookOf) {
            CellLook look = cellLook(cell.attr, colours_);
            attrs = A_NORMAL;
            if (look.bold) attrs |= A_BOLD;
            if (look.underline) attrs |= A_UNDERLINE;
            if (look.reverse) attrs |= A_REVERSE;
            if (look.blink) attrs |= A_BLINK;
            pair = look.colour ? pairFor(look.foreground, look.background) : 0;
            lookOf = cell.attr;
        }
        wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(cell.ch)), L'\0'};
        attr_t cellAttrs = attrs;
        if (const cchar_t* line = utf8_ ? nullptr : lineDrawingFor(cell.ch)) {
            attr_t lineAttrs;
            short unusedPair;
            getcchar(line, glyph, &lineAttrs, &unusedPair, nullptr);
            cellAttrs |= lineAttrs;  // carries A_ALTCHARSET
        }
        setcchar(&run[column - firstColumn], glyph, cellAttrs, pair, nullptr);
    }
    // Placed as they are, without moving the cursor: so also the terminal's
    // last cell, past which a cursor could not go.
    mvadd_wchnstr(row - 1, firstColumn - 1, run, lastColumn - firstColumn + 1);
}

void TerminalConsole::present() {
    if (!outputTried_) {
        outputTried_ = true;
        output_ = TerminalOutput::create(colours_, utf8_);
    }
    int rows = std::min(kRows, LINES);
    int columns = std::min(kColumns, COLS);
    int cursorX = screen_.windowLeft() + screen_.cursorX() - 1;
    int cursorY = screen_.windowTop() + screen_.cursorY() - 1;
    if (output_ && output_->resumed()) repaintAll_ = true;
    bool changed = repaintAll_ || screen_.generation() != shownGeneration_ ||
                   cursorX != shownCursorX_ || cursorY != shownCursorY_;
    if (changed) {
        if (!output_) {
            paintThroughCurses(rows, columns);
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
    if (changed && !output_) refresh();
}

void TerminalConsole::screenResized() {
    if (output_)
        output_->resized();
    else
        clearok(stdscr, TRUE);
    repaintAll_ = true;
}

void TerminalConsole::paintThroughCurses(int rows, int columns) {
    const std::uint8_t* bytes = screen_.bytes();
    const std::size_t rowBytes = static_cast<std::size_t>(columns) * 2;
    for (int row = 1; row <= rows; ++row) {
        std::size_t at = static_cast<std::size_t>(row - 1) * kColumns * 2;
        if (!repaintAll_ && std::memcmp(bytes + at, shownBytes_.data() + at, rowBytes) == 0)
            continue;
        std::memcpy(shownBytes_.data() + at, bytes + at, rowBytes);
        Cell line[kColumns];
        shownRow(bytes + at, columns, line);
        int first = 0, last = 0;
        for (int column = 1; column <= columns; ++column) {
            Cell& was = shown_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
            if (!repaintAll_ && line[column - 1] == was) continue;
            was = line[column - 1];
            if (first == 0) first = column;
            last = column;
        }
        // Cells between two changed ones go along unchanged: curses
        // sends only what differs from what the terminal shows.
        if (first != 0) paintRun(row, first, last);
    }
}

TerminalInput TerminalConsole::nextInput(Wait wait) {
    const bool withinEscapeDelay = wait != Wait::forever;
    // The bytes are put together into characters here, one at a time, and
    // not by curses, which on a byte that begins no character of the user's
    // set would swallow every key after it.
    std::mbstate_t state{};
    int bytesRead = 0;  // of the character under way
    auto notACharacter = [&bytesRead]() {
        return TerminalInput{TerminalInput::Kind::character, kNotACharacter, {}, bytesRead};
    };
    for (;;) {
        if (caughtSignal != 0) throw FatalExit::bySignal(caughtSignal);
        if (!withinEscapeDelay && bytesRead == 0) present();
        int code = wgetch(stdscr);
        if (code == KEY_RESIZE) {
            screenResized();
            continue;
        }
        if (code >= KEY_MIN) {
            // A key cuts a character short; the key comes next.
            if (bytesRead > 0) {
                ungetch(code);
                return notACharacter();
            }
            return {TerminalInput::Kind::key, 0, dosKeyForCode(code)};
        }
        if (code != ERR) {
            char byte = static_cast<char>(code);
            wchar_t wide = 0;
            std::size_t used = std::mbrtowc(&wide, &byte, 1, &state);
            if (used == static_cast<std::size_t>(-2)) {
                ++bytesRead;
                continue;
            }
            if (used == static_cast<std::size_t>(-1)) {
                // A byte that cut a character short starts the next one.
                if (bytesRead > 0) {
                    ungetch(code);
                    return notACharacter();
                }
                bytesRead = 1;
                return notACharacter();
            }
            return {TerminalInput::Kind::character, static_cast<char32_t>(wide), {}, bytesRead + 1};
        }
        // A terminal that has gone away ends the run as its hang-up signal
        // would, once the keys it left are read.
        if (hungUp_) throw FatalExit::bySignal(SIGHUP);
        pollfd input{STDIN_FILENO, POLLIN, 0};
        timespec delay{0, wait == Wait::none && bytesRead == 0 ? 0 : kEscapeDelayMs * 1000000L};
        bool bounded = withinEscapeDelay || bytesRead > 0;
        int ready = ::ppoll(&input, 1, bounded ? &delay : nullptr, &waitMask_);
        if (ready == 0) return bytesRead > 0 ? notACharacter() : TerminalInput{};
        if (ready < 0 && errno != EINTR) hungUp_ = true;
        if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUp_ = true;
    }
}

int TerminalConsole::readKey() {
    if (scanPending_ >= 0) {
        int scan = scanPending_;
        scanPending_ = -1;
        return scan;
    }
    if (!start()) return kNoMoreKeys;
    for (;;) {
        TerminalInput in;
        if (unread_) {
            in = *unread_;
            unread_.reset();
        } else {
            in = nextInput(Wait::forever);
        }
        std::optional<DosKey> key = in.key;
        if (in.kind == TerminalInput::Kind::character && in.ch == 0x1B) {
            // Curses has waited the escape delay for the byte after the ESC
            // already; the bytes after that get the delay each.
            Wait wait = Wait::none;
            AfterEscape after = readAfterEscape([this, &wait] {
                TerminalInput next = nextInput(wait);
                wait = Wait::escapeDelay;
                return next;
            });
            key = after.key;
            unread_ = after.unread;
        } else if (in.kind == TerminalInput::Kind::character) {
            key = dosKeyForCharacter(in.ch);
        }
        if (!key) continue;
        if (!key->extended) return key->code;
        scanPending_ = key->code;
        return 0;
    }
}

std::string TerminalConsole::finalScreenText(int colours, bool terminfoLoaded) const {
    FinalScreenGlyphs glyphs(terminfoLoaded);
    // Straight from the raw cells, scanning each row once from its end: it
    // runs on every exit, and cell by cell it cost a tenth of the start-up.
    const std::uint8_t* bytes = screen_.bytes();
    auto lastColumnOf = [bytes](int row) {
        const std::uint8_t* line = bytes + static_cast<std::size_t>(row - 1) * kColumns * 2;
        int column = kColumns;
        while (column > 0 && isBlankChar(line[2 * (column - 1)])) --column;
        return column;
    };
    int lastRow = kRows;
    while (lastRow > 0 && lastColumnOf(lastRow) == 0) --lastRow;
    std::string out;
    out.reserve(static_cast<std::size_t>(lastRow) * (kColumns + 16));
    const std::string reset = colours > 0 ? finalScreenReset() : std::string();
    std::array<std::string, 256> looks;
    for (int row = 1; row <= lastRow; ++row) {
        const std::uint8_t* line = bytes + static_cast<std::size_t>(row - 1) * kColumns * 2;
        int lastColumn = lastColumnOf(row);
        int shownAttr = -1;
        for (int column = 1; column <= lastColumn; ++column) {
            std::uint8_t ch = line[2 * (column - 1)], attr = line[2 * (column - 1) + 1];
            if (colours > 0 && attr != shownAttr) {
                glyphs.endLineDrawing(out);
                // Each look is made from the terminal's strings once.
                std::string& look = looks[attr];
                if (look.empty()) look = finalScreenLook(cellLook(attr, colours));
                out += look;
                shownAttr = attr;
            }
            glyphs.append(out, ch);
        }
        glyphs.endLineDrawing(out);
        if (shownAttr >= 0) out += reset;
        out += '\n';
    }
    return out;
}

void TerminalConsole::showFinalScreen() {
    // Colours only where the editor has seen that the terminal has them.
    int colours = active_ && colours_ >= 8 && ::isatty(STDOUT_FILENO) ? colours_ : 0;
    // The terminal's entry stays loaded after the end of full-screen mode.
    const bool started = active_;
    if (output_) {
        output_->leave();
        output_.reset();
    }
    if (active_) {
        // Without an alternate screen the full-screen picture stays where it
        // is; blank it, or the final screen would show twice.
        if (terminfoString("smcup") == nullptr) {
            clear();
            refresh();
        }
        endwin();
        active_ = false;
    }
    std::fflush(stdout);
    writeAll(STDOUT_FILENO, finalScreenText(colours, started));
    if (modeRefused_) {
        // One line that fits the narrowest terminal this can be about.
        std::string has = startFailed_
                              ? "this terminal type is unknown"
                              : "this terminal is " + std::to_string(columns_) + "x" +
                                    std::to_string(lines_) + " with " +
                                    (colours_ >= 8 ? std::to_string(colours_) : std::string("no")) +
                                    " colours";
        writeAll(STDERR_FILENO, "quelm: needs 80x25 and colours; " + has + "\n");
    }
}
