#include "terminal/key_input.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cwchar>

#include "platform/fatal_exit.h"
#include "terminal/key_tables.h"

namespace {

long millisecondsNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// The C1 control that a byte the locale makes no character of stands for,
// where every byte is a character of its own (the C locale's ASCII): 0 for
// any other.
char32_t controlOfSingleByte(unsigned char byte) {
    return MB_CUR_MAX == 1 && byte >= 0x80 && byte <= 0x9F ? byte : 0;
}

}  // namespace

KeyInput::KeyInput(const EndingSignalCatch& signals, JobControl& jobs, Display& display)
    : signals_(signals), jobs_(jobs), display_(display) {
    // As curses programs do; a link slow enough to split a key's sequence
    // needs more than the default.
    escapeDelayMs_ = escapeDelayFrom(std::getenv("ESCDELAY")).value_or(kEscapeDelayMs);
}

bool KeyInput::readMore(int milliseconds) {
    if (next_ == bytes_.size()) {
        bytes_.clear();
        next_ = 0;
    }
    pollfd input{STDIN_FILENO, POLLIN, 0};
    timespec delay{milliseconds / 1000, milliseconds % 1000 * 1000000L};
    int ready = ::ppoll(&input, 1, milliseconds < 0 ? nullptr : &delay, signals_.waitMask());
    if (ready == 0) return false;
    if (ready < 0) {
        if (errno != EINTR) hungUp_ = true;
        return false;
    }
    if ((input.revents & POLLIN) != 0) {
        char chunk[512];
        ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got > 0) {
            bytes_.append(chunk, static_cast<std::size_t>(got));
            return true;
        }
        if (got == 0 || (errno != EINTR && errno != EAGAIN)) hungUp_ = true;
        return false;
    }
    // A terminal that has gone away ends the run as its hang-up signal
    // would, once the keys it left are read.
    if ((input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) hungUp_ = true;
    return false;
}

KeyMatcher::Match KeyInput::matchSequence() {
    // The whole sequence within the escape delay, as curses waited for it.
    const long until = millisecondsNow() + escapeDelayMs_;
    for (;;) {
        KeyMatcher::Match match = keys_.match(pending());
        if (match.kind != KeyMatcher::Match::Kind::partial) return match;
        const long left = until - millisecondsNow();
        if (hungUp_ || left <= 0) return {};
        if (!readMore(static_cast<int>(left))) {
            if (int number = signals_.caught(); number != 0) throw FatalExit::bySignal(number);
        }
    }
}

void KeyInput::unreadSevenBitForm(char sevenBit) {
    const char form[] = {'\x1b', sevenBit};
    bytes_.insert(next_, form, 2);
    eightBitEscape_ = true;
}

TerminalInput KeyInput::nextInput(Wait wait) {
    const bool withinEscapeDelay = wait != Wait::forever;
    // The bytes are put together into characters one at a time: a byte
    // that begins no character of the user's set is dropped alone, and the
    // keys after it still count.
    std::mbstate_t state{};
    int bytesRead = 0;  // of the character under way
    unsigned char lead = 0;
    auto notACharacter = [&bytesRead, &lead]() {
        return TerminalInput{TerminalInput::Kind::character, kNotACharacter, {}, bytesRead, lead};
    };
    for (;;) {
        if (int number = signals_.caught(); number != 0) throw FatalExit::bySignal(number);
        if (jobs_.suspendAsked()) display_.suspend();
        if (jobs_.resized()) display_.resized();
        if (!withinEscapeDelay && bytesRead == 0) display_.present();
        if (next_ < bytes_.size()) {
            const auto byte = static_cast<unsigned char>(bytes_[next_]);
            if (bytesRead == 0 && keys_.mayStart(byte)) {
                const bool eightBit = eightBitEscape_;
                KeyMatcher::Match match = matchSequence();
                eightBitEscape_ = false;
                if (match.kind == KeyMatcher::Match::Kind::key) {
                    next_ += match.length;
                    return {TerminalInput::Kind::key, 0, match.dos};
                }
                if (eightBit) {
                    ++next_;
                    TerminalInput escape{TerminalInput::Kind::character, 0x1B, {}, 1, byte};
                    escape.eightBit = true;
                    return escape;
                }
            }
            if (bytesRead == 0) lead = byte;
            const char ch = static_cast<char>(byte);
            wchar_t wide = 0;
            std::size_t used = std::mbrtowc(&wide, &ch, 1, &state);
            if (used == static_cast<std::size_t>(-2)) {
                ++next_;
                ++bytesRead;
                continue;
            }
            if (used == static_cast<std::size_t>(-1)) {
                // A byte that cut a character short starts the next one.
                if (bytesRead > 0) return notACharacter();
                ++next_;
                bytesRead = 1;
                if (char32_t control = controlOfSingleByte(byte); control != 0)
                    return {TerminalInput::Kind::character, control, {}, 1, byte};
                return notACharacter();
            }
            ++next_;
            return {TerminalInput::Kind::character,
                    static_cast<char32_t>(wide),
                    {},
                    bytesRead + 1,
                    lead};
        }
        if (hungUp_) throw FatalExit::bySignal(SIGHUP);
        int delay = -1;
        if (withinEscapeDelay || bytesRead > 0)
            delay = wait != Wait::none || bytesRead > 0 ? escapeDelayMs_ : 0;
        if (!readMore(delay) && next_ == bytes_.size()) {
            // Time up: the character under way ends here, the sequence has
            // nothing more. A signal: its flag says what comes next.
            if (delay >= 0 && signals_.caught() == 0 && !hungUp_)
                return bytesRead > 0 ? notACharacter() : TerminalInput{};
        }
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
            // The match has waited the escape delay for the byte after the
            // ESC already; the bytes after that get the delay each.
            Wait wait = Wait::none;
            AfterEscape after = readAfterEscape(
                [this, &wait] {
                    TerminalInput next = nextInput(wait);
                    wait = Wait::escapeDelay;
                    return next;
                },
                in.eightBit);
            key = after.key;
            unread_ = after.unread;
        } else if (in.kind == TerminalInput::Kind::character) {
            // An 8-bit introducer is read as its 7-bit form: a key's
            // sequence like the other, or the start of what is dropped.
            if (char sevenBit = sevenBitFormOf(in.ch); sevenBit != 0) {
                unreadSevenBitForm(sevenBit);
                continue;
            }
            key = dosKeyForCharacter(in.ch);
        }
        if (!key) continue;
        if (!key->extended) return key->code;
        scanPending_ = key->code;
        return 0;
    }
}
