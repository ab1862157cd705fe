/*
 * Exercises PosixFileAccess on real files in temporary folders: finding names, reading, and
 * replacing a save file and its backup as a pair. The save tests lay out the files, run a SaveCase
 * and compare the report, the bytes on disk and the folder's listing. The failStep hook is called
 * with a step and the path it concerns: true makes the step fail, false lets it go on after the
 * test has acted, by writing as the game would, raising a signal or starting a second save.
 * Ownership checks depend on running as root.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

#include "files/name_lookup.h"
#include "files/posix_files.h"
#include "files/replacement.h"
#include "save_builder.h"

namespace {

namespace fs = std::filesystem;
using fixture::TempDir;

// Serves as both user and group id when the tests run as root, to give a file an owner other than
// the process. chown takes the bare number, so no account needs to exist for it.
constexpr uid_t kNobody = 65534;

// One fill value per role tells contents apart at a glance: in most tests 1 is what was read, 2
// the new save, 5 the old backup and 8 the game's own write.
std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t value) {
    return std::vector<std::uint8_t>(n, value);
}

// The mask drops the file type and keeps the permission bits with set-user-ID, set-group-ID and
// sticky. Links are followed, and a missing file gives 0 because the struct starts zeroed.
mode_t modeOf(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A save of `save` (expected to still hold `asRead`) with its backup `backup`.
struct SaveCase {
    // What was read and what goes to the backup are the same bytes, so a finished save leaves the
    // old content in the backup and the new content in the save file.
    std::vector<std::uint8_t> asRead = bytes(6624, 1);
    std::vector<std::uint8_t> backupData = bytes(6624, 1);
    std::vector<std::uint8_t> saveData = bytes(6624, 2);

    // Touches no file itself: the test must have laid out the folder first. Being const, one
    // SaveCase can serve several runs and folders.
    SaveReport run(PosixFileAccess& files, const fs::path& save, const fs::path& backup) const {
        SaveRequest request;
        request.savePath = save.string();
        request.backupPath = backup.string();
        request.expected = asRead;
        // As long as `expected`, so bytes further on in a longer file are not seen by the
        // comparison with the disk.
        request.readCapacity = 6624;
        request.backupData = backupData;
        request.saveData = saveData;
        return files.saveFiles(request);
    }
};

// Backslash and slash both separate components, and each folder is matched in turn, so GAMES\SAVES
// finds Games/saves before the file name is looked up there.
TEST(ResolveDosPath, MatchesComponentsIgnoringCaseExactFirst) {
    TempDir dir;
    fs::create_directories(dir / "Games/saves");
    fixture::writeFile(dir / "Games/saves/savegame.wld", bytes(1, 1));
    // Wins over savegame.wld for the request SAVEGAME.WLD, since neither matches exactly and 'S'
    // (0x53) sorts before 's' (0x73).
    fixture::writeFile(dir / "Games/saves/SaveGame.WLD", bytes(1, 2));
    fixture::writeFile(dir / "Games/saves/EXACT.WLD", bytes(1, 3));
    fixture::writeFile(dir / "Games/saves/exact.wld", bytes(1, 4));
    std::string base = dir.path().string() + "/";

    // Several case-insensitive matches: the first in byte order.
    EXPECT_EQ(resolveDosPath(base + "GAMES\\SAVES\\SAVEGAME.WLD"),
              base + "Games/saves/SaveGame.WLD");
    EXPECT_EQ(resolveDosPath(base + "GAMES/SAVES/EXACT.WLD"), base + "Games/saves/EXACT.WLD");
    // A missing file keeps its name as given, under the matched folders.
    EXPECT_EQ(resolveDosPath(base + "GAMES/SAVES/NEW.WBK"), base + "Games/saves/NEW.WBK");
    // A bare name gets no folder put in front of it, so it stays relative to the working
    // directory.
    EXPECT_EQ(resolveDosPath("SAVEGAME.WLD").find('/'), std::string::npos);
}

TEST(PosixFileAccess, ReadsAtMostCapacityOfRegularFilesOnly) {
    TempDir dir;
    fixture::writeFile(dir / "a.wld", bytes(10, 7));
    fs::create_symlink("a.wld", dir / "link.wld");
    fs::create_directory(dir / "folder.wld");
    ASSERT_EQ(::mkfifo((dir / "fifo.wld").c_str(), 0600), 0);
    // The link is followed and its target judged, so this name is refused for the device behind
    // it, while link.wld below is read for the regular file behind it.
    fs::create_symlink("/dev/zero", dir / "device.wld");
    PosixFileAccess files;
    std::uint8_t into[4] = {};
    // Names as the disk holds them: the caller has located them.
    EXPECT_EQ(files.readFile((dir / "a.wld").string(), into, 4), 4u);
    // The last of the four bytes arrived, so the read filled the buffer and stopped there,
    // although the file holds ten.
    EXPECT_EQ(into[3], 7);
    EXPECT_EQ(files.readFile((dir / "link.wld").string(), into, 4), 4u) << "links are followed";
    // A FIFO would block the open, a device gives what it likes: neither is a save file.
    for (const char* name : {"missing", "A.WLD", "folder.wld", "fifo.wld", "device.wld"})
        EXPECT_EQ(files.readFile((dir / name).string(), into, 4), std::nullopt) << name;
}

// A save file that a text mode only reads may be a stream, as cat reads
// one: a FIFO (read to its end, its writer's), a character device; never a
// folder, nor a block device or a socket.
TEST(PosixFileAccess, AFileThatIsOnlyReadMayBeAFifoOrACharacterDevice) {
    // Uses readFileOrStream, which takes more kinds of file than readFile does; a save file that
    // is to be replaced has to be a regular one.
    TempDir dir;
    fixture::writeFile(dir / "a.wld", bytes(10, 7));
    fs::create_directory(dir / "folder.wld");
    ASSERT_EQ(::mkfifo((dir / "fifo.wld").c_str(), 0600), 0);
    fs::create_symlink("gone", dir / "dangling");
    PosixFileAccess files;
    std::vector<std::uint8_t> into(64);
    EXPECT_EQ(files.readFileOrStream((dir / "a.wld").string(), into.data(), 4), 4u);
    // A stream that ends at once gives a count of 0, which is a successful read and differs from
    // the nullopt of a refusal.
    EXPECT_EQ(files.readFileOrStream("/dev/null", into.data(), into.size()), 0u);
    // This device has no end, so the capacity alone stops the read: 64 bytes asked for, 64 given.
    EXPECT_EQ(files.readFileOrStream("/dev/zero", into.data(), into.size()), into.size());
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs a thread of
    // its own. Its 20 bytes are fewer than the capacity of 64, and it is the close that lets the
    // reader see the end.
    std::thread writer([&] {
        const int fd = ::open((dir / "fifo.wld").c_str(), O_WRONLY);
        const std::uint8_t data[20] = {1, 2, 3};
        EXPECT_EQ(::write(fd, data, sizeof data), 20);
        ::close(fd);
    });
    EXPECT_EQ(files.readFileOrStream((dir / "fifo.wld").string(), into.data(), into.size()), 20u);
    writer.join();
    EXPECT_EQ(into[2], 3);
    EXPECT_EQ(files.readFileOrStream((dir / "folder.wld").string(), into.data(), 4), std::nullopt);
    // The reason belongs to the latest failed read, so it is checked before the next call can
    // replace it.
    EXPECT_EQ(files.lastReadFailure().reason, "a folder");
    EXPECT_EQ(files.readFileOrStream((dir / "missing").string(), into.data(), 4), std::nullopt);
    EXPECT_EQ(files.lastReadFailure().reason, "no such file");
    // What is there by a name as given, a dangling link too.
    for (const char* name : {"a.wld", "folder.wld", "fifo.wld", "dangling"})
        EXPECT_TRUE(files.exists((dir / name).string())) << name;
    EXPECT_FALSE(files.exists((dir / "A.WLD").string()));
}

// One file replaced whole with no backup (--import --output, the merge
// driver's result): the save's steps, so its owner and bits are kept, a new
// file has the umask's bits, and any step that fails leaves the old file
// whole with no temporary file beside it; a folder or a FIFO is refused.
TEST(PosixFileAccess, AFileReplacedWholeKeepsItsBitsAndAFailureLeavesItWhole) {
    // The bits 0640 given to out.wld differ from the 0644 that a new file gets under the mask used
    // below, so kept bits cannot be mistaken for fresh ones.
    TempDir dir;
    fixture::writeFile(dir / "out.wld", bytes(10, 7));
    ::chmod((dir / "out.wld").c_str(), 0640);
    fs::create_directory(dir / "folder.wld");
    ASSERT_EQ(::mkfifo((dir / "fifo.wld").c_str(), 0600), 0);
    PosixFileAccess files;
    const std::vector<std::uint8_t> data = bytes(6624, 3);
    auto replace = [&](const char* name) {
        return files.replaceFile({(dir / name).string(), data});
    };
    ReplaceReport replaced = replace("out.wld");
    EXPECT_EQ(replaced.state, FileState::Replaced) << replaced.reason;
    EXPECT_EQ(fixture::readFile(dir / "out.wld"), data);
    EXPECT_EQ(modeOf(dir / "out.wld"), 0640u);
    // The mask belongs to the whole process, so it is set to a known value for this one call and
    // put back at once. A new file then has 0666 without 022, which is 0644.
    const mode_t mask = ::umask(022);
    EXPECT_EQ(replace("new.wld").state, FileState::Replaced);
    ::umask(mask);
    EXPECT_EQ(modeOf(dir / "new.wld"), 0644u);
    for (const char* name : {"folder.wld", "fifo.wld"}) {
        ReplaceReport refused = replace(name);
        EXPECT_EQ(refused.state, FileState::AsBefore) << name;
        // The reason must name the file, so that the user can tell which path was refused.
        EXPECT_NE(refused.reason.find(name), std::string::npos) << refused.reason;
    }
    for (FileStep step : {FileStep::Lock, FileStep::CreateTemp, FileStep::ShortWrite,
                          FileStep::Sync, FileStep::Place}) {
        // Each round starts from the old ten bytes again, so a step that wrongly replaced the file
        // in one round cannot hide in the next. The hook ignores the path, as a single file is at
        // stake.
        fixture::writeFile(dir / "out.wld", bytes(10, 7));
        files.failStep = [step](FileStep asked, const std::string&) { return asked == step; };
        ReplaceReport failed = replace("out.wld");
        EXPECT_EQ(failed.state, FileState::AsBefore) << static_cast<int>(step);
        EXPECT_FALSE(failed.reason.empty()) << static_cast<int>(step);
        EXPECT_EQ(fixture::readFile(dir / "out.wld"), bytes(10, 7)) << static_cast<int>(step);
    }
    files.failStep = {};
    // Taken after five failures and two successes: a temporary file left by any one of them would
    // show up as a further name.
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"fifo.wld", "folder.wld", "new.wld", "out.wld"}));
}

// Covers three starting points: a link to an existing save file with an old backup, a save file
// without a backup, and a save file that is gone by the time of the save.
TEST(PosixFileAccess, SaveKeepsOwnerAndBitsAndFollowsLinksTheKernelFollows) {
    TempDir dir;
    const fs::path save = dir / "real.wld", oldBackup = dir / "old.wbk";
    SaveCase c;
    fixture::writeFile(save, c.asRead);
    ::chmod(save.c_str(), 0640);
    fixture::writeFile(oldBackup, bytes(6624, 9));
    ::chmod(oldBackup.c_str(), 0604);
    // A process without root's rights cannot give files away, so the ownership checks are made
    // when it has them, and the old backup's bits have a different expected value in each case.
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(save.c_str(), kNobody, kNobody), 0);
    }
    fs::create_symlink("real.wld", dir / "link.wld");
    PosixFileAccess files;

    // The save goes through link.wld while the checks below look at real.wld, so they show that
    // the link's target was replaced and the link was not turned into a file.
    SaveReport report = c.run(files, dir / "link.wld", oldBackup);
    ASSERT_EQ(report.outcome, SaveOutcome::Saved) << report.reason;
    EXPECT_EQ(report.heldSignal, 0);
    EXPECT_FALSE(report.vanished);
    EXPECT_EQ(report.otherNames, 0u);
    EXPECT_TRUE(fs::is_symlink(dir / "link.wld")) << "the link stays, its target is replaced";
    EXPECT_EQ(fixture::readFile(oldBackup), c.backupData);
    EXPECT_EQ(fixture::readFile(save), c.saveData);
    EXPECT_EQ(modeOf(save), 0640u);
    struct stat saved {
    }, backedUp{};
    ::stat(save.c_str(), &saved);
    ::stat(oldBackup.c_str(), &backedUp);
    if (root) {
        // The new file is created by root, so its owner has to be set to that of the file it
        // replaces; otherwise the user would lose the file to root.
        EXPECT_EQ(saved.st_uid, kNobody) << "the owner is kept";
        // Root's old backup gives way to one owned like the save file.
        EXPECT_EQ(backedUp.st_uid, kNobody);
        EXPECT_EQ(backedUp.st_gid, kNobody);
        EXPECT_EQ(modeOf(oldBackup), 0640u) << "the save file's bits";
    } else {
        // The owner's own backup keeps the bits it lacked.
        EXPECT_EQ(modeOf(oldBackup), 0600u) << "never readable by more than the save file";
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.wld", "old.wbk", "real.wld"}));

    // A new backup of a 0600 file is 0600; a missing save file is created,
    // with the bits it had when read, where it was read, and so is its
    // backup.
    TempDir other;
    fixture::writeFile(other / "S.WLD", c.asRead);
    ::chmod((other / "S.WLD").c_str(), 0600);
    ASSERT_EQ(c.run(files, other / "S.WLD", other / "S.WBK").outcome, SaveOutcome::Saved);
    EXPECT_EQ(modeOf(other / "S.WBK"), 0600u);
    // Both files go, and this path has not been read through `files`, so the save creates them
    // without reporting that a file vanished.
    fs::remove(other / "S.WLD");
    fs::remove(other / "S.WBK");
    report = c.run(files, other / "S.WLD", other / "S.WBK");
    ASSERT_EQ(report.outcome, SaveOutcome::Saved) << report.reason;
    EXPECT_FALSE(report.vanished) << "never read";
    EXPECT_EQ(fixture::readFile(other / "S.WLD"), c.saveData);
    fixture::writeFile(other / "S.WLD", c.asRead);
    ::chmod((other / "S.WLD").c_str(), 0604);
    std::uint8_t into[6624];
    // The read through the same PosixFileAccess is what makes the later absence a disappearance,
    // and it is where the bits 0604 are remembered from: by the time of the save there is no file
    // left to take them from. A new object would know neither.
    ASSERT_EQ(files.readFile((other / "S.WLD").string(), into, sizeof into), 6624u);
    fs::remove(other / "S.WLD");
    fs::remove(other / "S.WBK");
    report = c.run(files, other / "S.WLD", other / "S.WBK");
    ASSERT_EQ(report.outcome, SaveOutcome::Saved) << report.reason;
    EXPECT_TRUE(report.vanished);
    EXPECT_EQ(fixture::readFile(other / "S.WLD"), c.saveData);
    EXPECT_EQ(modeOf(other / "S.WLD"), 0604u);
    EXPECT_EQ(modeOf(other / "S.WBK"), 0604u);
}

// The save path follows a link, as the test before shows, but at the backup path the link itself
// is what gets replaced. Otherwise a backup could overwrite whatever the link points at, in the
// last case the very save file being backed up.
TEST(PosixFileAccess, ALinkWhereTheBackupGoesIsReplacedNeverWrittenThrough) {
    struct Case {
        const char* label;
        const char* to;  // where the link at b.wbk points
    } const cases[] = {
        {"the user's own link to a file", "elsewhere/v"},
        {"a link to nothing yet", "elsewhere/none"},
        {"a link into a missing folder", "nowhere/b.wbk"},
        {"a link to a device", "/dev/null"},
        {"a link to the save file", "s.wld"},
    };
    SaveCase c;
    const auto victimBytes = bytes(10, 7);
    for (const Case& k : cases) {
        TempDir dir;
        fixture::writeFile(dir / "s.wld", c.asRead);
        fs::create_directory(dir / "elsewhere");
        fixture::writeFile(dir / "elsewhere/v", victimBytes);
        fs::create_symlink(k.to, dir / "b.wbk");
        PosixFileAccess files;
        SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
        EXPECT_EQ(report.outcome, SaveOutcome::Saved) << k.label << ": " << report.reason;
        EXPECT_FALSE(fs::is_symlink(dir / "b.wbk")) << k.label;
        EXPECT_EQ(fixture::readFile(dir / "b.wbk"), c.backupData) << k.label;
        EXPECT_EQ(fixture::readFile(dir / "s.wld"), c.saveData) << k.label;
        EXPECT_EQ(fixture::readFile(dir / "elsewhere/v"), victimBytes) << k.label;
        // Opening the dangling link for writing would have created its target, so its absence
        // shows that the link was not opened that way.
        EXPECT_FALSE(fs::exists(dir / "elsewhere/none")) << k.label;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.wbk", "elsewhere", "s.wld"}))
            << k.label;
    }
}

// Both files are staged before either is put in place, so a failure up to the backup's Place
// leaves both as before. After that the backup stays replaced even if the save file fails. A
// failed SyncFolder comes after the placement: the new content is there, but is reported as
// NotDurable.
TEST(PosixFileAccess, EveryFailingStepLeavesWhatTheReportSaysAndNoTemporary) {
    // `step` is made to fail for the file whose path ends in `target`; `backup` and `save` are the
    // states the report must then give, and the bytes on disk have to agree with them.
    struct Case {
        FileStep step;
        const char* target;
        FileState backup, save;
    } const cases[] = {
        {FileStep::Lock, "s.wld", FileState::AsBefore, FileState::AsBefore},
        {FileStep::CreateTemp, "b.wbk", FileState::AsBefore, FileState::AsBefore},
        {FileStep::SetOwner, "s.wld", FileState::AsBefore, FileState::AsBefore},
        {FileStep::SetMode, "b.wbk", FileState::AsBefore, FileState::AsBefore},
        {FileStep::ShortWrite, "s.wld", FileState::AsBefore, FileState::AsBefore},
        {FileStep::WriteError, "b.wbk", FileState::AsBefore, FileState::AsBefore},
        {FileStep::Sync, "s.wld", FileState::AsBefore, FileState::AsBefore},
        {FileStep::Place, "b.wbk", FileState::AsBefore, FileState::AsBefore},
        {FileStep::SyncFolder, "b.wbk", FileState::NotDurable, FileState::AsBefore},
        {FileStep::Place, "s.wld", FileState::Replaced, FileState::AsBefore},
        {FileStep::SyncFolder, "s.wld", FileState::Replaced, FileState::NotDurable},
    };
    SaveCase c;
    const auto oldBackup = bytes(6624, 5);
    for (const Case& k : cases) {
        const std::string label = std::to_string(int(k.step)) + " on " + k.target;
        TempDir dir;
        fixture::writeFile(dir / "s.wld", c.asRead);
        fixture::writeFile(dir / "b.wbk", oldBackup);
        // The owner step is only taken when the owner differs.
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown((dir / "s.wld").c_str(), kNobody, kNobody), 0);
        }
        PosixFileAccess files;
        bool asked = false;
        files.failStep = [&](FileStep step, const std::string& target) {
            bool hit = step == k.step && target.ends_with(k.target);
            // Remembers whether the step was reached at all, since a save that has no owner to set
            // does not take SetOwner and then has nothing to fail.
            asked = asked || hit;
            return hit;
        };
        SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
        if (k.step == FileStep::SetOwner && !asked) continue;  // not root: the owner is ours
        EXPECT_EQ(report.outcome, SaveOutcome::NotSaved) << label;
        EXPECT_FALSE(report.reason.empty()) << label;
        EXPECT_EQ(report.backup, k.backup) << label;
        EXPECT_EQ(report.save, k.save) << label;
        // Any state other than AsBefore means the new bytes are in the file, NotDurable included.
        // A SyncFolder failure on b.wbk thus expects the new backup next to the old save file.
        EXPECT_EQ(fixture::readFile(dir / "b.wbk"),
                  k.backup == FileState::AsBefore ? oldBackup : c.backupData)
            << label;
        EXPECT_EQ(fixture::readFile(dir / "s.wld"),
                  k.save == FileState::AsBefore ? c.asRead : c.saveData)
            << label;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.wbk", "s.wld"}))
            << label << ": no temporary file is left";
    }
}

// A folder or a FIFO cannot be replaced by a regular file, so the save is refused with both states
// AsBefore and the listing unchanged, which rules out a half-made temporary file too.
TEST(PosixFileAccess, RefusalsComeBeforeAnythingIsWritten) {
    struct Case {
        const char* label;
        std::function<void(const TempDir&)> make;  // sets up b.wbk
    } const cases[] = {
        {"folder at the backup path", [](const TempDir& d) { fs::create_directory(d / "b.wbk"); }},
        {"FIFO at the backup path",
         [](const TempDir& d) { ::mkfifo((d / "b.wbk").c_str(), 0600); }},
    };
    SaveCase c;
    for (const Case& k : cases) {
        TempDir dir;
        fixture::writeFile(dir / "s.wld", c.asRead);
        k.make(dir);
        auto before = dir.entries();
        PosixFileAccess files;
        SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
        EXPECT_EQ(report.outcome, SaveOutcome::NotSaved) << k.label;
        EXPECT_EQ(report.backup, FileState::AsBefore) << k.label;
        EXPECT_EQ(report.save, FileState::AsBefore) << k.label;
        EXPECT_EQ(fixture::readFile(dir / "s.wld"), c.asRead) << k.label;
        EXPECT_EQ(dir.entries(), before) << k.label;
    }
    // The backup in a folder that is not there.
    {
        TempDir dir;
        fixture::writeFile(dir / "s.wld", c.asRead);
        // The link leads to no folder, so there is nowhere to stage the backup; the save stops
        // before the save file is touched, and the missing folder is not created.
        fs::create_symlink("nowhere", dir / "sub");
        PosixFileAccess files;
        EXPECT_EQ(c.run(files, dir / "s.wld", dir / "sub/b.wbk").outcome, SaveOutcome::NotSaved);
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"s.wld", "sub"}));
    }
    // The save file itself changed into something else.
    TempDir dir;
    // A folder now stands at the save file's own path; the refusal must come without leaving a new
    // backup behind.
    fs::create_directory(dir / "s.wld");
    PosixFileAccess files;
    EXPECT_EQ(c.run(files, dir / "s.wld", dir / "b.wbk").outcome, SaveOutcome::NotSaved);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.wld"});
}

// The disk holds 8s where the request expects 1s. The save gives the bytes it met back in `found`,
// so the caller can decide with them in hand, and leaves both files alone.
TEST(PosixFileAccess, AFileChangedSinceReadIsReportedAndNotWritten) {
    TempDir dir;
    SaveCase c;
    const auto newer = bytes(6624, 8);
    fixture::writeFile(dir / "s.wld", newer);
    fixture::writeFile(dir / "b.wbk", bytes(6624, 5));
    PosixFileAccess files;
    SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
    EXPECT_EQ(report.outcome, SaveOutcome::ChangedOnDisk);
    EXPECT_EQ(report.found, newer);
    EXPECT_EQ(fixture::readFile(dir / "s.wld"), newer);
    EXPECT_EQ(fixture::readFile(dir / "b.wbk"), bytes(6624, 5));
    // Longer than what is read counts as unchanged when the bytes read agree.
    auto longer = c.asRead;
    // Makes 6625 bytes. With a read capacity of 6624 the extra byte is not read, the rest agrees,
    // and the save goes ahead.
    longer.push_back(0);
    fixture::writeFile(dir / "s.wld", longer);
    EXPECT_EQ(c.run(files, dir / "s.wld", dir / "b.wbk").outcome, SaveOutcome::Saved);
}

// The hook runs as the step is about to happen, so the game's write slips in just ahead of it.
// Whatever the moment, the game's bytes must end up in the save file, the old backup must be back,
// and the report must carry the game's bytes in `found`.
TEST(PosixFileAccess, AWriteOfTheGamesDuringTheSaveIsFoundAndBothFilesPutBack) {
    // The game writes the save file at one step of the save: in place, or
    // by a rename of a file of its own; before the last look (the save
    // file's sync), between it and the backup's placement, or once the
    // backup is in place, before the save file's exchange.
    struct Case {
        // `inPlace` chooses between writing into the existing file and renaming another file over
        // it; `oldBackup` says whether there is a backup to put back or a new one to take away.
        FileStep step;
        const char* target;
        bool inPlace;
        bool oldBackup;
    } const cases[] = {
        {FileStep::Sync, "s.wld", true, true},     {FileStep::Sync, "s.wld", false, true},
        {FileStep::Place, "b.wbk", true, true},    {FileStep::Place, "b.wbk", false, true},
        {FileStep::Place, "s.wld", true, true},    {FileStep::Place, "s.wld", false, true},
        {FileStep::Place, "s.wld", true, false},   {FileStep::Place, "s.wld", false, false},
        {FileStep::Exchange, "s.wld", true, true}, {FileStep::Exchange, "s.wld", false, true},
    };
    SaveCase c;
    const auto oldBackup = bytes(6624, 5), games = bytes(6624, 8);
    for (const Case& k : cases) {
        const std::string label = std::to_string(int(k.step)) + " on " + k.target +
                                  (k.inPlace ? ", in place" : ", by rename") +
                                  (k.oldBackup ? "" : ", no backup before");
        TempDir dir;
        fixture::writeFile(dir / "s.wld", c.asRead);
        if (k.oldBackup) fixture::writeFile(dir / "b.wbk", oldBackup);
        PosixFileAccess files;
        bool written = false;
        files.failStep = [&](FileStep step, const std::string& target) {
            // The game writes once. Without `written`, a later call for the same step, while the
            // files are being put back, would write again and blur what is being tested.
            if (step != k.step || !target.ends_with(k.target) || written) return false;
            written = true;
            if (k.inPlace) {
                int fd = ::open((dir / "s.wld").c_str(), O_WRONLY);
                // Overwrites from the start without truncating, so the file stays the same one,
                // with the same length, under any descriptor the save has open.
                EXPECT_EQ(::pwrite(fd, games.data(), games.size(), 0), 6624);
                ::close(fd);
            } else {
                fixture::writeFile(dir / "game.tmp", games);
                // The path now names another file, so a look at the descriptor opened earlier
                // would still show the old bytes; the save has to notice the change through the
                // name.
                fs::rename(dir / "game.tmp", dir / "s.wld");
            }
            return false;
        };
        SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
        ASSERT_TRUE(written) << label;
        EXPECT_EQ(report.outcome, SaveOutcome::ChangedOnDisk) << label << ": " << report.reason;
        EXPECT_EQ(report.found, games) << label;
        EXPECT_EQ(report.backup, FileState::AsBefore) << label;
        EXPECT_EQ(report.save, FileState::AsBefore) << label;
        EXPECT_EQ(fixture::readFile(dir / "s.wld"), games) << label;
        if (k.oldBackup) {
            EXPECT_EQ(fixture::readFile(dir / "b.wbk"), oldBackup) << label;
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.wbk", "s.wld"})) << label;
        } else {
            // With no backup before, putting things back means removing the one just placed.
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.wld"}) << label;
        }
    }
}

TEST(PosixFileAccess, ASecondSaveStartedOnceTheFirstHasExchangedWaitsForItToEnd) {
    // Another editor saves the same file just after the first has put its
    // new save file in place, before the first has looked at the file it
    // took out, which the game may have written just before the exchange.
    // The second editor read the first's save. It must wait for the first
    // save to end, and take nothing of it for a killed save's leftover.
    struct Case {
        const char* label;
        bool gameWrites;
    } const cases[] = {
        {"nothing else written", false},
        {"the game's write just before the exchange", true},
    };
    SaveCase first, second;
    // The second editor read 2s, the first's result, so it expects those and backs them up.
    // Undisturbed, the save file goes from 1s to 2s to 3s and the backup ends with the 2s.
    second.asRead = second.backupData = first.saveData;
    second.saveData = bytes(6624, 3);
    const auto oldBackup = bytes(6624, 5), games = bytes(6624, 8);
    for (const Case& k : cases) {
        TempDir dir;
        fixture::writeFile(dir / "s.wld", first.asRead);
        fixture::writeFile(dir / "b.wbk", oldBackup);
        // How far the second save has come, told to the first.
        std::mutex mutex;
        std::condition_variable moved;
        int lockTries = 0;
        bool pastTheLock = false, ended = false;
        // Two objects stand for two programs. flock belongs to an open file and not to a process,
        // so their locks exclude each other although both run in this one.
        PosixFileAccess firstFiles, secondFiles;
        // Called on the second thread, hence the mutex. A second Lock step means the first try did
        // not get the lock; any other step means the lock was taken.
        secondFiles.failStep = [&](FileStep step, const std::string&) {
            const std::lock_guard<std::mutex> held(mutex);
            if (step == FileStep::Lock)
                ++lockTries;
            else
                pastTheLock = true;
            moved.notify_all();
            return false;
        };
        std::thread other;
        SaveReport secondReport;
        bool seen = false;
        firstFiles.failStep = [&](FileStep step, const std::string& target) {
            if (!target.ends_with("s.wld")) return false;
            if (step == FileStep::Exchange && k.gameWrites) {
                int fd = ::open((dir / "s.wld").c_str(), O_WRONLY);
                EXPECT_EQ(::pwrite(fd, games.data(), games.size(), 0), 6624);
                ::close(fd);
            }
            // SyncFolder for s.wld comes after the new save file is in place and before the first
            // save ends. joinable() is false until the thread has been started, so a repeated step
            // starts no second one.
            if (step == FileStep::SyncFolder && !other.joinable()) {
                other = std::thread([&] {
                    secondReport = second.run(secondFiles, dir / "s.wld", dir / "b.wbk");
                    const std::lock_guard<std::mutex> held(mutex);
                    ended = true;
                    moved.notify_all();
                });
                // Until it waits for the lock (a second try) or has got past it.
                std::unique_lock<std::mutex> held(mutex);
                // Holds the first save at this step, its lock still taken, while the second tries.
                // Waiting releases the mutex so that the second thread's hook can report, and the
                // limit of 30 seconds turns a missed signal into a failed check instead of a hang.
                seen = moved.wait_for(held, std::chrono::seconds(30),
                                      [&] { return lockTries >= 2 || pastTheLock || ended; });
            }
            return false;
        };
        SaveReport firstReport = first.run(firstFiles, dir / "s.wld", dir / "b.wbk");
        ASSERT_TRUE(other.joinable()) << k.label;
        // After the join the second thread has ended, so its report and lockTries can be read
        // without the mutex.
        other.join();
        EXPECT_TRUE(seen) << k.label;
        EXPECT_GE(lockTries, 2) << k.label << ": the second save waited for the lock";
        if (k.gameWrites) {
            // The game's write wins over both saves, and both ask.
            EXPECT_EQ(firstReport.outcome, SaveOutcome::ChangedOnDisk)
                << k.label << ": " << firstReport.reason;
            EXPECT_EQ(firstReport.found, games) << k.label;
            EXPECT_EQ(secondReport.outcome, SaveOutcome::ChangedOnDisk)
                << k.label << ": " << secondReport.reason;
            // The second save expected the first's 2s, but the first has put the game's 8s back by
            // the time the lock is free, so the second finds a changed file as well.
            EXPECT_EQ(secondReport.found, games) << k.label;
            EXPECT_EQ(fixture::readFile(dir / "s.wld"), games) << k.label;
            EXPECT_EQ(fixture::readFile(dir / "b.wbk"), oldBackup) << k.label;
        } else {
            EXPECT_EQ(firstReport.outcome, SaveOutcome::Saved)
                << k.label << ": " << firstReport.reason;
            EXPECT_EQ(secondReport.outcome, SaveOutcome::Saved)
                << k.label << ": " << secondReport.reason;
            EXPECT_EQ(fixture::readFile(dir / "s.wld"), second.saveData) << k.label;
            // The backup holds the 2s that the first save wrote, not the original 1s: the second
            // save has replaced the first's backup with its own.
            EXPECT_EQ(fixture::readFile(dir / "b.wbk"), first.saveData) << k.label;
        }
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.wbk", "s.wld"})) << k.label;
    }
}

// A sweep tells a live save's temporary files from leftovers by the lock held on them. Were one
// removed here, the save could not restore both files after the game's write, and the final
// comparisons would fail.
TEST(PosixFileAccess, ALiveSavesFilesAreNeverTakenForLeftovers) {
    // Another save's sweep of both targets' leftovers, at a moment when the
    // save has files of its own under temporary names: both staged; the old
    // backup taken out by the exchange; the old save file taken out as well.
    // The game wrote the save file just before its exchange, so the save
    // needs every one of them to put both files back.
    struct Case {
        FileStep step;
        const char* target;
    } const cases[] = {
        {FileStep::Place, "b.wbk"},
        {FileStep::SyncFolder, "b.wbk"},
        {FileStep::SyncFolder, "s.wld"},
    };
    SaveCase c;
    const auto oldBackup = bytes(6624, 5), games = bytes(6624, 8);
    for (const Case& k : cases) {
        const std::string label = std::to_string(int(k.step)) + " on " + k.target;
        TempDir dir;
        fixture::writeFile(dir / "s.wld", c.asRead);
        fixture::writeFile(dir / "b.wbk", oldBackup);
        PosixFileAccess files;
        std::vector<std::string> during;
        files.failStep = [&](FileStep step, const std::string& target) {
            if (step == FileStep::Exchange && target.ends_with("s.wld")) {
                int fd = ::open((dir / "s.wld").c_str(), O_WRONLY);
                EXPECT_EQ(::pwrite(fd, games.data(), games.size(), 0), 6624);
                ::close(fd);
            }
            if (step == k.step && target.ends_with(k.target) && during.empty()) {
                // Works on the classes below PosixFileAccess to run the sweep alone, without a
                // second save that would wait for the lock. resolve() gives an empty text on
                // success; the backup is resolved with its last link left unfollowed, as it is to
                // be replaced.
                Target save((dir / "s.wld").string()),
                    backup((dir / "b.wbk").string(), LastLink::Replaced);
                EXPECT_EQ(save.resolve(), "");
                EXPECT_EQ(backup.resolve(), "");
                Replacement(backup).removeLeftovers();
                Replacement(save).removeLeftovers();
                // Listed after the sweep, so more than two names means temporary files were there
                // and survived it. A list that is no longer empty also keeps the sweep from
                // running twice.
                during = dir.entries();
            }
            return false;
        };
        SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
        EXPECT_GT(during.size(), 2u) << label << ": files under temporary names";
        EXPECT_EQ(report.outcome, SaveOutcome::ChangedOnDisk) << label << ": " << report.reason;
        EXPECT_EQ(report.found, games) << label;
        EXPECT_EQ(fixture::readFile(dir / "s.wld"), games) << label;
        EXPECT_EQ(fixture::readFile(dir / "b.wbk"), oldBackup) << label;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.wbk", "s.wld"})) << label;
    }
}

// Unlike the failures in the table of failing steps, a refused Exchange does not end the save: the
// file is put in place by a plain rename instead. Each file is refused in turn while the other is
// still exchanged.
TEST(PosixFileAccess, WhereTheFileSystemRefusesTheExchangeARenamePutsTheFilesInPlace) {
    for (const char* refused : {"b.wbk", "s.wld"}) {
        TempDir dir;
        SaveCase c;
        fixture::writeFile(dir / "s.wld", c.asRead);
        fixture::writeFile(dir / "b.wbk", bytes(6624, 5));
        PosixFileAccess files;
        files.failStep = [&](FileStep step, const std::string& target) {
            return step == FileStep::Exchange && target.ends_with(refused);
        };
        SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
        EXPECT_EQ(report.outcome, SaveOutcome::Saved) << refused << ": " << report.reason;
        EXPECT_EQ(fixture::readFile(dir / "b.wbk"), c.backupData) << refused;
        EXPECT_EQ(fixture::readFile(dir / "s.wld"), c.saveData) << refused;
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"b.wbk", "s.wld"})) << refused;
    }
}

TEST(PosixFileAccess, AChangedFileIsReportedWholeUpToTheCapacity) {
    // The capacity is past the expected length, as for a real save file.
    const auto asRead = bytes(6624, 1);
    // `onDisk` is what the file holds at the save, `found` what the report must give back; they
    // differ when the file is longer than the capacity.
    struct Case {
        const char* label;
        std::vector<std::uint8_t> onDisk;
        std::vector<std::uint8_t> found;
    };
    auto longer = asRead;
    // Gives 6724 bytes, below the capacity of 8000: the first 6624 agree with what was expected,
    // yet the file counts as changed because the bytes beyond them are read too.
    longer.insert(longer.end(), 100, 7);
    auto pastCapacity = asRead;
    pastCapacity.insert(pastCapacity.end(), 3000, 7);
    // The file has 6624 + 3000 = 9624 bytes, of which the first 8000 are reported.
    auto samePrefix = std::vector<std::uint8_t>(pastCapacity.begin(), pastCapacity.begin() + 8000);
    auto changedByte = asRead;
    // The last byte of the 6624, so a comparison that stops short of the end would miss the
    // change.
    changedByte[6623] = 9;
    const Case cases[] = {
        {"longer", longer, longer},
        {"longer than the capacity", pastCapacity, samePrefix},
        {"shorter", bytes(100, 1), bytes(100, 1)},
        {"same length", changedByte, changedByte},
    };
    for (const Case& k : cases) {
        TempDir dir;
        fixture::writeFile(dir / "s.wld", k.onDisk);
        // Built by hand because SaveCase sets the capacity to the expected length, which would
        // hide the longer files.
        SaveRequest request;
        request.savePath = (dir / "s.wld").string();
        request.backupPath = (dir / "b.wbk").string();
        request.expected = asRead;
        request.readCapacity = 8000;
        request.backupData = asRead;
        request.saveData = bytes(6624, 2);
        PosixFileAccess files;
        SaveReport report = files.saveFiles(request);
        EXPECT_EQ(report.outcome, SaveOutcome::ChangedOnDisk) << k.label;
        EXPECT_EQ(report.found, k.found) << k.label;
        EXPECT_EQ(fixture::readFile(dir / "s.wld"), k.onDisk) << k.label;
    }
}

TEST(PosixFileAccess, LeftoversOfAKilledSaveAreRemovedByTheNextOnly) {
    // The accepted form is a dot, the target's name, the mark and six letters or digits. The
    // refusals below each break one part: five characters, a dot among the six, no leading dot,
    // another target's name.
    EXPECT_TRUE(isLeftoverTempName(".s.wld.quelm-Ab3xY9", "s.wld"));
    EXPECT_FALSE(isLeftoverTempName(".s.wld.quelm-Ab3xY", "s.wld"));
    EXPECT_FALSE(isLeftoverTempName(".s.wld.quelm-Ab3x.9", "s.wld"));
    EXPECT_FALSE(isLeftoverTempName("s.wld.quelm-Ab3xY9", "s.wld"));
    EXPECT_FALSE(isLeftoverTempName(".t.wld.quelm-Ab3xY9", "s.wld"));
    // A name too long for the mark beside it is cut to fit, and only so.
    const std::string longName(250, 'L');
    // One dot, 241 letters, the seven characters of the mark and the last six make 255, the
    // longest name the usual file systems take. A name cut to 240 would have had room for one more
    // letter, so it is not the target's.
    const std::string cut241 = "." + std::string(241, 'L') + ".quelm-Ab3xY9";
    const std::string cut240 = "." + std::string(240, 'L') + ".quelm-Ab3xY9";
    EXPECT_TRUE(isLeftoverTempName(cut241, longName));
    EXPECT_FALSE(isLeftoverTempName(cut240, longName));
    // With a limit of 15, the dot, the mark and the six characters use 14, which leaves one letter
    // of the target's name.
    EXPECT_TRUE(isLeftoverTempName(".s.quelm-Ab3xY9", "s.wld", 15)) << "a folder of short names";

    TempDir dir;
    SaveCase c;
    fixture::writeFile(dir / "s.wld", c.asRead);
    // The first two are leftovers, one for each target, and must go; the other two miss the form
    // by a character or by the mark, and must stay.
    for (const char* name :
         {".s.wld.quelm-Ab3xY9", ".b.wbk.quelm-000000", ".s.wld.quelm-Ab3xY", ".s.wld.keep-Ab3xY9"})
        fixture::writeFile(dir / name, bytes(3, 3));
    std::vector<std::string> kept{".s.wld.keep-Ab3xY9", ".s.wld.quelm-Ab3xY", "b.wbk", "s.wld"};
    // A file of that name that a live save holds locked is that save's.
    fixture::writeFile(dir / ".s.wld.quelm-InUse0", bytes(3, 3));
    Fd live(::open((dir / ".s.wld.quelm-InUse0").c_str(), O_RDONLY | O_CLOEXEC));
    // Closing the descriptor would drop the lock, so it has to stay open until the save has swept
    // the folder.
    ASSERT_EQ(::flock(live.get(), LOCK_EX), 0);
    kept.push_back(".s.wld.quelm-InUse0");
    if (::geteuid() == 0) {
        // Another user's file of that name is not ours to remove.
        fixture::writeFile(dir / ".s.wld.quelm-Theirs", bytes(3, 3));
        ASSERT_EQ(::chown((dir / ".s.wld.quelm-Theirs").c_str(), kNobody, kNobody), 0);
        // "Theirs" has six letters, so the name alone would pass for a leftover; the owner is what
        // keeps it.
        kept.insert(kept.begin(), ".s.wld.quelm-Theirs");
    }
    // The names were added out of order, while the folder's listing is compared element by
    // element, so the list is put in byte order first.
    std::sort(kept.begin(), kept.end());
    PosixFileAccess files;
    ASSERT_EQ(c.run(files, dir / "s.wld", dir / "b.wbk").outcome, SaveOutcome::Saved);
    EXPECT_EQ(dir.entries(), kept);
}

// Each signal in turn would end the process by default. The save holds it back, finishes both
// files and hands it on in heldSignal. SIGXFSZ is raised as well: it must neither end the process
// nor take the place of the first signal in the report.
TEST(PosixFileAccess, SignalsAndTheLockAreHeldForTheWholeSave) {
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        TempDir dir;
        SaveCase c;
        fixture::writeFile(dir / "s.wld", c.asRead);
        PosixFileAccess files;
        bool lockedOut = false;
        files.failStep = [&](FileStep step, const std::string& target) {
            if (step == FileStep::Place && target.ends_with("b.wbk")) {
                // Half-way, between the two files: a signal arrives, and a
                // second save could not take the lock.
                ::raise(number);
                ::raise(SIGXFSZ);
                // A new open has a lock of its own, so it conflicts with the save's even within
                // one process; LOCK_NB makes flock answer at once instead of waiting for a save
                // that is itself waiting for this hook.
                int other = ::open((dir / "s.wld").c_str(), O_RDONLY);
                lockedOut = ::flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
                ::close(other);
            }
            return false;
        };
        SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
        EXPECT_EQ(report.outcome, SaveOutcome::Saved) << number;
        EXPECT_EQ(report.heldSignal, number) << "still to end the run";
        EXPECT_TRUE(lockedOut) << number;
        EXPECT_EQ(fixture::readFile(dir / "b.wbk"), c.backupData);
        EXPECT_EQ(fixture::readFile(dir / "s.wld"), c.saveData);
        sigset_t pending;
        sigpending(&pending);
        // The signal must be consumed and not merely blocked, or it would still be waiting for the
        // process after the save has already reported it.
        EXPECT_FALSE(sigismember(&pending, number)) << "taken by the save";
    }
}

// `victim` is a second folder that the swapped-in links lead to. Its one file and its listing must
// stay as they were, which rules out a temporary file staged there too.
TEST(PosixFileAccess, WhatIsSwappedInBetweenTheCheckAndTheWriteIsNeverWrittenThrough) {
    struct Case {
        const char* label;
        const char* backup;  // in the folder
        std::function<void(const TempDir& dir, const TempDir& victim)> swap;
        SaveOutcome outcome;
        const char* holdsBackup;  // where the backup data is then, in the folder
    } const cases[] = {
        {"an existing backup swapped for a link", "b.wbk",
         [](const TempDir& d, const TempDir& v) {
             fs::remove(d / "b.wbk");
             // A backup was there when checked and something is still there to be replaced, so the
             // save goes on and the link gives way to the new backup.
             fs::create_symlink(v / "v", d / "b.wbk");
         },
         SaveOutcome::Saved, "b.wbk"},
        {"a link made where the backup was missing", "new.wbk",
         [](const TempDir& d, const TempDir& v) { fs::create_symlink(v / "v", d / "new.wbk"); },
         SaveOutcome::NotSaved, nullptr},
        {"the backup's folder swapped for a link", "sub/b.wbk",
         [](const TempDir& d, const TempDir& v) {
             // The save keeps working in the folder it opened, whatever its path names now, so the
             // backup lands in `moved` and not in the folder the new link leads to.
             fs::rename(d / "sub", d / "moved");
             fs::create_directory_symlink(v.path(), d / "sub");
         },
         SaveOutcome::Saved, "moved/b.wbk"},
    };
    SaveCase c;
    const auto oldBackup = bytes(6624, 5), victimBytes = bytes(10, 7);
    for (const Case& k : cases) {
        TempDir dir, victim;
        fixture::writeFile(dir / "s.wld", c.asRead);
        fs::create_directory(dir / "sub");
        fixture::writeFile(dir / "b.wbk", oldBackup);
        fixture::writeFile(dir / "sub/b.wbk", oldBackup);
        fixture::writeFile(victim / "v", victimBytes);
        PosixFileAccess files;
        bool swapped = false;
        // Once both files are checked, before the first byte is written.
        files.failStep = [&](FileStep step, const std::string& target) {
            // Comparing with the whole relative path matters for sub/b.wbk, and `swapped` keeps a
            // repeated step from doing the swap again on the link it has just made.
            if (step == FileStep::CreateTemp && target.ends_with(k.backup) && !swapped) {
                k.swap(dir, victim);
                swapped = true;
            }
            return false;
        };
        SaveReport report = c.run(files, dir / "s.wld", dir / k.backup);
        ASSERT_TRUE(swapped) << k.label;
        EXPECT_EQ(report.outcome, k.outcome) << k.label << ": " << report.reason;
        EXPECT_EQ(victim.entries(), std::vector<std::string>{"v"}) << k.label;
        EXPECT_EQ(fixture::readFile(victim / "v"), victimBytes) << k.label;
        // No path here means the save must have been refused: the name was free when checked and
        // is taken now, and what has appeared there is not replaced.
        if (k.holdsBackup) {
            EXPECT_FALSE(fs::is_symlink(dir / k.holdsBackup)) << k.label;
            EXPECT_EQ(fixture::readFile(dir / k.holdsBackup), c.backupData) << k.label;
            EXPECT_EQ(fixture::readFile(dir / "s.wld"), c.saveData) << k.label;
        } else {
            EXPECT_NE(report.reason.find("changed while it was checked"), std::string::npos)
                << k.label << ": " << report.reason;
            EXPECT_EQ(report.backup, FileState::AsBefore) << k.label;
            EXPECT_EQ(fixture::readFile(dir / "s.wld"), c.asRead) << k.label;
        }
    }
}

TEST(PosixFileAccess, ASignalWhileAnotherProgramHoldsTheLockEndsTheWaitAtOnce) {
    TempDir dir;
    SaveCase c;
    fixture::writeFile(dir / "s.wld", c.asRead);
    // This lock is held until after the save returns, so the save cannot succeed by getting it
    // late; the signal is the one thing that can cut the wait short.
    int other = ::open((dir / "s.wld").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    PosixFileAccess files;
    files.failStep = [&](FileStep step, const std::string&) {
        // Held for the save, so it waits until the save takes it.
        if (step == FileStep::Lock) ::raise(SIGTERM);
        return false;
    };
    const auto began = std::chrono::steady_clock::now();
    SaveReport report = c.run(files, dir / "s.wld", dir / "b.wbk");
    const auto took = std::chrono::steady_clock::now() - began;
    ::close(other);
    // Two seconds leave room for a slow machine and still lie far below the full wait, so running
    // out the wait cannot pass for a prompt end.
    EXPECT_LT(took, std::chrono::seconds(2)) << "the wait is for ten";
    EXPECT_EQ(report.outcome, SaveOutcome::NotSaved);
    // The signal is reported for a save that did not happen as well, so the caller can act on it
    // in either case.
    EXPECT_EQ(report.heldSignal, SIGTERM);
    EXPECT_EQ(report.backup, FileState::AsBefore);
    EXPECT_EQ(report.save, FileState::AsBefore);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"s.wld"});
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, SIGTERM)) << "taken by the save";
}

}  // namespace
