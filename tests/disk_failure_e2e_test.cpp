// The built binary against a disk that really refuses the save: a folder
// the user may not write, read-only files, a folder standing where a file
// must go, and a file-size limit that stops the write part-way. Each save
// is refused with "Unable to save changes", the edits kept, and the run,
// whose keys then end, with status 1; the save file is left exactly as it
// was and no temporary file behind.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "key_input.h"
#include "run_quelm.h"
#include "save_builder.h"

namespace {

namespace fs = std::filesystem;
using fixture::TempDir;

// A file whose series list the load trims, so ESC saves without any edit.
SaveImage trimmedOnLoad() {
    SaveImage image = fixture::emptyImage();
    GameSlot slot = fixture::occupy(image, 0, "Refused", 1, 2, 0);
    slot.set(Slot::seriesCount, 2);
    slot.set(Slot::seriesEntry(0), 4);
    slot.set(Slot::seriesEntry(1), 1);
    return image;
}

void expectRefusedSave(const fixture::ProgramRun& run, const std::string& label) {
    EXPECT_TRUE(fixture::endedOnRefusedSave(run)) << label << "\n" << run.output;
}

TEST(DiskFailure, PermissionsAsAnOrdinaryUserRefuseBeforeAnythingIsWritten) {
    struct Case {
        const char* label;
        fs::perms folder;
        fs::perms save;
        std::optional<fs::perms> oldBackup;  // a backup file from an earlier save
    };
    using P = fs::perms;
    const P rw = P::owner_read | P::owner_write | P::group_read | P::others_read;
    const P ro = P::owner_read | P::group_read | P::others_read;
    const P openFolder = P::all;
    const P closedFolder =
        P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec;
    const Case cases[] = {
        {"folder without write permission", closedFolder, rw, std::nullopt},
        {"read-only save file", openFolder, ro, std::nullopt},
        {"read-only save file and an old backup", openFolder, ro, rw},
        {"read-only backup file", openFolder, rw, ro},
    };
    const SaveImage image = trimmedOnLoad();
    const std::vector<std::uint8_t> oldBackup(kImageSize, 0x42);
    fixture::ReachableBinary binary;
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", image);
        fs::permissions(dir / "SAVEGAME.WLD", c.save);
        std::vector<std::string> expectedEntries{"SAVEGAME.WLD"};
        if (c.oldBackup) {
            fixture::writeFile(dir / "SAVEGAME.WBK", oldBackup);
            fs::permissions(dir / "SAVEGAME.WBK", *c.oldBackup);
            expectedEntries.insert(expectedEntries.begin(), "SAVEGAME.WBK");
        }
        if (::geteuid() == 0) {
            for (const std::string& name : expectedEntries)
                ASSERT_EQ(::chown((dir / name).c_str(), fixture::kNobody, fixture::kNobody), 0);
        }
        fs::permissions(dir.path(), c.folder);

        auto run = fixture::runQuelmWith(
            dir.path(), {}, kEsc,
            // An ordinary user meets the permission bits as they are; root
            // writes regardless of them, so it runs the editor as nobody.
            [] { return ::geteuid() != 0 || fixture::becomeUser(fixture::kNobody); },
            binary.path());
        if (run.status == fixture::kChildSetupFailed)
            GTEST_SKIP()
                << "root cannot become an unprivileged user here, and root writes regardless "
                   "of permission bits";
        expectRefusedSave(run, c.label);
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image)) << c.label;
        if (c.oldBackup) {
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), oldBackup)
                << c.label << ": the old backup is kept byte for byte";
        }
        EXPECT_EQ(dir.entries(), expectedEntries) << c.label << ": nothing created";
    }
}

TEST(DiskFailure, AFolderWhereTheBackupMustGo) {
    TempDir dir;
    const SaveImage image = trimmedOnLoad();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    fs::create_directory(dir / "SAVEGAME.WBK");
    auto run = fixture::runQuelm(dir.path(), {}, kEsc);
    expectRefusedSave(run, "folder at the backup path");
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
    EXPECT_TRUE(fs::is_directory(dir / "SAVEGAME.WBK"));
    EXPECT_TRUE(fs::is_empty(dir / "SAVEGAME.WBK"));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));
}

TEST(DiskFailure, AFileSizeLimitStopsTheWritePartWay) {
    TempDir dir;
    const SaveImage image = trimmedOnLoad();
    const std::vector<std::uint8_t> oldBackup(kImageSize, 0x42);
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    fixture::writeFile(dir / "SAVEGAME.WBK", oldBackup);
    // Room for part of the 6624 bytes: the first write stops short, the next
    // one fails with EFBIG instead of killing the program with SIGXFSZ.
    auto limit = [] {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit size{4000, 4000};
        return ::setrlimit(RLIMIT_FSIZE, &size) == 0;
    };
    auto run = fixture::runQuelmWith(dir.path(), {}, kEsc, limit);
    expectRefusedSave(run, "file-size limit");
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), oldBackup);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));
}

}  // namespace
