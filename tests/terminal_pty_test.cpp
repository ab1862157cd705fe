// The built binary on a pseudo-terminal of the test's own: bytes sent
// exactly as given and when given, the terminal closed under the editor,
// and the terminal's settings before the run and after it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "latin1_locale.h"
#include "save_builder.h"
#include "slowed_save.h"

namespace {

using fixture::occupy;
using fixture::TempDir;
using Clock = std::chrono::steady_clock;

// The settings `stty -g` prints.
std::string settingsOf(int fd) {
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) return "unreadable";
    std::string text = std::to_string(mode.c_iflag) + ":" + std::to_string(mode.c_oflag) + ":" +
                       std::to_string(mode.c_cflag) + ":" + std::to_string(mode.c_lflag);
    for (cc_t c : mode.c_cc) text.append(":").append(std::to_string(c));
    return text;
}

// How the editor is started on its terminal.
struct PtyStart {
    const char* term = "xterm-256color";
    // false: the terminal is not the editor's controlling terminal, so that
    // closing it sends no hang-up signal.
    bool controlling = true;
    std::vector<std::string> wrapper;  // a command that runs the editor (strace)
    std::vector<std::pair<const char*, const char*>> environment;  // set besides
    // A file standard output goes to instead (empty: the terminal).
    std::string standardOutput;
};

// The editor on a fresh pseudo-terminal of 80x25, started in `folder`.
class PtyRun {
  public:
    explicit PtyRun(const std::filesystem::path& folder, const PtyStart& start = {}) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        settingsBefore_ = settingsOf(slave_);
        if (::pipe(stop_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(master_);
            // Its own session, with the terminal as its controlling one, so
            // that Ctrl-\ and the hang-up reach it as they would from a shell.
            if (start.controlling) {
                if (::login_tty(slave_) != 0) ::_exit(126);
            } else {
                ::setsid();
                for (int fd = 0; fd <= 2; ++fd)
                    if (::dup2(slave_, fd) != fd) ::_exit(126);
                ::close(slave_);
            }
            if (!start.standardOutput.empty()) {
                int out = ::open(start.standardOutput.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (out < 0 || ::dup2(out, 1) != 1) ::_exit(126);
                ::close(out);
            }
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::unsetenv("LC_ALL");
            ::unsetenv("LC_CTYPE");
            ::setenv("LANG", "C.UTF-8", 1);
            ::setenv("TERM", start.term, 1);
            for (const auto& [name, value] : start.environment) ::setenv(name, value, 1);
            std::vector<std::string> words = start.wrapper;
            words.push_back(QUELM_BINARY);
            std::vector<char*> argv;
            for (std::string& word : words) argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        reader_ = std::thread([this] { readOutput(); });
        waiter_ = std::thread([this] { awaitExit(); });
    }
    ~PtyRun() {
        stopReading();
        if (waiter_.joinable()) {
            if (exitStatus(std::chrono::seconds(0)) < 0) ::kill(pid_, SIGKILL);
            waiter_.join();
        }
        if (master_ >= 0) ::close(master_);
        if (slave_ >= 0) ::close(slave_);
        for (int fd : stop_)
            if (fd >= 0) ::close(fd);
    }
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    void send(std::string_view bytes) const {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Waits until the output from `from` on holds `part`; returns where it
    // ends, or npos after the timeout.
    std::size_t waitForOutput(const std::string& part, std::size_t from = 0) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::size_t at = std::string::npos;
        arrived_.wait_for(lock, std::chrono::seconds(10), [&] {
            at = output_.find(part, from);
            return at != std::string::npos;
        });
        return at == std::string::npos ? at : at + part.size();
    }
    std::string output() {
        std::lock_guard<std::mutex> lock(mutex_);
        return output_;
    }
    // Closes the terminal's master side, as a terminal window closing does.
    void closeTerminal() {
        stopReading();
        ::close(master_);
        master_ = -1;
    }
    // The exit status, 128 + the signal when a signal ended it; -1 after
    // the timeout.
    int exitStatus(std::chrono::seconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex_);
        arrived_.wait_for(lock, timeout, [&] { return status_ >= 0; });
        return status_;
    }
    // When the editor ended (after exitStatus has seen it end).
    Clock::time_point endedAt() {
        std::lock_guard<std::mutex> lock(mutex_);
        return endedAt_;
    }
    pid_t pid() const { return pid_; }
    const std::string& settingsBefore() const { return settingsBefore_; }
    std::string settingsNow() const { return settingsOf(slave_); }
    termios modesNow() const {
        termios modes{};
        ::tcgetattr(slave_, &modes);
        return modes;
    }

  private:
    void readOutput() {
        for (;;) {
            pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (fds[1].revents != 0) return;
            char buffer[4096];
            ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) return;
            std::lock_guard<std::mutex> lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(n));
            arrived_.notify_all();
        }
    }
    void awaitExit() {
        int raw = 0;
        while (::waitpid(pid_, &raw, 0) < 0)
            if (errno != EINTR) return;
        std::lock_guard<std::mutex> lock(mutex_);
        endedAt_ = Clock::now();
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        arrived_.notify_all();
    }
    void stopReading() {
        if (!reader_.joinable()) return;
        if (::write(stop_[1], "x", 1) != 1) return;
        reader_.join();
    }

    int master_ = -1, slave_ = -1;
    int stop_[2] = {-1, -1};
    pid_t pid_ = -1;
    int status_ = -1;
    std::string settingsBefore_;
    std::thread reader_, waiter_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::string output_;
    Clock::time_point endedAt_{};
};

// Game 4's series list is trimmed on load: ESC would write, F10 asks.
SaveImage changedImage() {
    return fixture::trimmedOnLoadImage();
}

SaveImage quietImage() {
    return fixture::oneGameImage();
}

constexpr const char* kSummary = "Saved Game Summary";
constexpr const char* kQuestion = "Exit?";

TEST(TerminalBytes, SequencesAsNoTmuxSendsThemAreOneKeyOrNothing) {
    TempDir dir;
    SaveImage image = changedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    PtyRun run(dir.path());
    ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << run.output();
    // All in one write, so that nothing but the bytes themselves can part
    // them: a NUL; bytes that are no UTF-8; Alt+ESC; an X10 mouse report
    // past column 95, whose bytes are above 0x7F; a CSI with a long run of
    // parameters; an unknown SS3; focus in. Then F10, which asks.
    run.send(std::string("\0\xff\xc0\x1b\x1b\x1b[M\x20\xa1\xb1", 11) + "\x1b[" +
             std::string(300, '1') + "z\x1bOZ\x1b[I\x1b[21~");
    ASSERT_NE(run.waitForOutput(kQuestion), std::string::npos) << run.output();
    run.send("y");
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
}

// The attributes are reset once on the way to the first frame: by the start
// of full-screen mode, so that the frame's clear needs no reset of its own.
TEST(TerminalBytes, TheAttributesAreResetOnceBeforeTheFirstClear) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    PtyRun run(dir.path());
    ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << run.output();
    const std::string start = run.output();
    const std::size_t clear = start.find("\x1b[H\x1b[2J");
    ASSERT_NE(clear, std::string::npos) << start;
    const std::string reset = "\x1b(B\x1b[m";
    const std::size_t first = start.find(reset);
    ASSERT_LT(first, clear) << start;
    EXPECT_EQ(start.find(reset, first + 1), start.find(reset, clear)) << start;
    run.send("\x1b[21~");
    EXPECT_EQ(run.exitStatus(), 0);
}

// How long a run on the summary of a file without changes takes from the
// moment `keys` are sent to its end.
std::chrono::microseconds timeToEnd(std::string_view keys) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    PtyRun run(dir.path());
    if (run.waitForOutput(kSummary) == std::string::npos) return std::chrono::hours(1);
    auto sent = Clock::now();
    run.send(keys);
    if (run.exitStatus() != 0) return std::chrono::hours(1);
    return std::chrono::duration_cast<std::chrono::microseconds>(run.endedAt() - sent);
}

TEST(TerminalBytes, EscAloneAnswersWithinTheEscapeDelay) {
    // ESC alone and F10 both end such a run at once; ESC may take no more
    // than 50 ms longer, the wait that tells it from the start of a key's
    // sequence. The best of three pairs counts, so that a busy machine
    // cannot fail it.
    auto best = std::chrono::microseconds::max();
    for (int attempt = 0; attempt < 3 && best >= std::chrono::milliseconds(50); ++attempt)
        best = std::min(best, timeToEnd("\x1b") - timeToEnd("\x1b[21~"));
    EXPECT_LT(best, std::chrono::milliseconds(50)) << best.count() << " us";
}

TEST(TerminalBytes, CtrlBackslashEndsLikeCtrlCAndGivesTheTerminalBack) {
    TempDir dir;
    SaveImage image = changedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    PtyRun run(dir.path());
    ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << run.output();
    EXPECT_NE(run.settingsNow(), run.settingsBefore()) << "the editor took the terminal over";
    std::size_t before = run.output().size();
    run.send("\x1c");
    EXPECT_EQ(run.exitStatus(), 131);
    EXPECT_EQ(run.settingsNow(), run.settingsBefore());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
    // The final screen is printed after the end.
    EXPECT_NE(run.waitForOutput(kSummary, before), std::string::npos) << run.output();
}

TEST(TerminalBytes, ATerminalClosedAtTheQuestionEndsLikeAHangUp) {
    TempDir dir;
    SaveImage image = changedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    PtyRun run(dir.path());
    ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << run.output();
    run.send("\x1b[21~");
    ASSERT_NE(run.waitForOutput(kQuestion), std::string::npos) << run.output();
    run.closeTerminal();
    EXPECT_EQ(run.exitStatus(), 129);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
}

TEST(TerminalBytes, EverySignalThatWouldKillGivesTheTerminalBackFirst) {
    // Each of them ends a program by default, with the terminal left raw
    // and the screen in full-screen mode, had the editor not taken it.
    struct Case {
        int number;
        const char* name;
    };
    const Case cases[] = {
        {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"}, {SIGPIPE, "SIGPIPE"},
        {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}, {SIGPROF, "SIGPROF"}, {SIGVTALRM, "SIGVTALRM"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SaveImage image = changedImage();
        fixture::writeImage(dir / "SAVEGAME.WLD", image);
        PtyRun run(dir.path());
        ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << c.name << run.output();
        EXPECT_NE(run.settingsNow(), run.settingsBefore()) << c.name;
        std::size_t before = run.output().size();
        ::kill(run.pid(), c.number);
        EXPECT_EQ(run.exitStatus(), 128 + c.number) << c.name;
        EXPECT_EQ(run.settingsNow(), run.settingsBefore()) << c.name << ": as stty -g had it";
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << c.name;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image)) << c.name;
        // The final screen, then the closing line that names the signal
        // and where the edits are kept.
        std::size_t shown = run.waitForOutput(kSummary, before);
        EXPECT_NE(shown, std::string::npos) << c.name << run.output();
        EXPECT_NE(run.waitForOutput(std::string("quelm: ended by ") + c.name +
                                        "; the changes were not saved: they are kept as "
                                        "generation 1 (quelm --restore 1 -- SAVEGAME.WLD)",
                                    shown),
                  std::string::npos)
            << c.name << run.output();
    }
}

TEST(TerminalBytes, ATerminalLostDuringTheSaveWithoutAHangUpEndsWith129OnceTheFilesAreIn) {
    PtyStart start;
    start.wrapper = fixture::slowedSave();
    if (start.wrapper.empty()) GTEST_SKIP() << "strace is needed to slow the save down";
    fixture::noLeakCheckUnderStrace();
    // Not its controlling terminal: closing it sends the editor no SIGHUP.
    start.controlling = false;
    TempDir dir;
    SaveImage image = changedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    // An old backup, which the save replaces before the save file: the
    // second rename is the one held up.
    fixture::writeImage(dir / "SAVEGAME.WBK", fixture::emptyImage());
    PtyRun run(dir.path(), start);
    ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << run.output();
    run.send("\x1b");
    // The backup is in place; the save file's rename is being held up.
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (fixture::readFile(dir / "SAVEGAME.WBK") != fixture::bytesOf(image) &&
           Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image)) << "too late";
    run.closeTerminal();
    EXPECT_EQ(run.exitStatus(), 129);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(image));
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"),
              fixture::bytesOf(fixture::afterLoadTrim(image)));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));
}

// What the terminal shows from `keys` sent on the summary on to the F10
// question, which they end with.
std::string drawnUpToTheQuestion(const std::string& keys, const PtyStart& start = {}) {
    TempDir dir;
    SaveImage image = changedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    PtyRun run(dir.path(), start);
    if (run.waitForOutput(kSummary) == std::string::npos) return "no summary";
    std::size_t before = run.output().size();
    run.send(keys);
    std::size_t asked = run.waitForOutput(kQuestion, before);
    if (asked == std::string::npos) return "no question: " + run.output().substr(before);
    run.send("y");
    if (run.exitStatus() != 0) return "did not end";
    if (fixture::readFile(dir / "SAVEGAME.WLD") != fixture::bytesOf(image)) return "written";
    return run.output().substr(before, asked - before);
}

// The editor under a shell with job control: the shell's fg continues it as
// soon as it stops, waits for its end and gives its exit status.
PtyStart underAShellWithJobControl() {
    PtyStart start;
    start.wrapper = {"/bin/bash", "--norc", "--noprofile", "-i", "-c", "\"$0\"; fg"};
    return start;
}

TEST(TerminalBytes, CtrlZStopsWithTheTerminalGivenBackAndTheContinuePaintsItAll) {
    if (::access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no bash to stop the editor under";
    TempDir dir;
    SaveImage image = changedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    PtyRun run(dir.path(), underAShellWithJobControl());
    ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << run.output();
    std::size_t before = run.output().size();
    run.send("\x1a");
    // The shell's notice comes once the editor has stopped. Before it: the
    // attributes reset first (the entry's sgr0), so that the shell has its
    // own colours back, and full-screen mode left (its rmcup).
    std::size_t stopped = run.waitForOutput("Stopped", before);
    ASSERT_NE(stopped, std::string::npos) << run.output().substr(before);
    const std::string suspend = run.output().substr(before, stopped - before);
    EXPECT_EQ(suspend.rfind("\x1b(B\x1b[m", 0), 0u) << suspend;
    EXPECT_NE(suspend.find("\x1b[?1049l"), std::string::npos) << suspend;
    // Continued: the whole picture again without a key, and the run goes
    // on where it was (the change still unsaved, so F10 asks).
    ASSERT_NE(run.waitForOutput(kSummary, stopped), std::string::npos)
        << run.output().substr(stopped);
    run.send("\x1b[21~");
    ASSERT_NE(run.waitForOutput(kQuestion, stopped), std::string::npos)
        << run.output().substr(stopped);
    run.send("y");
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(run.settingsNow(), run.settingsBefore());
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
}

TEST(TerminalBytes, CtrlZIsNothingWhereTheCallerIgnoresIt) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", changedImage());
    PtyStart start;
    start.wrapper = {"/bin/sh", "-c", "trap '' TSTP; exec \"$0\""};
    PtyRun run(dir.path(), start);
    ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << run.output();
    std::size_t before = run.output().size();
    run.send("\x1a\x1b[21~");
    ASSERT_NE(run.waitForOutput(kQuestion, before), std::string::npos)
        << run.output().substr(before);
    EXPECT_EQ(run.output().find("\x1b[?1049l", before), std::string::npos)
        << "full-screen mode was left";
    run.send("y");
    EXPECT_EQ(run.exitStatus(), 0);
}

TEST(TerminalBytes, TerminalAnswersInControlStringsChangeNothing) {
    // A colour answer would open game 1 ('1') and the help screen ('h' is
    // not, but the digits and letters of a DCS answer would switch games),
    // were the strings not read whole.
    const std::string alone = drawnUpToTheQuestion("\x1b[21~");
    ASSERT_NE(alone.find(kQuestion), std::string::npos) << alone;
    EXPECT_EQ(drawnUpToTheQuestion("\x1b]11;rgb:0000/0000/0000\x07"
                                   "\x1b[21~"),
              alone)
        << "OSC ended by BEL";
    EXPECT_EQ(drawnUpToTheQuestion("\x1bP1$r0;1m\x1b\\"
                                   "\x1b]10;rgb:1/2/3\x1b\\"
                                   "\x1b[21~"),
              alone)
        << "DCS and OSC ended by ST";
}

TEST(TerminalBytes, EscdelaySetsTheWaitForASequenceSplitByASlowLink) {
    struct Case {
        const char* label;
        const char* escdelay;  // nullptr: not set
        bool up;               // the split sequence is Up; else it is ESC and then [A
    };
    const Case cases[] = {
        {"ESCDELAY=200", "200", true},
        {"the default delay", nullptr, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SaveImage image = changedImage();
        fixture::writeImage(dir / "SAVEGAME.WLD", image);
        PtyStart start;
        if (c.escdelay) start.environment.emplace_back("ESCDELAY", c.escdelay);
        PtyRun run(dir.path(), start);
        ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << c.label << run.output();
        std::size_t before = run.output().size();
        // ESC, 60 ms, then the rest of Up, as a laggy link delivers it.
        run.send("\x1b");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        run.send("[A");
        if (c.up) {
            // Still on the summary: F10 asks, and yes leaves without writing.
            run.send("\x1b[21~");
            ASSERT_NE(run.waitForOutput(kQuestion, before), std::string::npos)
                << c.label << run.output().substr(before);
            run.send("y");
            EXPECT_EQ(run.exitStatus(), 0) << c.label;
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << c.label;
        } else {
            // ESC saved and ended the run.
            EXPECT_EQ(run.exitStatus(), 0) << c.label;
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
                << c.label;
        }
    }
}

TEST(TerminalBytes, EveryWayARunEndsGivesTheShellsModesBack) {
    // stty -g before the run and after it, for each way the run can end;
    // and while it runs, the modes for single keys.
    struct Case {
        const char* label;
        const char* term;
        std::string keys;  // sent once the summary shows; empty: the signal
        int signal;
        int status;
        bool outputInAFile = false;  // the picture on /dev/tty, its modes there
    };
    const Case cases[] = {
        {"F10 and yes", "xterm-256color", "\x1b[21~y", 0, 0},
        {"ESC saves", "xterm-256color", "\x1b", 0, 0},
        {"Ctrl-C", "linux", "\x03", 0, 130},
        {"SIGTERM", "screen", "", SIGTERM, 143},
        {"SIGHUP", "tmux-256color", "", SIGHUP, 129},
        {"the video check refuses", "vt100", "", 0, 1},
        {"standard output in a file, F10 and yes", "xterm-256color", "\x1b[21~y", 0, 0, true},
        {"standard output in a file, SIGTERM", "linux", "", SIGTERM, 143, true},
    };
    for (const Case& c : cases) {
        TempDir dir, elsewhere;
        fixture::writeImage(dir / "SAVEGAME.WLD", changedImage());
        PtyStart start;
        start.term = c.term;
        if (c.outputInAFile) start.standardOutput = (elsewhere / "out.txt").string();
        PtyRun run(dir.path(), start);
        if (c.status != 1) {
            ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << c.label << run.output();
            // Keys one at a time, unechoed, Enter as itself, Ctrl-S and
            // Ctrl-Q keys and not flow control, Ctrl-C and Ctrl-\ signals
            // that throw no typed key away, output untranslated.
            const termios modes = run.modesNow();
            EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ECHONL), 0u) << c.label;
            EXPECT_EQ(modes.c_lflag & (ISIG | NOFLSH), static_cast<tcflag_t>(ISIG | NOFLSH))
                << c.label;
            EXPECT_EQ(modes.c_iflag & (ICRNL | INLCR | IGNCR | IXON), 0u) << c.label;
            EXPECT_EQ(modes.c_oflag & ONLCR, 0u) << c.label;
            EXPECT_EQ(modes.c_cc[VMIN], 1) << c.label;
            EXPECT_EQ(modes.c_cc[VTIME], 0) << c.label;
            if (!c.keys.empty()) run.send(c.keys);
            if (c.signal != 0) ::kill(run.pid(), c.signal);
        }
        EXPECT_EQ(run.exitStatus(), c.status) << c.label;
        EXPECT_EQ(run.settingsNow(), run.settingsBefore()) << c.label;
        if (c.outputInAFile) {
            // The final screen went to the file, as text.
            const auto text = fixture::readFile(elsewhere / "out.txt");
            const std::string written(text.begin(), text.end());
            EXPECT_NE(written.find("Saved Game Summary"), std::string::npos) << c.label;
            EXPECT_EQ(written.find('\x1b'), std::string::npos) << c.label;
        }
    }
}

// The two kinds of character set the keys are read in: UTF-8, and Latin-1,
// where every byte from 0x80 up is a character of its own (a locale of the
// test's own; skipped where it cannot be built).
class InEachCharset : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (!GetParam()) return;
        std::optional<std::string> latin1 = fixture::latin1Locale(locales_.path());
        if (!latin1) GTEST_SKIP() << "localedef could not build a Latin-1 locale here";
        locale_ = *latin1;
        locpath_ = locales_.path().string();
        start_.environment = {{"LOCPATH", locpath_.c_str()}, {"LC_ALL", locale_.c_str()}};
    }
    bool latin1() const { return GetParam(); }
    // The 8-bit CSI as the terminal sends it in this character set.
    std::string csi() const { return latin1() ? "\x9b" : "\xc2\x9b"; }

    TempDir locales_;
    std::string locale_, locpath_;
    PtyStart start_;
};

TEST_P(InEachCharset, AMouseReportOfEveryEncodingIsReadWholeAndDropped) {
    // On the pilot display, where a '+' or a digit left over from a report
    // would edit a value or open another game. Column 96 in the UTF-8 form
    // (mode 1005) takes two bytes, whatever the locale: a reader that
    // counts bytes took the row after it, '+', for a key.
    const std::string reports = std::string("\x1b[M \xc2\x81+") +   // 1005, column 96, row 11
                                "\x1b[M\xc2\x81\xc2\x90+" +         // 1005, button 97, column 112
                                "\x1b[M \xa1\xb1" +                 // X10, column 129, row 145
                                "\x1b[M !+" +                       // X10, column 1, row 11
                                "\x1b[<0;300;11M\x1b[<0;300;11m" +  // SGR (1006)
                                "\x1b[32;300;11M";                  // urxvt (1015)
    TempDir dir;
    SaveImage image = quietImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    PtyRun run(dir.path(), start_);
    ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << run.output();
    run.send("0");
    std::size_t shown = run.waitForOutput("Bronze Star");
    ASSERT_NE(shown, std::string::npos) << run.output();
    // The reports, then the help screen as the sign that they are read.
    run.send(reports + "\x1bOP");
    shown = run.waitForOutput("Increment field value", shown);
    ASSERT_NE(shown, std::string::npos) << run.output();
    run.send("\x1b");
    shown = run.waitForOutput("Bronze Star", shown);
    ASSERT_NE(shown, std::string::npos) << run.output();
    run.send("\x1b");
    ASSERT_NE(run.waitForOutput(kSummary, shown), std::string::npos) << run.output();
    run.send("\x1b");
    EXPECT_EQ(run.exitStatus(), 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << "nothing was edited";
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
}

TEST_P(InEachCharset, ControlStringsOfAnyLengthAndEightBitIntroducersChangeNothing) {
    // The digits of these would open games, their letters answer or
    // switch screens, were they read as keys.
    const std::string alone = drawnUpToTheQuestion("\x1b[21~", start_);
    ASSERT_NE(alone.find(kQuestion), std::string::npos) << alone;
    struct Case {
        const char* label;
        std::string keys;
    };
    const Case cases[] = {
        {"a clipboard answer of 5000 bytes", "\x1b]52;c;" + std::string(5000, 'Q') + "1\x07"},
        {"a DCS of 5000 bytes", "\x1bP" + std::string(5000, '6') + "\x1b\\"},
        {"a DA1 answer in its 8-bit form", csi() + "?64;1;2c"},
        {"an OSC in its 8-bit form, ended by the 8-bit ST",
         (latin1() ? std::string("\x9d") : std::string("\xc2\x9d")) + "11;rgb:1/2/3" +
             (latin1() ? "\x9c" : "\xc2\x9c") + "5"},
    };
    for (const Case& c : cases) {
        std::string keys = c.keys;
        // The key after the last case's string is its own: game 5 is empty.
        if (std::string(c.label).rfind("an OSC", 0) == 0) keys.pop_back();
        EXPECT_EQ(drawnUpToTheQuestion(keys + "\x1b[21~", start_), alone) << c.label;
    }
    // An 8-bit CSI is the 7-bit one: its Up moves the summary's highlight as
    // ESC [ A does.
    EXPECT_EQ(drawnUpToTheQuestion(csi() + "A\x1b[21~", start_),
              drawnUpToTheQuestion("\x1b[A\x1b[21~", start_));
}

TEST_P(InEachCharset, ShiftedFunctionKeysByTheTerminalsOwnNumbering) {
    // Shift+F6 is 0 and scan code 0x59, 'Y': it answers the question yes.
    // The Linux console sends it as its F16 (terminfo's kf16), xterm in its
    // own form; the console's Shift+F8 (kf18) is no yes.
    struct Case {
        const char* label;
        const char* term;
        const char* keys;
        bool yes;
    };
    const Case cases[] = {
        {"Shift+F6 on the Linux console", "linux", "\x1b[29~", true},
        {"Shift+F8 on the Linux console", "linux", "\x1b[32~", false},
        {"Shift+F1 on the Linux console is F11 there", "linux", "\x1b[23~", false},
        {"Shift+F6 in xterm", "xterm-256color", "\x1b[17;2~", true},
        {"Shift+F6 in rxvt", "rxvt-unicode-256color", "\x1b[29~", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SaveImage image = changedImage();
        fixture::writeImage(dir / "SAVEGAME.WLD", image);
        PtyStart start = start_;
        start.term = c.term;
        PtyRun run(dir.path(), start);
        ASSERT_NE(run.waitForOutput(kSummary), std::string::npos) << c.label << run.output();
        run.send("\x1b[21~");
        std::size_t asked = run.waitForOutput(kQuestion);
        ASSERT_NE(asked, std::string::npos) << c.label << run.output();
        // Then n: where the key was no yes, the question is answered no and
        // the summary stays, so that F10 asks again.
        run.send(std::string(c.keys) + "n");
        if (c.yes) {
            EXPECT_EQ(run.exitStatus(), 0) << c.label;
        } else {
            run.send("\x1b[21~");
            ASSERT_NE(run.waitForOutput(kQuestion, asked), std::string::npos)
                << c.label << run.output().substr(asked);
            EXPECT_EQ(run.exitStatus(std::chrono::seconds(0)), -1) << c.label << ": it ended";
            run.send("y");
            EXPECT_EQ(run.exitStatus(), 0) << c.label;
        }
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image)) << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Charsets, InEachCharset, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Latin1" : "Utf8");
                         });

}  // namespace
