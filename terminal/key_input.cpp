#include "terminal/key_input.h"

#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <string>

#include "platform/fatal_exit.h"
#include "terminal/key_tables.h"

namespace {

// Curses returns the sequences it is told about as these codes, one for each
// row of kKeySequences; they lie above every code curses gives out itself.
constexpr int kFirstSequenceCode = 0x7000;

// Tells curses each key sequence that the terminal's entry lacks. Where the
// entry has one, its meaning stands.
void defineMissingSequences(const Capabilities& entry) {
    int code = kFirstSequenceCode;
    for (const KeySequence& sequence : kKeySequences) {
        std::string bytes(sequence.bytes);
        if (key_defined(bytes.c_str()) == 0) define_key(bytes.c_str(), code);
        ++code;
    }
    // Mouse reports are not asked for; one that comes anyway is read whole
    // and dropped with the other unknown sequences, not half-decoded.
    if (const char* mouse = entry.string(Capability::kmous)) define_key(mouse, 0);
}

std::optional<DosKey> dosKeyForCode(int code) {
    constexpr int kSequences = static_cast<int>(std::size(kKeySequences));
    if (code >= kFirstSequenceCode && code < kFirstSequenceCode + kSequences)
        return kKeySequences[code - kFirstSequenceCode].dos;
    const char* name = keyname(code);
    if (name == nullptr) return std::nullopt;
    return dosKeyForName(name);
}

}  // namespace

KeyInput::KeyInput(const EndingSignalCatch& signals, Display& display)
    : signals_(signals), display_(display) {
    // As curses programs do; a link slow enough to split a key's sequence
    // needs more than the default.
    escapeDelayMs_ = escapeDelayFrom(std::getenv("ESCDELAY")).value_or(kEscapeDelayMs);
}

void KeyInput::setUp(int escapeDelayMs, const Capabilities& entry) {
    set_escdelay(escapeDelayMs);
    keypad(stdscr, TRUE);
    defineMissingSequences(entry);
    // Keys are read without waiting; the wait itself is ppoll's, so that the
    // ending signals can be let through exactly there.
    nodelay(stdscr, TRUE);
}

TerminalInput KeyInput::nextInput(Wait wait) {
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
        if (int number = signals_.caught(); number != 0) throw FatalExit::bySignal(number);
        if (!withinEscapeDelay && bytesRead == 0) display_.present();
        int code = wgetch(stdscr);
        if (code == KEY_RESIZE) {
            display_.resized();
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
        timespec delay{0, 0};
        if (wait != Wait::none || bytesRead > 0)
            delay = {escapeDelayMs_ / 1000, escapeDelayMs_ % 1000 * 1000000L};
        bool bounded = withinEscapeDelay || bytesRead > 0;
        int ready = ::ppoll(&input, 1, bounded ? &delay : nullptr, signals_.waitMask());
        if (ready == 0) return bytesRead > 0 ? notACharacter() : TerminalInput{};
        if (ready < 0 && errno != EINTR) hungUp_ = true;
        if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUp_ = true;
    }
}

bool KeyInput::terminalLost() {
    if (!hungUp_) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            hungUp_ = true;
    }
    return hungUp_;
}

int KeyInput::readKey() {
    if (scanPending_ >= 0) {
        int scan = scanPending_;
        scanPending_ = -1;
        return scan;
    }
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
