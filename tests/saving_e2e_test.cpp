// The built binary saving on real files when the disk, the kernel or other
// programs stand in the way: links and files another user planted in a
// shared sticky folder, signals during the save, kill -9 at any moment, a folder sync that
// fails, permission bits, files that are not regular, and a save file that
// someone else wrote while the editor was open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <random>
#include <thread>

#include "files/posix_files.h"
#include "files/replacement.h"
#include "run_quelm.h"
#include "save_builder.h"
#include "slowed_save.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;
using fixture::noLeakCheckUnderStrace;
using fixture::slowedSave;
using fixture::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Game 4's series list is trimmed on load, so ESC saves with no edit made.
using fixture::trimmedOnLoadImage;

const Bytes kAsRead = fixture::bytesOf(trimmedOnLoadImage());
const Bytes kSaved = fixture::bytesOf(fixture::afterLoadTrim(trimmedOnLoadImage()));
const Bytes kOldBackup(kImageSize, 0x42);

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The editor among the children of `parent` (strace also starts short-lived
// children of its own to probe the kernel): the one running the binary.
pid_t editorUnder(pid_t parent) {
    const fs::path binary = fs::canonical(QUELM_BINARY);
    for (int i = 0; i < 2000; ++i) {
        std::ifstream children("/proc/" + std::to_string(parent) + "/task/" +
                               std::to_string(parent) + "/children");
        long child = 0;
        while (children >> child) {
            std::error_code error;
            fs::path running = fs::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
            if (!error && running == binary) return static_cast<pid_t>(child);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return parent;
}

// Waits until `ready` holds, checking every millisecond; false after 10 s.
bool waitUntil(const std::function<bool()>& ready) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The editor started headless in a folder, its keys given as the test goes
// on; standard output and standard error go to files, so nothing blocks.
class Editor {
  public:
    // `prefix` runs the editor under another program (strace), whose last
    // word is followed by the editor's path.
    Editor(const fs::path& folder, const std::vector<std::string>& prefix = {},
           const std::function<bool()>& inChild = {}, const char* binary = QUELM_BINARY) {
        int in[2];
        if (::pipe(in) != 0) return;
        const std::string out = (logs_ / "out").string(), err = (logs_ / "err").string();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::close(in[0]);
            ::close(in[1]);
            int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(o, 1);
            ::dup2(e, 2);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            if (inChild && !inChild()) ::_exit(fixture::kChildSetupFailed);
            std::vector<std::string> words = prefix;
            words.push_back(binary);
            std::vector<char*> argv;
            for (std::string& w : words) argv.push_back(w.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        keys_ = in[1];
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~Editor() {
        if (keys_ >= 0) ::close(keys_);
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    void keys(const std::string& codes) const {
        if (::write(keys_, codes.data(), codes.size()) != static_cast<ssize_t>(codes.size()))
            ADD_FAILURE() << "keys not sent";
    }
    void endKeys() {
        ::close(keys_);
        keys_ = -1;
    }
    // Waits until the editor has read every key written so far.
    bool keysTaken() const {
        return waitUntil([&] {
            int queued = 0;
            return ::ioctl(keys_, FIONREAD, &queued) == 0 && queued == 0;
        });
    }
    pid_t pid() const { return pid_; }
    // The process that runs the editor: the child of `prefix`'s program, if any.
    pid_t editorPid() const { return editorUnder(pid_); }
    // Waits for the end: the exit status, or 128 + the signal that ended it.
    int wait() {
        if (status_ >= 0) return status_;
        int w = 0;
        ::waitpid(pid_, &w, 0);
        status_ = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
        return status_;
    }
    std::string screen() const { return readText(logs_ / "out"); }
    std::string errors() const { return readText(logs_ / "err"); }

  private:
    TempDir logs_;
    pid_t pid_ = -1;
    int keys_ = -1;
    int status_ = -1;
};

bool onlyTheTwoFiles(const TempDir& dir) {
    return dir.entries() == std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"};
}

// Sets a kernel setting for the length of a test and puts it back.
class KernelSetting {
  public:
    KernelSetting(std::string path, const std::string& value) : path_(std::move(path)) {
        std::ifstream in(path_);
        if (!(in >> old_)) return;
        std::ofstream out(path_);
        out << value << "\n";
        out.close();
        std::ifstream check(path_);
        std::string now;
        set_ = check >> now && now == value;
    }
    ~KernelSetting() {
        if (old_.empty()) return;
        std::ofstream out(path_);
        out << old_ << "\n";
    }
    KernelSetting(const KernelSetting&) = delete;
    KernelSetting& operator=(const KernelSetting&) = delete;
    bool set() const { return set_; }

  private:
    std::string path_;
    std::string old_;
    bool set_ = false;
};

TEST(Saving, LinksAndFilesAnotherUserPlantedInAStickyFolderAreNotWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant files as other users";
    KernelSetting links("/proc/sys/fs/protected_symlinks", "1");
    KernelSetting regular("/proc/sys/fs/protected_regular", "1");
    if (!links.set() || !regular.set())
        GTEST_SKIP() << "cannot turn on fs.protected_symlinks and fs.protected_regular here";
    constexpr uid_t kOther = 65533;  // the user who plants the backup file

    struct Case {
        const char* label;
        uid_t editor;   // who runs the editor
        uid_t planter;  // who owns SAVEGAME.WBK
        bool link;      // SAVEGAME.WBK is a link to the victim; else a regular file
        bool dangling;  // the link points where no file is yet
        bool saved;     // the link is the user's own: it is replaced, never followed
    } const cases[] = {
        {"another user's link, editor as root", 0, kOther, true, false, false},
        {"another user's dangling link, editor as root", 0, kOther, true, true, false},
        {"another user's regular file, editor as root", 0, kOther, false, false, false},
        {"another user's link, editor as nobody", fixture::kNobody, kOther, true, false, false},
        {"one's own link is replaced", 0, 0, true, false, true},
        {"one's own dangling link is replaced", fixture::kNobody, fixture::kNobody, true, true,
         true},
    };
    fixture::ReachableBinary binary;
    for (const Case& c : cases) {
        // The sticky world-writable folder, as /tmp is, owned by root; the
        // victim file lies in a folder of the editor's user.
        TempDir shared, own;
        ::chmod(shared.path().c_str(), 01777);
        ::chmod(own.path().c_str(), 0755);
        ASSERT_EQ(::chown(own.path().c_str(), c.editor, c.editor), 0);
        const fs::path victim = own / "victim", save = shared / "SAVEGAME.WLD",
                       backup = shared / "SAVEGAME.WBK";
        const Bytes victimBytes(100, 0x76);
        if (!c.dangling) {
            fixture::writeFile(victim, victimBytes);
            ASSERT_EQ(::chown(victim.c_str(), c.editor, c.editor), 0);
        }
        fixture::writeFile(save, kAsRead);
        ASSERT_EQ(::chown(save.c_str(), c.editor, c.editor), 0);
        if (c.link) {
            fs::create_symlink(victim, backup);
            ASSERT_EQ(::lchown(backup.c_str(), c.planter, c.planter), 0);
        } else {
            fixture::writeFile(backup, kOldBackup);
            ASSERT_EQ(::chown(backup.c_str(), c.planter, c.planter), 0);
            ::chmod(backup.c_str(), 0666);
        }

        Editor editor(
            shared.path(), {}, [&] { return fixture::becomeUser(c.editor); }, binary.path());
        editor.keys("\x1b");
        editor.endKeys();
        int status = editor.wait();
        if (status == fixture::kChildSetupFailed) GTEST_SKIP() << "cannot run as another user";
        if (c.saved) {
            EXPECT_EQ(status, 0) << c.label << "\n" << editor.screen();
            EXPECT_EQ(fs::exists(victim), !c.dangling) << c.label;
            if (!c.dangling) {
                EXPECT_EQ(fixture::readFile(victim), victimBytes) << c.label;
            }
            EXPECT_EQ(fixture::readFile(save), kSaved) << c.label;
            EXPECT_FALSE(fs::is_symlink(backup)) << c.label;
            EXPECT_EQ(fixture::readFile(backup), kAsRead) << c.label;
            continue;
        }
        EXPECT_TRUE(fixture::endedOnRefusedSave({status, editor.screen(), editor.errors()}))
            << c.label << "\n"
            << editor.screen();
        EXPECT_NE(editor.errors().find("SAVEGAME.WBK is as it was"), std::string::npos)
            << c.label << "\n"
            << editor.errors();
        EXPECT_EQ(fixture::readFile(save), kAsRead) << c.label;
        if (c.dangling)
            EXPECT_FALSE(fs::exists(victim)) << c.label << ": no file made through the link";
        else if (c.link)
            EXPECT_EQ(fixture::readFile(victim), victimBytes) << c.label;
        else
            EXPECT_EQ(fixture::readFile(backup), kOldBackup) << c.label;
        EXPECT_EQ(shared.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << c.label;
    }
}

// One signal in one front end; the cases run as tests of their own, so that
// ctest runs their slowed saves side by side. With `saveFails`, the save
// file's exchange fails once the backup is in place: the signal still ends
// the run, as the save left the files, and the refusal does not let the
// editor go on as if no signal had come.
struct SignalCase {
    const char* name;
    int number;
    bool terminal;
    bool saveFails = false;
};

class SignalDuringTheSave : public testing::TestWithParam<SignalCase> {};

TEST_P(SignalDuringTheSave, EndsTheRunOnlyOnceBothFilesAreInPlace) {
    const SignalCase& c = GetParam();
    const auto strace = slowedSave(c.saveFails);
    if (strace.empty()) GTEST_SKIP() << "strace is needed to slow the save down";
    noLeakCheckUnderStrace();
    TempDir dir;
    fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
    fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
    // The backup is in place and the save file's rename is being held up.
    auto halfWay = [&] {
        EXPECT_TRUE(waitUntil([&] { return fixture::readFile(dir / "SAVEGAME.WBK") == kAsRead; }));
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kAsRead) << "too late";
    };
    if (!c.terminal) {
        Editor editor(dir.path(), strace);
        const pid_t pid = editor.editorPid();
        editor.keys("\x1b");
        halfWay();
        ::kill(pid, c.number);
        // A run that went on would end here, as the keys run out.
        editor.endKeys();
        EXPECT_EQ(editor.wait(), 128 + c.number) << editor.errors() << editor.screen();
        EXPECT_NE(editor.screen().find("Saved Game Summary"), std::string::npos)
            << "the final screen is shown";
        if (c.saveFails) {
            for (const char* line :
                 {"quelm: the save failed: SAVEGAME.WLD: changed while it was checked\n",
                  "quelm: SAVEGAME.WBK holds SAVEGAME.WLD as it was before this save\n",
                  "quelm: SAVEGAME.WLD is as it was: the edits are not in it\n"})
                EXPECT_NE(editor.errors().find(line), std::string::npos) << editor.errors();
        }
    } else {
        std::vector<std::string> args(strace.begin() + 1, strace.end());
        args.push_back(QUELM_BINARY);
        fixture::TmuxSession term(dir.path(), args, 80, 25, "xterm-256color", "C.UTF-8",
                                  strace[0].c_str());
        ASSERT_TRUE(term.waitForText("Saved Game Summary")) << term.text();
        auto tracer = term.editorPid();
        ASSERT_TRUE(tracer.has_value());
        const pid_t pid = editorUnder(*tracer);
        term.keys({"Escape"});
        halfWay();
        ::kill(pid, c.number);
        EXPECT_EQ(term.exitStatus(), 128 + c.number) << term.text();
        if (c.saveFails) {
            EXPECT_NE(term.joinedHistory().find(
                          "quelm: ended by SIGTERM; changes discarded, only SAVEGAME.WBK was "
                          "written, by the save that failed: it holds SAVEGAME.WLD as it was"),
                      std::string::npos)
                << term.joinedHistory();
        }
    }
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kAsRead);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), c.saveFails ? kAsRead : kSaved);
    EXPECT_TRUE(onlyTheTwoFiles(dir)) << "no temporary file is left";
}

INSTANTIATE_TEST_SUITE_P(
    Saving, SignalDuringTheSave,
    testing::Values(
        SignalCase{"HeadlessSigterm", SIGTERM, false}, SignalCase{"HeadlessSigint", SIGINT, false},
        SignalCase{"HeadlessSighup", SIGHUP, false}, SignalCase{"TerminalSigterm", SIGTERM, true},
        SignalCase{"TerminalSigint", SIGINT, true}, SignalCase{"TerminalSighup", SIGHUP, true},
        SignalCase{"TerminalSigusr1", SIGUSR1, true},
        SignalCase{"HeadlessSigtermSaveFails", SIGTERM, false, true},
        SignalCase{"TerminalSigtermSaveFails", SIGTERM, true, true}),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST(Saving, KillNineAtAnyMomentLeavesEveryFileOldOrNewAndNothingElse) {
    TempDir dir;
    std::mt19937 random(20261224);
    auto reset = [&] {
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
    };
    auto start = [&] {
        pid_t pid = ::fork();
        if (pid == 0) {
            int in[2];
            if (::pipe(in) != 0 || ::write(in[1], "\x1b", 1) != 1) ::_exit(126);
            ::close(in[1]);
            ::dup2(in[0], 0);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            // The history off: its writes before the backup's would move
            // the moments the kills aim at.
            ::setenv("QUELM_HISTORY", "0", 1);
            ::execl(QUELM_BINARY, QUELM_BINARY, static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };
    auto spin = [](std::chrono::nanoseconds span) {
        auto until = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < until) {
        }
    };

    // How long a whole run takes, to spread kills over it.
    reset();
    auto began = std::chrono::steady_clock::now();
    pid_t first = start();
    int w = 0;
    ::waitpid(first, &w, 0);
    ASSERT_TRUE(WIFEXITED(w) && WEXITSTATUS(w) == 0);
    const auto whole = std::chrono::steady_clock::now() - began;

    int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Runs until 400 kills have landed before the run could end by itself,
    // and at least one of them between the backup's placing and the save
    // file's: that window is a small part of a run, so on a loaded machine
    // 400 kills may all miss it.
    int kills = 0, between = 0, leftovers = 0;
    constexpr int kKills = 400, kMostRuns = 4000;
    for (int run = 0; (kills < kKills || between == 0) && run < kMostRuns; ++run) {
        reset();
        int wd = ::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE | IN_MOVED_TO);
        pid_t pid = start();
        if (run % 2 == 0) {
            // Anywhere in the run's life.
            spin(std::chrono::nanoseconds(std::uniform_int_distribution<long>(
                0, std::chrono::duration_cast<std::chrono::nanoseconds>(whole).count())(random)));
        } else {
            // Once the save starts putting files in place, within a fraction of a millisecond.
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, 5000) == 1) {
                spin(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 400)(random)));
            }
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &w, 0);
        if (WIFSIGNALED(w) && WTERMSIG(w) == SIGKILL) ++kills;
        ::inotify_rm_watch(watch, wd);
        char drain[4096];
        while (::read(watch, drain, sizeof drain) > 0) {
        }

        const Bytes save = fixture::readFile(dir / "SAVEGAME.WLD");
        const Bytes backup = fixture::readFile(dir / "SAVEGAME.WBK");
        ASSERT_TRUE(save == kAsRead || save == kSaved) << "run " << run << ": a torn save file";
        ASSERT_TRUE(backup == kOldBackup || backup == kAsRead) << "run " << run << ": torn backup";
        ASSERT_TRUE(save == kAsRead || backup == kAsRead) << "run " << run << ": backup first";
        if (save == kAsRead && backup == kAsRead) ++between;
        for (const std::string& entry : dir.entries()) {
            if (entry == "SAVEGAME.WLD" || entry == "SAVEGAME.WBK") continue;
            ASSERT_TRUE(isLeftoverTempName(entry, "SAVEGAME.WLD") ||
                        isLeftoverTempName(entry, "SAVEGAME.WBK"))
                << "run " << run << " left " << entry;
            ++leftovers;
        }
    }
    ::close(watch);
    EXPECT_GE(kills, kKills);
    EXPECT_GT(between, 0) << "no kill came between the backup and the save file";
    // The next whole save clears what the killed ones left.
    reset();
    pid_t last = start();
    ::waitpid(last, &w, 0);
    EXPECT_TRUE(WIFEXITED(w) && WEXITSTATUS(w) == 0);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kSaved);
    EXPECT_TRUE(onlyTheTwoFiles(dir)) << leftovers << " leftovers seen on the way";
}

TEST(Saving, AFailedFolderSyncAfterTheRenameSaysTheEditsAreIn) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is needed to fail a folder sync";
    noLeakCheckUnderStrace();
    TempDir dir;
    fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
    // fsync 1 and 2 flush the two files, 3 the folder after the backup's
    // rename, 4 the folder after the save file's: with the history off,
    // whose own syncs would come between.
    Editor editor(dir.path(),
                  {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e", "trace=fsync", "-e",
                   "inject=fsync:error=EIO:when=4"},
                  [] { return ::setenv("QUELM_HISTORY", "0", 1) == 0; });
    editor.keys("\x1b");
    editor.endKeys();
    EXPECT_EQ(editor.wait(), 1);
    EXPECT_NE(fixture::dumpWindowText(editor.screen()).find("FATAL ERROR:  Unable to save changes"),
              std::string::npos)
        << editor.screen();
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kSaved);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kAsRead);
    for (const char* line :
         {"quelm: the save failed: SAVEGAME.WLD: its folder could not be synced\n",
          "quelm: SAVEGAME.WBK holds SAVEGAME.WLD as it was before this save\n",
          "quelm: SAVEGAME.WLD holds the edits, but a crash may still undo that: its folder "
          "could not be synced\n"})
        EXPECT_NE(editor.errors().find(line), std::string::npos) << editor.errors();
}

TEST(Saving, WhereTheFileSystemCannotExchangeFilesTheyAreRenamedIntoPlace) {
    if (!fs::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is needed to refuse the exchange";
    noLeakCheckUnderStrace();
    for (bool oldBackup : {true, false}) {
        TempDir dir;
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        if (oldBackup) fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
        // As a file system without RENAME_EXCHANGE answers.
        Editor editor(dir.path(), {"/usr/bin/strace", "-qq", "-o", "/dev/null", "-e",
                                   "trace=renameat2", "-e", "inject=renameat2:error=EINVAL"});
        editor.keys("\x1b");
        editor.endKeys();
        EXPECT_EQ(editor.wait(), 0) << oldBackup << editor.errors();
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kSaved) << oldBackup;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kAsRead) << oldBackup;
        EXPECT_TRUE(onlyTheTwoFiles(dir)) << oldBackup;
    }
}

TEST(Saving, ABackupIsNeverReadableByMoreThanTheSaveFile) {
    struct Case {
        const char* label;
        mode_t save;
        std::optional<mode_t> oldBackup;
        mode_t backupAfter;
    } const cases[] = {
        {"new backup of a 0600 file", 0600, std::nullopt, 0600},
        {"new backup of a 0640 file", 0640, std::nullopt, 0640},
        {"0644 backup of a 0600 file", 0600, 0644, 0600},
        {"0600 backup of a 0644 file", 0644, 0600, 0600},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        ::chmod((dir / "SAVEGAME.WLD").c_str(), c.save);
        if (c.oldBackup) {
            fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
            ::chmod((dir / "SAVEGAME.WBK").c_str(), *c.oldBackup);
        }
        auto run = fixture::runQuelm(dir.path(), {}, "\x1b");
        EXPECT_EQ(run.status, 0) << c.label;
        EXPECT_EQ(modeOf(dir / "SAVEGAME.WBK"), c.backupAfter) << c.label;
        EXPECT_EQ(modeOf(dir / "SAVEGAME.WLD"), c.save) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kAsRead) << c.label;
    }
}

TEST(Saving, AFileWhoseOwnerCannotBeKeptIsNotReplaced) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
    constexpr uid_t kOther = 65533;
    // Another user's file that nobody may write, in a folder anyone may
    // write: a replacement would belong to nobody, so none is made.
    fixture::ReachableBinary binary;
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
    ASSERT_EQ(::chown((dir / "SAVEGAME.WLD").c_str(), kOther, kOther), 0);
    ::chmod((dir / "SAVEGAME.WLD").c_str(), 0666);
    auto run = fixture::runQuelmWith(
        dir.path(), {}, "\x1b", [] { return fixture::becomeUser(fixture::kNobody); },
        binary.path());
    if (run.status == fixture::kChildSetupFailed) GTEST_SKIP() << "cannot run as another user";
    EXPECT_TRUE(fixture::endedOnRefusedSave(run)) << run.output;
    EXPECT_NE(run.errors.find("SAVEGAME.WLD: cannot keep the owner and group of the file it "
                              "replaces"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kAsRead);
    struct stat st {};
    ::stat((dir / "SAVEGAME.WLD").c_str(), &st);
    EXPECT_EQ(st.st_uid, kOther);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << "no backup either";
}

TEST(Saving, OnlyARegularFileIsLoaded) {
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;
    } const cases[] = {
        {"FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); }},
        {"device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
        {"folder", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.make(dir / "SAVEGAME.WLD");
        // A FIFO without a writer would block the open: the run must end at
        // once. No key is sent: the editor may be gone before it could be
        // written, and an editor that loaded the file would end on the
        // closed input with another screen.
        Editor editor(dir.path());
        editor.endKeys();
        EXPECT_EQ(editor.wait(), 1) << c.label;
        EXPECT_EQ(editor.screen(), "FATAL ERROR:  Unable to open SAVEGAME.WLD\n") << c.label;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << c.label;
    }
}

// The questions of ESC when the file changed on disk: window (25, 21) is
// screen (27, 23), light green on blue, as the F10 question.
constexpr const char* kMerge = "File changed since read, merge?";
constexpr const char* kOverwrite = "File changed since read, overwrite?";

bool summaryShown(const std::string& text) {
    return text.find("Saved Game Summary") != std::string::npos &&
           text.find("SAVEGAME.WLD") != std::string::npos;
}

void expectQuestionInPlace(const fixture::TmuxSession& term, const char* question) {
    ASSERT_TRUE(term.waitForText(question)) << term.text();
    auto cells = term.cells();
    ASSERT_GE(cells.size(), 23u);
    ASSERT_GE(cells[22].size(), 27u);
    EXPECT_EQ(cells[22][26].glyph, "F");
    EXPECT_EQ(cells[22][26].foreground, 10);
    EXPECT_EQ(cells[22][26].background, 4);
}

bool questionGone(const std::string& text) {
    return text.find("File changed since read") == std::string::npos;
}

// The game's writes while the editor is open: game 1 (a new game) alone, or
// game 0 too.
SaveImage byTheGame(bool game0Too) {
    SaveImage newer = trimmedOnLoadImage();
    fixture::occupy(newer, 1, "By the game", 1, 2, 0);
    if (game0Too) newer.slot(0).set(Slot::victory, 300);
    return newer;
}

// Game `game` of `from` put into `into`.
SaveImage withGame(SaveImage into, const SaveImage& from, int game) {
    std::copy_n(from.slot(game).bytes(), kSlotSize,
                into.bytes.begin() + static_cast<std::ptrdiff_t>(kSlotSize * game));
    return into;
}

TEST(Saving, AFileChangedOnDiskInAnotherGameIsMergedOnlyWhenTheUserSaysSo) {
    // The game writes game 1 while the editor, which only trimmed game 4's
    // series list at load, is open.
    for (bool yes : {false, true}) {
        TempDir dir;
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
        fixture::TmuxSession term(dir.path(), {});
        ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
        const SaveImage newer = byTheGame(false);
        fixture::writeImage(dir / "SAVEGAME.WLD", newer);
        term.keys({"Escape"});
        expectQuestionInPlace(term, kMerge);
        if (!yes) {
            term.keys({"x", "n"});
            ASSERT_TRUE(term.waitFor(questionGone));
            EXPECT_NE(term.text().find("Saved Game Summary"), std::string::npos)
                << "back on the summary";
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(newer));
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kOldBackup);
            // The edits are kept: F10 still asks before they are lost.
            term.keys({"F10"});
            ASSERT_TRUE(term.waitForText("Changes will be lost, Exit?"));
            term.keys({"y"});
            EXPECT_EQ(term.exitStatus(), 0);
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(newer));
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kOldBackup);
        } else {
            term.keys({"y"});
            EXPECT_EQ(term.exitStatus(), 0) << term.text();
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(newer))
                << "the file as it was on disk goes to the backup";
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"),
                      fixture::bytesOf(fixture::afterLoadTrim(newer)))
                << "the game's game 1 and the trim of game 4";
            EXPECT_NE(
                term.joinedHistory().find("quelm: saved SAVEGAME.WLD with the changes made on "
                                          "disk to game 1 merged in; the file as changed on disk "
                                          "is in SAVEGAME.WBK"),
                std::string::npos)
                << term.joinedHistory();
        }
        EXPECT_TRUE(onlyTheTwoFiles(dir));
    }
}

TEST(Saving, AGameChangedOnBothSidesIsAskedAboutAsAnOverwriteThatKeepsTheOtherGames) {
    TempDir dir;
    fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
    fixture::TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    term.keys({"0", "Right", "+"});
    ASSERT_TRUE(term.waitForText("Bronze Star       1")) << term.text();
    term.keys({"Escape"});
    ASSERT_TRUE(term.waitFor(summaryShown));
    const SaveImage newer = byTheGame(true);
    fixture::writeImage(dir / "SAVEGAME.WLD", newer);
    term.keys({"Escape"});
    expectQuestionInPlace(term, kOverwrite);
    EXPECT_EQ(term.text().find(kMerge), std::string::npos);
    term.keys({"Y"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    SaveImage edited = fixture::afterLoadTrim(trimmedOnLoadImage());
    edited.slot(0).set(Slot::bronzeStars, 1);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"),
              fixture::bytesOf(withGame(fixture::afterLoadTrim(newer), edited, 0)))
        << "the edited game 0 and the game's game 1";
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(newer));
    EXPECT_NE(
        term.joinedHistory().find("quelm: saved SAVEGAME.WLD with the changes made on disk to "
                                  "game 1 merged in; the edits replaced the changes made on disk "
                                  "to game 0; the file as changed on disk is in SAVEGAME.WBK"),
        std::string::npos)
        << term.joinedHistory();
}

// Another user's program that holds a shared lock on a file (read access
// is enough, as `flock -s FILE sleep`) until this ends.
class SharedLockOfAnotherUser {
  public:
    SharedLockOfAnotherUser(const fs::path& file, uid_t uid) {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int fd = -1;
            const bool held = fixture::becomeUser(uid) &&
                              (fd = ::open(file.c_str(), O_RDONLY)) >= 0 &&
                              ::flock(fd, LOCK_SH) == 0;
            if (::write(ready[1], held ? "y" : "n", 1) != 1) ::_exit(1);
            char ignored;
            (void)::read(release[0], &ignored, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        release_ = release[1];
        char answer = 'n';
        held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
    }
    ~SharedLockOfAnotherUser() { letGo(); }
    SharedLockOfAnotherUser(const SharedLockOfAnotherUser&) = delete;
    SharedLockOfAnotherUser& operator=(const SharedLockOfAnotherUser&) = delete;
    bool held() const { return held_; }
    void letGo() {
        if (release_ < 0) return;
        ::close(release_);
        release_ = -1;
        ::waitpid(pid_, nullptr, 0);
    }

  private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool held_ = false;
};

// A small tmpfs over a folder for the length of a test: a disk that fills.
class SmallDisk {
  public:
    explicit SmallDisk(const fs::path& at) : at_(at) {
        mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=12k,mode=0755") == 0;
        error_ = errno;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    std::string why() const { return std::strerror(error_); }
    // Room enough for every save from now on.
    bool grow() const {
        return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT, "size=1m,mode=0755") == 0;
    }

  private:
    fs::path at_;
    bool mounted_ = false;
    int error_ = 0;
};

void expectRefusalInPlace(const fixture::TmuxSession& term, const std::string& message) {
    // Past the ten seconds a save waits for another program's lock.
    ASSERT_TRUE(term.waitFor(
        [&](const std::string& text) { return text.find(message) != std::string::npos; },
        std::chrono::seconds(20)))
        << term.text();
    auto cells = term.cells();
    ASSERT_GE(cells.size(), 23u);
    ASSERT_GE(cells[22].size(), 27u);
    std::string row;
    for (std::size_t column = 26; column < cells[22].size(); ++column)
        row += cells[22][column].glyph;
    EXPECT_TRUE(row.starts_with(message)) << row;
    EXPECT_EQ(cells[22][26].foreground, 10);
    EXPECT_EQ(cells[22][26].background, 4);
}

TEST(Saving, ARefusedSaveKeepsTheEditsUntilEscSavesThemOrF10DiscardsThem) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to stand in another user, a mount and modes";
    constexpr uid_t kOther = 65533;
    struct Case {
        const char* label;
        bool asNobody;  // the editor runs as nobody, who owns the folder
        bool smallDisk;
        std::function<bool(const TempDir& dir)> refuse;  // while the editor is open
        std::string message;                             // from window column 25
        std::function<void()> mend;                      // before the key that clears it
        bool thenEsc;                                    // else F10
    };
    std::unique_ptr<SharedLockOfAnotherUser> lock;
    std::unique_ptr<SmallDisk> disk;
    std::string folderToMend;
    const Case cases[] = {
        {"another user's shared lock, ESC again once it is gone", false, false,
         [&](const TempDir& dir) {
             lock = std::make_unique<SharedLockOfAnotherUser>(dir / "SAVEGAME.WLD", kOther);
             return lock->held();
         },
         "Unable to save changes: locked by another program", [&] { lock->letGo(); }, true},
        {"a folder made read-only, ESC again once it is writable", true, false,
         [&](const TempDir& dir) {
             folderToMend = dir.path().string();
             return ::chmod(dir.path().c_str(), 0555) == 0;
         },
         "Unable to save changes: SAVEGAME.WBK: Permission",
         [&] { ::chmod(folderToMend.c_str(), 0755); }, true},
        {"a full disk, ESC again once there is room", false, true,
         [](const TempDir&) { return true; }, "Unable to save changes: SAVEGAME.WBK: No space",
         [&] { ASSERT_TRUE(disk->grow()); }, true},
        {"a full disk, then F10", false, true, [](const TempDir&) { return true; },
         "Unable to save changes: SAVEGAME.WBK: No space", [] {}, false},
    };
    fixture::ReachableBinary binary;
    for (const Case& c : cases) {
        TempDir dir;
        if (c.smallDisk) {
            disk = std::make_unique<SmallDisk>(dir.path());
            if (!disk->mounted()) GTEST_SKIP() << "this machine mounts no tmpfs: " << disk->why();
        }
        ::chmod(dir.path().c_str(), 0755);
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        if (c.asNobody) {
            ASSERT_EQ(::chown(dir.path().c_str(), fixture::kNobody, fixture::kNobody), 0);
            ASSERT_EQ(::chown((dir / "SAVEGAME.WLD").c_str(), fixture::kNobody, fixture::kNobody),
                      0);
        }
        std::vector<std::string> args;
        const char* program = binary.path();
        if (c.asNobody) {
            args = {"--reuid=65534", "--regid=65534", "--clear-groups", binary.path()};
            program = "/usr/bin/setpriv";
        }
        fixture::TmuxSession term(dir.path(), args, 80, 25, "xterm-256color", "C.UTF-8", program);
        ASSERT_TRUE(term.waitFor(summaryShown)) << c.label << "\n" << term.text();
        ASSERT_TRUE(c.refuse(dir)) << c.label;
        // An edit of game 0, then ESC on the summary.
        term.keys({"0", "Right", "+"});
        ASSERT_TRUE(term.waitForText("Bronze Star       1")) << c.label << "\n" << term.text();
        term.keys({"Escape"});
        ASSERT_TRUE(term.waitFor(summaryShown)) << c.label;
        term.keys({"Escape"});
        expectRefusalInPlace(term, c.message);
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kAsRead) << c.label;
        c.mend();
        term.keys({"x"});
        ASSERT_TRUE(term.waitFor([](const std::string& text) {
            return text.find("Unable to save changes") == std::string::npos;
        })) << c.label;
        EXPECT_NE(term.text().find("Saved Game Summary"), std::string::npos) << c.label;
        if (c.thenEsc) {
            term.keys({"Escape"});
            EXPECT_EQ(term.exitStatus(), 0) << c.label << "\n" << term.text();
            SaveImage edited = fixture::afterLoadTrim(trimmedOnLoadImage());
            edited.slot(0).set(Slot::bronzeStars, 1);
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(edited))
                << c.label << ": the edits are kept";
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kAsRead) << c.label;
            EXPECT_NE(term.joinedHistory().find(
                          "quelm: saved SAVEGAME.WLD; the file as it was read is in SAVEGAME.WBK"),
                      std::string::npos)
                << c.label << "\n"
                << term.joinedHistory();
        } else {
            term.keys({"F10"});
            ASSERT_TRUE(term.waitForText("Changes will be lost, Exit?")) << c.label;
            term.keys({"y"});
            EXPECT_EQ(term.exitStatus(), 0) << c.label << "\n" << term.text();
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kAsRead) << c.label;
            EXPECT_FALSE(fs::exists(dir / "SAVEGAME.WBK")) << c.label;
            // The edits are kept in the history, as F10 after a refused save keeps them.
            EXPECT_NE(term.joinedHistory().find(
                          "quelm: F10 after the save failed; the changes were not saved: they are "
                          "kept as generation 1 (quelm --restore 1 -- SAVEGAME.WLD)"),
                      std::string::npos)
                << c.label << "\n"
                << term.joinedHistory();
        }
        // What the refused save left is said after a run that then ends
        // without saving; a save after it has the last word.
        EXPECT_EQ(term.joinedHistory().find("quelm: the save failed: ") != std::string::npos,
                  !c.thenEsc)
            << c.label << "\n"
            << term.joinedHistory();
        lock.reset();
        disk.reset();
    }
}

TEST(Saving, ASaveFileWithOtherNamesIsSplitAndSaysSo) {
    struct Case {
        const char* label;
        std::vector<const char*> links;  // hard links of the save file
        int others;
    } const cases[] = {
        {"one other name", {"other.wld"}, 1},
        {"two other names", {"other.wld", "third.wld"}, 2},
        // A backup that is a name of the save file is not counted.
        {"the backup among them", {"SAVEGAME.WBK", "other.wld"}, 1},
        {"the backup alone", {"SAVEGAME.WBK"}, 0},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        for (const char* link : c.links) fs::create_hard_link(dir / "SAVEGAME.WLD", dir / link);
        auto run = fixture::runQuelm(dir.path(), {}, "\x1b");
        EXPECT_EQ(run.status, 0) << c.label << "\n" << run.errors;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kSaved) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kAsRead) << c.label;
        for (const char* link : c.links)
            EXPECT_EQ(fixture::readFile(dir / link), kAsRead) << c.label << ": " << link;
        const std::string note =
            "quelm: SAVEGAME.WLD has " + std::to_string(c.others) +
            " other name(s) (hard links); they still hold the file as it was\n";
        EXPECT_EQ(run.errors, c.others > 0 ? note : "") << c.label;
    }
}

TEST(Saving, APrivateSaveFileThatVanishedIsWrittenAnewWithItsModeAndSaysSo) {
    TempDir dir;
    fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
    ::chmod((dir / "SAVEGAME.WLD").c_str(), 0600);
    Editor editor(dir.path());
    // A first key, so that the load is surely over before the file goes.
    editor.keys("+");
    ASSERT_TRUE(editor.keysTaken());
    fs::remove(dir / "SAVEGAME.WLD");
    editor.keys("\x1b");
    editor.endKeys();
    EXPECT_EQ(editor.wait(), 0) << editor.screen() << editor.errors();
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kSaved);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kAsRead);
    EXPECT_EQ(modeOf(dir / "SAVEGAME.WLD"), 0600u);
    EXPECT_EQ(modeOf(dir / "SAVEGAME.WBK"), 0600u) << "the backup holds what the 0600 file held";
    EXPECT_EQ(editor.errors(),
              "quelm: SAVEGAME.WLD had vanished since it was read; it was written anew with the "
              "mode it had\n");
}

TEST(Saving, TwoEditorsOnOneFileLoseNeitherVersion) {
    TempDir dir;
    fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
    fixture::TmuxSession first(dir.path(), {}), second(dir.path(), {});
    ASSERT_TRUE(first.waitFor(summaryShown)) << first.text();
    ASSERT_TRUE(second.waitFor(summaryShown)) << second.text();
    // The first edits game 0's bronze stars and saves; the second edits game
    // 4's and saves after the first.
    first.keys({"0", "Right", "+"});
    ASSERT_TRUE(first.waitForText("Bronze Star       1")) << first.text();
    first.keys({"Escape"});
    ASSERT_TRUE(first.waitFor(summaryShown));
    first.keys({"Escape"});
    EXPECT_EQ(first.exitStatus(), 0);
    SaveImage byFirst = fixture::afterLoadTrim(trimmedOnLoadImage());
    byFirst.slot(0).set(Slot::bronzeStars, 1);
    ASSERT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(byFirst));

    second.keys({"4", "Right", "+"});
    ASSERT_TRUE(second.waitForText("Bronze Star       1")) << second.text();
    second.keys({"Escape"});
    ASSERT_TRUE(second.waitFor(summaryShown));
    second.keys({"Escape"});
    expectQuestionInPlace(second, kMerge);
    second.keys({"N"});
    ASSERT_TRUE(second.waitFor(questionGone));
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(byFirst));
    second.keys({"Escape"});
    expectQuestionInPlace(second, kMerge);
    second.keys({"Y"});
    EXPECT_EQ(second.exitStatus(), 0);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(byFirst))
        << "the first editor's save is the backup";
    SaveImage both = byFirst;
    both.slot(4).set(Slot::bronzeStars, 1);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(both));
    EXPECT_TRUE(onlyTheTwoFiles(dir));
}

// Headless, the keys written into the pipe a few at a time, the game's
// write made once the editor has taken the keys before it.
TEST(Saving, HeadlessTheGamesWriteBetweenKeysIsMergedOrAskedAbout) {
    const std::string right = std::string(1, '\0') + "M", esc = "\x1b";
    const std::string editGame0 = "0" + right + "+" + esc;
    SaveImage edited = fixture::afterLoadTrim(trimmedOnLoadImage());
    edited.slot(0).set(Slot::bronzeStars, 1);
    struct Case {
        const char* label;
        std::string before;  // keys taken before the game writes
        bool game0Too;       // the game also writes game 0
        std::string after;
        std::optional<SaveImage> saved;
    };
    const SaveImage newer = byTheGame(false), newerBoth = byTheGame(true);
    const Case cases[] = {
        {"another game changed on disk, yes to merge", editGame0, false, esc + "y",
         withGame(fixture::afterLoadTrim(newer), edited, 0)},
        {"no to merge keeps the edits for a later yes", editGame0, false, esc + "n" + esc + "Y",
         withGame(fixture::afterLoadTrim(newer), edited, 0)},
        {"no to merge, then F10", editGame0, false, esc + "n" + std::string(1, '\0') + "Dy",
         std::nullopt},
        {"only the load's trim against a changed game", "", true, esc + "y",
         fixture::afterLoadTrim(newerBoth)},
        {"the same game changed on both sides, yes to overwrite", editGame0, true, esc + "y",
         withGame(fixture::afterLoadTrim(newerBoth), edited, 0)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
        Editor editor(dir.path());
        // A first key, so that the load is surely over before the game writes.
        editor.keys("+" + c.before);
        ASSERT_TRUE(editor.keysTaken()) << c.label;
        const SaveImage& disk = c.game0Too ? newerBoth : newer;
        fixture::writeImage(dir / "SAVEGAME.WLD", disk);
        for (char key : c.after) {
            editor.keys(std::string(1, key));
            ASSERT_TRUE(editor.keysTaken()) << c.label;
        }
        editor.endKeys();
        EXPECT_EQ(editor.wait(), 0) << c.label << "\n" << editor.screen() << editor.errors();
        if (!c.saved) {
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(disk)) << c.label;
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kOldBackup) << c.label;
            continue;
        }
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(*c.saved)) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(disk))
            << c.label << ": the backup is the file as it was on disk";
        EXPECT_TRUE(onlyTheTwoFiles(dir)) << c.label;
    }
}

// Exit status of cmp on two files: 0 when they are the same byte for byte.
int cmpStatus(const fs::path& a, const fs::path& b) {
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("cmp", "cmp", a.c_str(), b.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int w = 0;
    ::waitpid(pid, &w, 0);
    return WIFEXITED(w) ? WEXITSTATUS(w) : 128;
}

TEST(Saving, TheBackupIsTheSaveFileByteForByteWhateverItsLength) {
    struct Case {
        const char* label;
        std::size_t length;
    };
    const Case cases[] = {
        {"empty", 0}, {"short", 6000}, {"long by 8", 6632}, {"1 MiB", std::size_t{1} << 20}};
    const std::string keys = std::string("0") + '\0' + "M+\x1b\x1b";
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::uint8_t> original = kAsRead;
        original.resize(c.length, 0xE7);
        fixture::writeFile(dir / "SAVEGAME.WLD", original);
        fixture::writeFile(dir / "ORIGINAL", original);
        fixture::ProgramRun run = fixture::runQuelm(dir.path().string(), {}, keys);
        EXPECT_EQ(run.status, 0) << c.label << "\n" << run.output << run.errors;
        EXPECT_EQ(cmpStatus(dir / "SAVEGAME.WBK", dir / "ORIGINAL"), 0)
            << c.label << ": the backup is the file as it was";
        SaveImage saved;
        std::copy_n(original.begin(), std::min(original.size(), kImageSize), saved.bytes.begin());
        // The edit (game 0's bronze stars) over the load's trim of game 4,
        // where the file holds game 4's series list.
        if (c.length > kSlotSize * 4 + Slot::seriesList + 1) saved = fixture::afterLoadTrim(saved);
        saved.slot(0).set(Slot::bronzeStars, saved.slot(0).get(Slot::bronzeStars) + 1);
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(saved))
            << c.label << ": the save file has 6624 bytes";
        EXPECT_EQ(run.errors, "quelm: SAVEGAME.WLD was " + std::to_string(c.length) +
                                  " bytes long, not 6624: it is saved with 6624 bytes, and "
                                  "SAVEGAME.WBK keeps the original byte for byte\n")
            << c.label;
    }
    // One byte more than a backup keeps: refused at ESC, nothing written,
    // and the notes say what each file holds, a backup that is not there
    // called so.
    for (bool oldBackup : {false, true}) {
        TempDir dir;
        std::vector<std::uint8_t> huge = kAsRead;
        huge.resize((std::size_t{1} << 20) + 1, 0xE7);
        fixture::writeFile(dir / "SAVEGAME.WLD", huge);
        if (oldBackup) fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
        fixture::ProgramRun run = fixture::runQuelm(dir.path().string(), {}, keys);
        EXPECT_TRUE(fixture::endedOnRefusedSave(run)) << run.output;
        EXPECT_EQ(run.errors,
                  "quelm: the save failed: SAVEGAME.WLD: longer than 1 MiB (1048576 bytes), more "
                  "than the backup keeps\n" +
                      std::string(oldBackup ? "quelm: SAVEGAME.WBK is as it was\n"
                                            : "quelm: SAVEGAME.WBK was not written (there was none "
                                              "before)\n") +
                      "quelm: SAVEGAME.WLD is as it was: the edits are not in it\n"
                      "quelm: the changes were not saved: they are kept as generation 1 (quelm "
                      "--restore 1 -- SAVEGAME.WLD)\n")
            << oldBackup;
        EXPECT_EQ(dir.entries(), oldBackup
                                     ? (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"})
                                     : std::vector<std::string>{"SAVEGAME.WLD"});
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), huge);
    }
}

}  // namespace
