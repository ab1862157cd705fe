// The built binary saving while another user or program works against it:
// the game writing the save file at any moment of the save, a link that
// another user keeps making and removing where the backup goes, backups
// planted or owned by other users and groups, a save file or backup that is
// a mount point, names too long for a temporary name beside them, a backup
// that is the save file through a link, and a signal while the save waits
// for another program's lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "files/posix_files.h"
#include "files/replacement.h"
#include "run_quelm.h"
#include "save_builder.h"

namespace {

namespace fs = std::filesystem;
using fixture::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Game 1's series list is trimmed on load, so ESC saves with no edit made.
SaveImage trimmedOnLoad() {
    SaveImage image = fixture::emptyImage();
    fixture::occupy(image, 0, "Race run", 0, 3, 1);
    fixture::addGameTrimmedOnLoad(image);
    return image;
}

const Bytes kAsRead = fixture::bytesOf(trimmedOnLoad());
const Bytes kSaved = fixture::bytesOf(fixture::afterLoadTrim(trimmedOnLoad()));
const Bytes kOldBackup(kImageSize, 0x42);

constexpr uid_t kOther = 65533;  // the other user, who works against the save

struct stat statOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
}

// Makes `path` a new file of `uid`:`gid` with `mode` holding `data`. (A
// new one: root may not open another user's file in a sticky folder for
// writing while fs.protected_regular is on, which other tests may turn on.)
void plant(const fs::path& path, const Bytes& data, uid_t uid, gid_t gid, mode_t mode) {
    std::error_code ignored;
    fs::remove(path, ignored);
    fixture::writeFile(path, data);
    ASSERT_EQ(fixture::readFile(path), data) << path;
    ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A folder as /tmp is: owned by root, sticky, anyone may write.
void makeSticky(const TempDir& dir) {
    ::chmod(dir.path().c_str(), 01777);
}

bool refusedWith(const fixture::ProgramRun& run, const std::string& reason) {
    return fixture::endedOnRefusedSave(run) && run.errors.find(reason) != std::string::npos &&
           run.errors.find("quelm: SAVEGAME.WBK is as it was") != std::string::npos;
}

// Another user who, until this ends, makes a link at `at` to each of
// `targets` in turn and removes it again, as fast as the machine goes.
class LinkLoop {
  public:
    LinkLoop(const fs::path& at, std::vector<fs::path> targets) {
        pid_ = ::fork();
        if (pid_ != 0) return;
        if (!fixture::becomeUser(kOther)) ::_exit(fixture::kChildSetupFailed);
        for (std::size_t i = 0;; ++i) {
            (void)::symlink(targets[i % targets.size()].c_str(), at.c_str());
            (void)::unlink(at.c_str());
        }
    }
    ~LinkLoop() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    LinkLoop(const LinkLoop&) = delete;
    LinkLoop& operator=(const LinkLoop&) = delete;

  private:
    pid_t pid_ = -1;
};

// The game's writes in the race below: the whole file, game 2 renamed
// after the round, so that each round's write is its own.
Bytes gamesWrite(int round) {
    SaveImage image = trimmedOnLoad();
    fixture::occupy(image, 2, "Round " + std::to_string(round), 1, 2, 0);
    return fixture::bytesOf(image);
}

using Clock = std::chrono::steady_clock;

// One save, by the editor (ESC) or by --import, with the game writing the
// whole save file `delay` after the save was asked for (never, without a
// delay): in place (one pwrite) or by rename. Returns how long the run
// took from that moment, and its exit status.
struct RaceRound {
    bool import;
    bool inPlace;
    std::optional<Clock::duration> delay;
};

constexpr const char* kPatch = R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})";

// A real-time scheduling priority for the calling thread while this lives,
// where the machine grants one.
class RealTimeWhileAlive {
  public:
    RealTimeWhileAlive() {
        sched_param param{};
        param.sched_priority = 1;
        set_ = ::sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    }
    ~RealTimeWhileAlive() {
        sched_param param{};
        if (set_) ::sched_setscheduler(0, SCHED_OTHER, &param);
    }
    RealTimeWhileAlive(const RealTimeWhileAlive&) = delete;
    RealTimeWhileAlive& operator=(const RealTimeWhileAlive&) = delete;

  private:
    bool set_ = false;
};

struct RaceRun {
    Clock::duration took{};
    int status = -1;
    // The game's write went in place into a file that the save file's name
    // no longer gave once it was made: the save had put its own file in
    // place between the game's open and its write. Written after the save's
    // look at the file it replaced, that is the one write a save cannot see.
    bool intoAReplacedFile = false;
};

RaceRun raceOnce(const fs::path& dir, const Bytes& write, const RaceRound& round) {
    int in[2];
    if (::pipe(in) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::close(in[0]);
        ::close(in[1]);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        if (round.import)
            ::execl(QUELM_BINARY, QUELM_BINARY, "--import", "patch.json",
                    static_cast<char*>(nullptr));
        else
            ::execl(QUELM_BINARY, QUELM_BINARY, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(in[0]);
    const fs::path save = dir / "SAVEGAME.WLD", staged = dir / "game.tmp";
    if (!round.inPlace) fixture::writeFile(staged, write);
    Clock::time_point asked;
    if (round.import) {
        asked = Clock::now();
        ::close(in[1]);
    } else {
        // A first key, taken once the editor shows the summary; then ESC.
        if (::write(in[1], "+", 1) != 1) ADD_FAILURE() << "key not sent";
        for (int queued = 1; queued != 0;) {
            if (::ioctl(in[1], FIONREAD, &queued) != 0) break;
            std::this_thread::yield();
        }
        if (::write(in[1], "\x1b", 1) != 1) ADD_FAILURE() << "key not sent";
        asked = Clock::now();
        ::close(in[1]);
    }
    bool intoAReplacedFile = false;
    auto ended = [&] {
        int w = 0;
        ::waitpid(pid, &w, 0);
        return RaceRun{Clock::now() - asked, WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w),
                       intoAReplacedFile};
    };
    if (!round.delay) return ended();
    while (Clock::now() < asked + *round.delay) {
    }
    if (round.inPlace) {
        // The open and the write as one moment, as a game that opens the
        // file to write it: at a real-time priority where the machine
        // allows it, no other process runs between them. A write through a
        // handle opened before the save put the new file in place, made
        // after the save's last look at the file it replaced, is the one
        // write a save cannot see.
        RealTimeWhileAlive moment;
        int fd = ::open(save.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0 ||
            ::pwrite(fd, write.data(), write.size(), 0) != static_cast<ssize_t>(write.size()))
            ADD_FAILURE() << "the game's write failed";
        struct stat written {
        }, named{};
        intoAReplacedFile = ::fstat(fd, &written) == 0 &&
                            (::stat(save.c_str(), &named) != 0 || named.st_ino != written.st_ino ||
                             named.st_dev != written.st_dev);
        ::close(fd);
    } else if (::rename(staged.c_str(), save.c_str()) != 0) {
        ADD_FAILURE() << "the game's rename failed";
    }
    return ended();
}

struct RaceShard {
    const char* name;
    bool import;
    int saves;
};

class TheGamesWriteDuringTheSave : public testing::TestWithParam<RaceShard> {};

// The game writes the save file while the editor or --import saves it: the
// write must end up in the save file or in the backup, whenever it comes.
TEST_P(TheGamesWriteDuringTheSave, IsNeverLost) {
    const RaceShard& shard = GetParam();
    TempDir dir;
    {
        std::ofstream patch(dir / "patch.json");
        patch << kPatch;
    }
    auto reset = [&] {
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
    };
    // The window: a quarter more than the longest of 20 runs from the
    // moment the save is asked for to the run's end, with no write of the
    // game's, so that it covers the save on a machine whose load varies.
    Clock::duration window{};
    for (int i = 0; i < 20; ++i) {
        reset();
        window =
            std::max(window, raceOnce(dir.path(), {}, {shard.import, true, std::nullopt}).took);
    }
    window += window / 4;
    // The game's write lands anywhere in it, at a uniformly random moment.
    std::mt19937 random(20261225 + (shard.import ? 1 : 0));
    std::uniform_int_distribution<long long> moment(0, std::chrono::nanoseconds(window).count());
    // Saved over (the write came first, or after the save), and found as
    // a change on disk: the editor's question, whose answer the input
    // lacks (status 1), or --import's status 2. A write into a file the
    // save had already replaced (see RaceRun) is not counted as lost when
    // it is lost, but it must stay rare: the game's open and write are one
    // moment.
    int lost = 0, saved = 0, found = 0, unseeable = 0;
    const int foundStatus = shard.import ? 2 : 1;
    for (int round = 0; round < shard.saves; ++round) {
        reset();
        const Bytes write = gamesWrite(round);
        const RaceRun run =
            raceOnce(dir.path(), write,
                     {shard.import, round % 2 == 0, std::chrono::nanoseconds(moment(random))});
        const Bytes save = fixture::readFile(dir / "SAVEGAME.WLD");
        const Bytes backup = fixture::readFile(dir / "SAVEGAME.WBK");
        const bool unseen = save != write && backup != write && run.intoAReplacedFile;
        const bool writeKept = save == write || backup == write || unseen;
        if (unseen) ++unseeable;
        if (!writeKept) ++lost;
        if (run.status == 0) ++saved;
        if (run.status == foundStatus) ++found;
        EXPECT_TRUE(run.status == 0 || run.status == foundStatus)
            << "round " << round << ": status " << run.status;
        if (run.status == foundStatus) {
            EXPECT_EQ(save, write) << "round " << round << ": found, and written all the same";
            EXPECT_EQ(backup, kOldBackup) << "round " << round << ": found, and the backup written";
        }
        EXPECT_TRUE(writeKept) << "round " << round
                               << (round % 2 == 0 ? " (in place)" : " (by rename)")
                               << ": the game's write was lost";
        for (const std::string& entry : dir.entries())
            ASSERT_TRUE(entry == "SAVEGAME.WLD" || entry == "SAVEGAME.WBK" || entry == "patch.json")
                << "round " << round << " left " << entry;
    }
    const double ms = std::chrono::duration<double, std::milli>(window).count();
    std::cout << shard.name << ": window " << ms << " ms, " << shard.saves << " saves, " << lost
              << " lost writes; " << saved << " saved, " << found
              << " found the file changed on disk; " << unseeable
              << " written into a file already replaced, after the save's look at it\n";
    RecordProperty("window_ms", std::to_string(ms));
    RecordProperty("lost", lost);
    RecordProperty("unseeable", unseeable);
    EXPECT_EQ(lost, 0);
    EXPECT_LE(unseeable * 100, shard.saves) << "more than one write in a hundred fell between "
                                               "the game's open and its write";
}

// 1,000 saves by the editor in four runs side by side, and 250 by --import.
INSTANTIATE_TEST_SUITE_P(
    SavingRace, TheGamesWriteDuringTheSave,
    testing::Values(RaceShard{"Editor1", false, 250}, RaceShard{"Editor2", false, 250},
                    RaceShard{"Editor3", false, 250}, RaceShard{"Editor4", false, 250},
                    RaceShard{"Import", true, 250}),
    [](const testing::TestParamInfo<RaceShard>& info) { return std::string(info.param.name); });

TEST(SavingRace, AnotherUsersRacingLinkNeverTakesTheBackup) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the link loop as another user";
    fixture::ReachableBinary binary;
    for (uid_t saver : {uid_t{0}, fixture::kNobody}) {
        const std::string label = saver == 0 ? "saved by root" : "saved by nobody";
        // The shared folder; where the links point: a folder of the other
        // user's that anyone may write, and one only the saver may enter.
        TempDir shared, theirs, mine;
        makeSticky(shared);
        ASSERT_EQ(::chown(theirs.path().c_str(), kOther, kOther), 0);
        ::chmod(theirs.path().c_str(), 0777);
        ASSERT_EQ(::chown(mine.path().c_str(), saver, saver), 0);
        const fs::path save = shared / "SAVEGAME.WLD", backup = shared / "SAVEGAME.WBK";
        LinkLoop loop(backup, {theirs / "stolen", mine / "stolen"});

        int saved = 0, refused = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
        for (int run = 0; run < 3000 && std::chrono::steady_clock::now() < until; ++run) {
            std::error_code ignored;
            fs::remove(backup, ignored);
            plant(save, kAsRead, saver, saver, 0600);
            auto result = fixture::runQuelmWith(
                shared.path(), {}, "\x1b", [&] { return fixture::becomeUser(saver); },
                binary.path());
            if (result.status == fixture::kChildSetupFailed)
                GTEST_SKIP() << "cannot run as another user";
            ASSERT_TRUE(theirs.entries().empty() && mine.entries().empty())
                << label << ", run " << run << ": the data went through the link";
            const Bytes now = fixture::readFile(save);
            if (result.status == 0) {
                ++saved;
                ASSERT_EQ(now, kSaved) << label << ", run " << run;
                const struct stat st = statOf(backup);
                ASSERT_TRUE(S_ISREG(st.st_mode)) << label << ", run " << run;
                ASSERT_EQ(st.st_uid, saver) << label << ", run " << run;
                ASSERT_EQ(fixture::readFile(backup), kAsRead) << label << ", run " << run;
            } else {
                ++refused;
                ASSERT_EQ(result.status, 1) << label << ", run " << run << "\n" << result.errors;
                ASSERT_EQ(now, kAsRead) << label << ", run " << run;
            }
            for (const std::string& entry : shared.entries())
                ASSERT_TRUE(entry == "SAVEGAME.WLD" || entry == "SAVEGAME.WBK")
                    << label << ", run " << run << " left " << entry;
        }
        // Both sides of the race were met.
        EXPECT_GT(saved, 0) << label;
        EXPECT_GT(refused, 0) << label;
    }
}

// A program of the system, run in `folder`: its exit status.
int runTool(const fs::path& folder, const char* program, const std::vector<std::string>& args) {
    return fixture::runQuelmWith(folder.string(), args, "", {}, program).status;
}

TEST(SavingRace, AGroupMembersLinkInASharedFolderIsNeverFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the editor as members of a group";
    constexpr gid_t kGroup = 65530;
    constexpr uid_t kVictim = 65532, kAttacker = 65533;
    enum class Folder { Group, Acl };  // 2775 root:group, or 0755 with an entry for the attacker
    struct Case {
        const char* label;
        Folder folder;
        const char* linked;  // the name in the shared folder that is a link
        uid_t linkOwner;
        uid_t saver;
        bool saved;
    } const cases[] = {
        {"the attacker's link at the backup is replaced", Folder::Group, "SAVEGAME.WBK", kAttacker,
         kVictim, true},
        {"the attacker's link at the save file is refused", Folder::Group, "SAVEGAME.WLD",
         kAttacker, kVictim, false},
        {"root is held to the same rule", Folder::Group, "SAVEGAME.WLD", kAttacker, 0, false},
        {"a folder whose list lets the attacker write it", Folder::Acl, "SAVEGAME.WLD", kAttacker,
         kVictim, false},
        {"the folder owner's link is followed", Folder::Group, "SAVEGAME.WLD", 0, kVictim, true},
        {"the saver's own link is followed", Folder::Group, "SAVEGAME.WLD", kVictim, kVictim, true},
    };
    fixture::ReachableBinary binary;
    for (const Case& c : cases) {
        TempDir shared, home;
        ::chmod(home.path().c_str(), 0700);
        ASSERT_EQ(::chown(home.path().c_str(), c.saver, c.saver), 0);
        if (c.folder == Folder::Group) {
            ASSERT_EQ(::chown(shared.path().c_str(), 0, kGroup), 0);
            ASSERT_EQ(::chmod(shared.path().c_str(), 02775), 0);
        } else {
            ::chmod(shared.path().c_str(), 0755);
            if (runTool(shared.path(), "/usr/bin/setfacl",
                        {"-m", "user:" + std::to_string(kAttacker) + ":rwx", "."}) != 0)
                GTEST_SKIP() << "setfacl: this file system takes no access control lists";
        }
        // What the link leads to: the saver's own file, in a folder of theirs.
        const fs::path profile = home / ".profile";
        const Bytes profileBytes(50, 'p');
        const bool saveLinked = std::string(c.linked) == "SAVEGAME.WLD";
        plant(profile, saveLinked ? kAsRead : profileBytes, c.saver, c.saver, 0644);
        if (!saveLinked) plant(shared / "SAVEGAME.WLD", kAsRead, c.saver, kGroup, 0664);
        fs::create_symlink(profile, shared / c.linked);
        ASSERT_EQ(::lchown((shared / c.linked).c_str(), c.linkOwner, c.linkOwner), 0);

        const std::vector<gid_t> groups{kGroup};
        auto run = fixture::runQuelmWith(
            shared.path(), {}, "\x1b", [&] { return fixture::becomeUser(c.saver, groups); },
            binary.path());
        if (run.status == fixture::kChildSetupFailed) GTEST_SKIP() << "cannot run as another user";
        const struct stat st = statOf(profile);
        EXPECT_EQ(st.st_uid, c.saver) << c.label;
        EXPECT_EQ(st.st_mode & 07777, 0644u) << c.label;
        if (!saveLinked) {
            EXPECT_EQ(run.status, 0) << c.label << "\n" << run.errors;
            EXPECT_EQ(fixture::readFile(profile), profileBytes) << c.label << ": written through";
            EXPECT_FALSE(fs::is_symlink(shared / "SAVEGAME.WBK")) << c.label;
            EXPECT_EQ(fixture::readFile(shared / "SAVEGAME.WBK"), kAsRead) << c.label;
            EXPECT_EQ(fixture::readFile(shared / "SAVEGAME.WLD"), kSaved) << c.label;
        } else if (c.saved) {
            EXPECT_EQ(run.status, 0) << c.label << "\n" << run.errors;
            EXPECT_EQ(fixture::readFile(profile), kSaved) << c.label;
        } else {
            EXPECT_TRUE(fixture::endedOnRefusedSave(run)) << c.label << "\n" << run.output;
            EXPECT_NE(run.errors.find("SAVEGAME.WLD: a link that another user made in a shared "
                                      "folder"),
                      std::string::npos)
                << c.label << "\n"
                << run.errors;
            EXPECT_EQ(fixture::readFile(profile), kAsRead) << c.label;
            EXPECT_EQ(shared.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << c.label;
        }
    }
}

TEST(SavingRace, TheBackupIsOwnedLikeTheSaveFileOrTheSaveIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of other users and groups";
    constexpr gid_t kGroup1 = 65531, kGroup2 = 65532;
    struct Owned {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    struct Case {
        const char* label;
        bool sticky;                       // the folder is sticky and anyone may write it
        uid_t saver;                       // who runs the editor
        Owned save;                        // the save file
        std::optional<Owned> oldBackup;    // the backup already there
        std::optional<Owned> backupAfter;  // the backup after the save; none: refused
        const char* reason;                // why it was refused
    } const cases[] = {
        {"a backup of another group is replaced, not written into",
         false,
         0,
         {0, kGroup1, 0640},
         Owned{0, kGroup2, 0644},
         Owned{0, kGroup1, 0640},
         ""},
        {"a new backup of another user's file is theirs",
         false,
         0,
         {kOther, kGroup1, 0640},
         std::nullopt,
         Owned{kOther, kGroup1, 0640},
         ""},
        {"another user's backup in a folder anyone may write is replaced",
         false,
         fixture::kNobody,
         {fixture::kNobody, fixture::kNobody, 0600},
         Owned{kOther, kOther, 0666},
         Owned{fixture::kNobody, fixture::kNobody, 0600},
         ""},
        {"a backup planted in a sticky folder refuses root's save",
         true,
         0,
         {0, 0, 0600},
         Owned{kOther, kOther, 0666},
         std::nullopt,
         "another user's file in a sticky folder"},
        {"a backup planted in a sticky folder refuses a user's save",
         true,
         fixture::kNobody,
         {fixture::kNobody, fixture::kNobody, 0600},
         Owned{kOther, kOther, 0666},
         std::nullopt,
         "another user's file in a sticky folder"},
    };
    fixture::ReachableBinary binary;
    for (const Case& c : cases) {
        TempDir dir, keep;
        ::chmod(dir.path().c_str(), c.sticky ? 01777 : 0777);
        const fs::path save = dir / "SAVEGAME.WLD", backup = dir / "SAVEGAME.WBK";
        plant(save, kAsRead, c.save.uid, c.save.gid, c.save.mode);
        if (c.oldBackup) {
            plant(backup, kOldBackup, c.oldBackup->uid, c.oldBackup->gid, c.oldBackup->mode);
            // A second name for the old backup, to see that it is not written into.
            fs::create_hard_link(backup, keep / "old");
        }
        auto run = fixture::runQuelmWith(
            dir.path(), {}, "\x1b", [&] { return fixture::becomeUser(c.saver); }, binary.path());
        if (run.status == fixture::kChildSetupFailed) GTEST_SKIP() << "cannot run as another user";
        if (c.oldBackup) {
            EXPECT_EQ(fixture::readFile(keep / "old"), kOldBackup) << c.label << ": written into";
        }
        if (!c.backupAfter) {
            EXPECT_TRUE(refusedWith(run, std::string("SAVEGAME.WBK: ") + c.reason))
                << c.label << "\n"
                << run.output << run.errors;
            EXPECT_EQ(fixture::readFile(save), kAsRead) << c.label;
            EXPECT_EQ(statOf(backup).st_uid, c.oldBackup->uid) << c.label;
            EXPECT_EQ(fixture::readFile(backup), kOldBackup) << c.label;
            continue;
        }
        EXPECT_EQ(run.status, 0) << c.label << "\n" << run.output << run.errors;
        EXPECT_EQ(fixture::readFile(save), kSaved) << c.label;
        EXPECT_EQ(fixture::readFile(backup), kAsRead) << c.label;
        const struct stat st = statOf(backup);
        EXPECT_EQ(st.st_uid, c.backupAfter->uid) << c.label;
        EXPECT_EQ(st.st_gid, c.backupAfter->gid) << c.label;
        EXPECT_EQ(st.st_mode & 07777, c.backupAfter->mode) << c.label;
        const struct stat kept = statOf(save);
        EXPECT_EQ(kept.st_uid, c.save.uid) << c.label;
        EXPECT_EQ(kept.st_gid, c.save.gid) << c.label;
    }
}

// A file bound over another for the length of a test.
class BindMount {
  public:
    BindMount(const fs::path& from, const fs::path& onto) : onto_(onto) {
        mounted_ = ::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0;
        error_ = errno;
    }
    ~BindMount() {
        if (mounted_) ::umount2(onto_.c_str(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool mounted() const { return mounted_; }
    std::string why() const { return std::strerror(error_); }

  private:
    fs::path onto_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST(SavingRace, AMountPointIsRefusedBeforeTheBackupIsTouched) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to bind-mount a file";
    for (const char* bound : {"SAVEGAME.WLD", "SAVEGAME.WBK"}) {
        TempDir dir, elsewhere;
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        fixture::writeFile(dir / "SAVEGAME.WBK", kOldBackup);
        // The file bound over it holds the same bytes, so the save goes on
        // to its checks.
        fixture::writeFile(elsewhere / "file", fixture::readFile(dir / bound));
        BindMount mount(elsewhere / "file", dir / bound);
        if (!mount.mounted()) GTEST_SKIP() << "this machine refuses a bind mount: " << mount.why();
        auto run = fixture::runQuelm(dir.path(), {}, "\x1b");
        EXPECT_TRUE(
            refusedWith(run, std::string(bound) + ": a mount point, which a save cannot replace"))
            << bound << "\n"
            << run.output << run.errors;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kAsRead) << bound;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kOldBackup) << bound;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << bound;
    }
}

TEST(SavingRace, ANameTooLongForATemporaryNameBesideItIsSaved) {
    for (std::size_t length : {250u, 255u}) {
        const std::string stem(length - 4, 'L');
        const std::string name = stem + ".WLD", backupName = stem + ".WBK";
        TempDir dir;
        fixture::writeFile(dir / name, kAsRead);
        fixture::writeFile(dir / backupName, kOldBackup);
        // What a killed save of this file left: its name cut to fit.
        std::string leftover = ".";
        leftover.append(name, 0, NAME_MAX - 14).append(".quelm-Ab3xY9");
        fixture::writeFile(dir / leftover, Bytes(3, 3));
        ASSERT_TRUE(isLeftoverTempName(leftover, name));
        auto run = fixture::runQuelm(dir.path(), {"--", name}, "\x1b");
        EXPECT_EQ(run.status, 0) << length << "\n" << run.output << run.errors;
        EXPECT_EQ(fixture::readFile(dir / name), kSaved) << length;
        EXPECT_EQ(fixture::readFile(dir / backupName), kAsRead) << length;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{backupName, name}))
            << length << ": the leftover is removed, no temporary file is left";
    }
}

TEST(SavingRace, ABackupThatIsTheSaveFileUnderAnotherNameNeverTakesTheEdits) {
    struct Case {
        const char* label;
        std::function<void(const TempDir&)> make;
        bool saved;
    } const cases[] = {
        {"backup a link to the save file: the link is replaced",
         [](const TempDir& d) {
             fixture::writeFile(d / "SAVEGAME.WLD", kAsRead);
             fs::create_symlink("SAVEGAME.WLD", d / "SAVEGAME.WBK");
         },
         true},
        {"save file a link to the backup",
         [](const TempDir& d) {
             fixture::writeFile(d / "SAVEGAME.WBK", kAsRead);
             fs::create_symlink("SAVEGAME.WBK", d / "SAVEGAME.WLD");
         },
         false},
        {"backup a hard link of the save file: the old data has a name of its own",
         [](const TempDir& d) {
             fixture::writeFile(d / "SAVEGAME.WLD", kAsRead);
             fs::create_hard_link(d / "SAVEGAME.WLD", d / "SAVEGAME.WBK");
         },
         true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        c.make(dir);
        auto run = fixture::runQuelm(dir.path(), {}, "\x1b");
        const Bytes save = fixture::readFile(dir / "SAVEGAME.WLD");
        if (c.saved) {
            EXPECT_EQ(run.status, 0) << c.label << "\n" << run.errors;
            EXPECT_EQ(save, kSaved) << c.label;
            EXPECT_FALSE(fs::is_symlink(dir / "SAVEGAME.WBK")) << c.label;
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), kAsRead) << c.label;
            continue;
        }
        EXPECT_TRUE(refusedWith(run, "SAVEGAME.WBK: the same file as SAVEGAME.WLD through a link"))
            << c.label << "\n"
            << run.output << run.errors;
        EXPECT_EQ(save, kAsRead) << c.label << ": the file as read is kept";
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << c.label;
    }
    // A save file named as its own backup is still saved.
    TempDir dir;
    fixture::writeFile(dir / "OWN.WBK", kAsRead);
    auto run = fixture::runQuelm(dir.path(), {"OWN.WBK"}, "\x1b");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(fixture::readFile(dir / "OWN.WBK"), kSaved);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"OWN.WBK"});
}

// Whether the process is in the system call `number` now.
bool inSystemCall(pid_t pid, long number) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long now = -1;
    return in >> now && now == number;
}

TEST(SavingRace, ASignalDuringTheWaitForAnotherProgramsLockEndsTheRunAtOnce) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int number;
    } const cases[] = {
        {"editor, SIGTERM", {}, SIGTERM},
        {"editor, SIGHUP", {}, SIGHUP},
        {"--import, SIGINT", {"--import", "patch.json"}, SIGINT},
        // Not only the keyboard's signals: any whose default would end the
        // program waits for no lock either.
        {"editor, SIGUSR1", {}, SIGUSR1},
        {"--import, SIGALRM", {"--import", "patch.json"}, SIGALRM},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeFile(dir / "SAVEGAME.WLD", kAsRead);
        {
            std::ofstream patch(dir / "patch.json");
            patch << R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})";
        }
        // Another program holds the save file's lock.
        int held = ::open((dir / "SAVEGAME.WLD").c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_t pid = ::fork();
        if (pid == 0) {
            int in[2];
            if (::pipe(in) != 0 || ::write(in[1], "\x1b", 1) != 1) ::_exit(126);
            ::close(in[1]);
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
            std::vector<char*> argv{const_cast<char*>(QUELM_BINARY)};
            for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(QUELM_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        // The run waits for the lock, in sigtimedwait.
        bool waiting = false;
        for (int i = 0; i < 5000 && !waiting; ++i) {
            waiting = inSystemCall(pid, SYS_rt_sigtimedwait);
            if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(waiting) << c.label << ": never waited for the lock";
        const auto sent = std::chrono::steady_clock::now();
        ::kill(pid, c.number);
        int w = 0;
        ::waitpid(pid, &w, 0);
        const auto took = std::chrono::steady_clock::now() - sent;
        std::string said;
        char buffer[4096];
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<std::size_t>(n));
        ::close(out[0]);
        ::close(held);
        ASSERT_TRUE(WIFEXITED(w)) << c.label;
        EXPECT_EQ(WEXITSTATUS(w), 128 + c.number) << c.label << "\n" << said;
        EXPECT_LT(took, std::chrono::seconds(2)) << c.label << ": not at once";
        EXPECT_EQ(said.find("Unable to save changes"), std::string::npos) << c.label << said;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), kAsRead) << c.label;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WLD", "patch.json"}))
            << c.label << ": nothing written";
    }
}

}  // namespace
