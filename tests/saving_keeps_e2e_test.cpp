// The built binary saving files that carry more than their bytes: an
// access control list and extended attributes, set-user-ID, set-group-ID
// and sticky bits, and the inode flags (chattr) that keep a file or folder
// from being replaced. What the save file carries, both new files carry;
// what would keep a save from finishing refuses it before anything is
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_quelm.h"
#include "save_builder.h"

namespace {

namespace fs = std::filesystem;
using fixture::TempDir;
using Bytes = std::vector<std::uint8_t>;

// Game 4's series list is trimmed on load, so ESC saves with no edit made.
const Bytes kAsRead = fixture::bytesOf(fixture::trimmedOnLoadImage());
const Bytes kSaved = fixture::bytesOf(fixture::afterLoadTrim(fixture::trimmedOnLoadImage()));
const Bytes kOldBackup(kImageSize, 0x42);

constexpr gid_t kGroup = 65530;    // the group that shares the save file
constexpr uid_t kGame = 5001;      // the game's user, named in the file's list
constexpr uid_t kMember = 5002;    // a member of the group
constexpr uid_t kStranger = 5003;  // neither

// A program of the system run in `folder` (getfacl, setfattr, chattr ...):
// its exit status and standard output.
fixture::ProgramRun tool(const fs::path& folder, const std::string& program,
                         const std::vector<std::string>& args) {
    std::string path = "/usr/bin/" + program;
    if (!fs::exists(path)) path = "/bin/" + program;
    return fixture::runQuelmWith(folder.string(), args, "", {}, path.c_str());
}

// Whether `uid`, a member of `groups` alone, may open `path` as `how` asks
// (R_OK, W_OK).
bool mayOpen(const fs::path& path, uid_t uid, const std::vector<gid_t>& groups, int how) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!fixture::becomeUser(uid, groups)) ::_exit(2);
        ::_exit(::access(path.c_str(), how) == 0 ? 0 : 1);
    }
    int w = 0;
    ::waitpid(pid, &w, 0);
    return WIFEXITED(w) && WEXITSTATUS(w) == 0;
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(SavingKeeps, TheAccessControlListAndExtendedAttributesAndTheGroupsAccess) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another group";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path save = dir / "SAVEGAME.WLD", backup = dir / "SAVEGAME.WBK";
    fixture::writeFile(save, kAsRead);
    ASSERT_EQ(::chown(save.c_str(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(save.c_str(), 0640), 0);
    // The game's user may write the file; the group's members only read it.
    if (tool(dir.path(), "setfacl", {"-m", "user:" + std::to_string(kGame) + ":rw", "SAVEGAME.WLD"})
            .status != 0)
        GTEST_SKIP() << "setfacl: this file system takes no access control lists";
    if (tool(dir.path(), "setfattr", {"-n", "user.note", "-v", "kept", "SAVEGAME.WLD"}).status != 0)
        GTEST_SKIP() << "setfattr: this file system takes no user.* attributes";
    // One only root may read: still carried, root saving.
    ASSERT_EQ(tool(dir.path(), "setfattr", {"-n", "trusted.quelm", "-v", "root's", "SAVEGAME.WLD"})
                  .status,
              0);
    const std::string list = tool(dir.path(), "getfacl", {"-n", "-c", "SAVEGAME.WLD"}).output;
    ASSERT_NE(list.find("user:" + std::to_string(kGame) + ":rw-"), std::string::npos) << list;
    ASSERT_NE(list.find("group::r--"), std::string::npos) << list;

    auto run = fixture::runQuelm(dir.path(), {}, "\x1b");
    ASSERT_EQ(run.status, 0) << run.output << run.errors;
    EXPECT_EQ(fixture::readFile(save), kSaved);
    EXPECT_EQ(fixture::readFile(backup), kAsRead);
    for (const char* name : {"SAVEGAME.WLD", "SAVEGAME.WBK"}) {
        EXPECT_EQ(tool(dir.path(), "getfacl", {"-n", "-c", name}).output, list) << name;
        for (const auto& [attribute, value] :
             {std::pair{"user.note", "kept"}, std::pair{"trusted.quelm", "root's"}}) {
            auto got = tool(dir.path(), "getfattr", {"--only-values", "-n", attribute, name});
            EXPECT_EQ(got.status, 0) << name << " " << attribute;
            EXPECT_EQ(got.output, value) << name << " " << attribute;
        }
        EXPECT_TRUE(mayOpen(dir / name, kGame, {}, W_OK)) << name << ": the game's user writes it";
        EXPECT_TRUE(mayOpen(dir / name, kMember, {kGroup}, R_OK)) << name;
        EXPECT_FALSE(mayOpen(dir / name, kMember, {kGroup}, W_OK))
            << name << ": the group's members only read it";
        EXPECT_FALSE(mayOpen(dir / name, kStranger, {}, R_OK)) << name;
    }
    struct stat st {};
    ::stat(save.c_str(), &st);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(st.st_gid, kGroup);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));
}

TEST(SavingKeeps, SetIdAndStickyBitsOfAnOwnerWhoIsNotRoot) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the editor as the file's owner";
    fixture::ReachableBinary binary;
    for (mode_t mode : {04640, 02670, 01600, 06660}) {
        const std::string label = std::to_string(mode);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0755);
        ASSERT_EQ(::chown(dir.path().c_str(), fixture::kNobody, fixture::kNobody), 0);
        const fs::path save = dir / "SAVEGAME.WLD";
        fixture::writeFile(save, kAsRead);
        ASSERT_EQ(::chown(save.c_str(), fixture::kNobody, fixture::kNobody), 0);
        ASSERT_EQ(::chmod(save.c_str(), mode), 0);
        ASSERT_EQ(modeOf(save), mode) << label;
        auto run = fixture::runQuelmWith(
            dir.path(), {}, "\x1b", [] { return fixture::becomeUser(fixture::kNobody); },
            binary.path());
        if (run.status == fixture::kChildSetupFailed) GTEST_SKIP() << "cannot run as another user";
        EXPECT_EQ(run.status, 0) << label << "\n" << run.errors;
        EXPECT_EQ(fixture::readFile(save), kSaved) << label;
        EXPECT_EQ(modeOf(save), mode) << label;
        EXPECT_EQ(modeOf(dir / "SAVEGAME.WBK"), mode) << label << ": the backup, owned alike";
    }
}

// Inode flags set for the length of a test, and taken off again, so that
// the folder can be removed.
class InodeFlag {
  public:
    InodeFlag(const fs::path& path, const char* flag) : path_(path), flag_(flag) {
        set_ = tool(path_.parent_path(), "chattr", {"+" + flag_, path_.string()}).status == 0;
    }
    ~InodeFlag() {
        if (set_) tool(path_.parent_path(), "chattr", {"-" + flag_, path_.string()});
    }
    InodeFlag(const InodeFlag&) = delete;
    InodeFlag& operator=(const InodeFlag&) = delete;
    bool set() const { return set_; }

  private:
    fs::path path_;
    std::string flag_;
    bool set_ = false;
};

TEST(SavingKeeps, AnAppendOnlyOrImmutableFileOrFolderIsRefusedBeforeAnythingIsWritten) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root (CAP_LINUX_IMMUTABLE) to set inode flags";
    struct Case {
        const char* flagged;  // in the folder; "." the folder itself
        const char* flag;
        const char* reason;
    } const cases[] = {
        {"SAVEGAME.WLD", "a", "SAVEGAME.WLD: append-only (chattr +a), so a save cannot replace it"},
        {"SAVEGAME.WBK", "a", "SAVEGAME.WBK: append-only (chattr +a), so a save cannot replace it"},
        {".", "a",
         "SAVEGAME.WBK: in an append-only folder (chattr +a), where no file can be replaced"},
        {"SAVEGAME.WLD", "i", "SAVEGAME.WLD: immutable (chattr +i), so a save cannot replace it"},
        {"SAVEGAME.WBK", "i", "SAVEGAME.WBK: immutable (chattr +i), so a save cannot replace it"},
        {".", "i", "SAVEGAME.WBK: in an immutable folder (chattr +i), where nothing can be saved"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.flagged) + " +" + c.flag;
        TempDir dir;
        fs::create_directory(dir / "games");
        const fs::path games = dir / "games";
        fixture::writeFile(games / "SAVEGAME.WLD", kAsRead);
        fixture::writeFile(games / "SAVEGAME.WBK", kOldBackup);
        InodeFlag flag(std::string(c.flagged) == "." ? games : games / c.flagged, c.flag);
        if (!flag.set()) GTEST_SKIP() << "chattr: this file system or machine sets no inode flags";
        auto run = fixture::runQuelm(games.string(), {}, "\x1b");
        EXPECT_TRUE(fixture::endedOnRefusedSave(run)) << label << "\n" << run.output;
        EXPECT_NE(run.errors.find("quelm: the save failed: " + std::string(c.reason)),
                  std::string::npos)
            << label << "\n"
            << run.errors;
        EXPECT_NE(run.errors.find("quelm: SAVEGAME.WBK is as it was"), std::string::npos)
            << label << "\n"
            << run.errors;
        EXPECT_EQ(fixture::readFile(games / "SAVEGAME.WLD"), kAsRead) << label;
        EXPECT_EQ(fixture::readFile(games / "SAVEGAME.WBK"), kOldBackup) << label;
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(games))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << label << ": nothing left behind";
    }
}

}  // namespace
