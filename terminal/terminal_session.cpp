#include "terminal/terminal_session.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/escape_text.h"
#include "platform/posix/user_charset.h"
#include "platform/posix/write_all.h"

namespace {

// A count from the environment (LINES, COLUMNS), 0 where it holds none.
int environmentCount(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr) return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value > 0 && value < 10000 ? static_cast<int>(value) : 0;
}

void setModes(int fd, const termios& modes) {
    while (::tcsetattr(fd, TCSADRAIN, &modes) != 0 && errno == EINTR) {
    }
}

}  // namespace

TerminalSession::~TerminalSession() {
    end();
    if (ownsFd_) ::close(fd_);
}

void TerminalSession::end() {
    if (!active_) return;
    leaveFullScreen(true);
    giveModesBack();
    active_ = false;
}

bool TerminalSession::start() {
    if (active_) return true;
    if (failed_) return false;
    // The glyphs go out in the user's character set (UTF-8 as a rule).
    utf8_ = takeUserCharset();
    failed_ = true;
    // The picture goes where standard output goes, unless that is a file or
    // a pipe (quelm > out.txt): then to the terminal the keys come from,
    // and standard output gets the final screen as text.
    if (standardOutputIsTerminal()) {
        fd_ = STDOUT_FILENO;
    } else {
        fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            whyNot_ = "standard output is no terminal and there is no other to draw on";
            return false;
        }
        ownsFd_ = true;
    }
    // The type as standard error names it: the environment's text, escaped.
    const char* type = std::getenv("TERM");
    const std::string named =
        "this terminal type (TERM=" +
        inCharset(escapeText(type != nullptr ? type : ""), utf8_ ? Charset::Utf8 : Charset::Other) +
        ")";
    int error = 0;
    if (setupterm(nullptr, fd_, &error) != 0) {
        whyNot_ = named + " is unknown";
        return false;
    }
    entry_ = Capabilities::fromLoadedEntry();
    if (entry_.string(Capability::cup) == nullptr || entry_.string(Capability::clear) == nullptr) {
        whyNot_ = named + " cannot place the cursor";
        return false;
    }
    failed_ = false;
    // setupterm has asked the terminal (or the environment) its size.
    lines_ = entry_.number(Capability::lineCount);
    columns_ = entry_.number(Capability::columnCount);
    const int colours = entry_.number(Capability::colors);
    if (colours > 0 && entry_.string(Capability::setaf) != nullptr &&
        entry_.string(Capability::setab) != nullptr)
        colours_ = colours;
    title_ = WindowTitle(entry_, type != nullptr ? type : "", utf8_);
    takeModes();
    enterFullScreen();
    active_ = true;
    return true;
}

void TerminalSession::takeNewSize() {
    // As at the start: the terminal's own size, unless the environment
    // sets one.
    winsize size{};
    if (::ioctl(fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        lines_ = size.ws_row;
        columns_ = size.ws_col;
    }
    if (int value = environmentCount("LINES"); value > 0) lines_ = value;
    if (int value = environmentCount("COLUMNS"); value > 0) columns_ = value;
}

void TerminalSession::takeModes() {
    while (::tcgetattr(fd_, &shellModes_) != 0)
        if (errno != EINTR) return;
    programModes_ = shellModes_;
    programModes_.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    programModes_.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    programModes_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
    // Ctrl-C and Ctrl-\ stay signals; the keys typed before one are not
    // thrown away by it.
    programModes_.c_lflag |= ISIG | NOFLSH;
    programModes_.c_cc[VMIN] = 1;
    programModes_.c_cc[VTIME] = 0;
    setModes(fd_, programModes_);
    modesTaken_ = true;
}

void TerminalSession::giveModesBack() {
    if (!modesTaken_) return;
    setModes(fd_, shellModes_);
    modesTaken_ = false;
}

void TerminalSession::enterFullScreen() {
    std::string out;
    auto add = [&out, this](Capability capability) { entry_.append(out, capability); };
    add(Capability::enacs);
    add(Capability::smcup);
    if (const char* region = entry_.string(Capability::csr))
        entry_.append(out, tiparm(region, 0, lines_ - 1));
    add(Capability::sgr0);
    add(Capability::rmir);
    if (entry_.string(Capability::smam) != nullptr && entry_.string(Capability::rmam) != nullptr)
        add(entry_.flag(Capability::am) ? Capability::smam : Capability::rmam);
    add(Capability::smkx);
    if (colours_ > 0) add(Capability::op);
    if (titleShown_) out += title_.keep() + title_.set(titleText_);
    send(out);
}

void TerminalSession::leaveFullScreen(bool blank) {
    std::string out;
    auto add = [&out, this](Capability capability) { entry_.append(out, capability); };
    if (titleShown_) out += title_.restore();
    if (blank && entry_.string(Capability::smcup) == nullptr) add(Capability::clear);
    entry_.append(out, tiparm(entry_.string(Capability::cup), lines_ - 1, 0));
    add(Capability::rmcup);
    add(Capability::cr);
    add(Capability::rmkx);
    send(out);
}

void TerminalSession::showTitle(const TitleText& title) {
    if (!active_ || !title_.settable() || (titleShown_ && title == titleText_)) return;
    // The window's own title is kept before the first of ours.
    send((titleShown_ ? std::string() : title_.keep()) + title_.set(title));
    titleText_ = title;
    titleShown_ = true;
}

void TerminalSession::ringBell() {
    std::string out;
    entry_.append(out, Capability::bel);
    send(out);
}

void TerminalSession::send(const std::string& text) const {
    if (!text.empty()) writeAll(fd_, text);
}
