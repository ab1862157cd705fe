#include "platform/file_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "save_builder.h"

namespace {

namespace fs = std::filesystem;
using fixture::TempDir;

std::vector<std::uint8_t> bytes(std::size_t n, std::uint8_t value) {
    return std::vector<std::uint8_t>(n, value);
}

TEST(ResolveDosPath, MatchesComponentsIgnoringCaseExactFirst) {
    TempDir dir;
    fs::create_directories(dir / "Games/saves");
    fixture::writeFile(dir / "Games/saves/savegame.wld", bytes(1, 1));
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
    EXPECT_EQ(resolveDosPath("SAVEGAME.WLD").find('/'), std::string::npos);
}

TEST(PosixFileAccess, ReadsAtMostCapacityAndRefusesWhatCannotBeRead) {
    TempDir dir;
    fixture::writeFile(dir / "a.wld", bytes(10, 7));
    fs::create_directory(dir / "folder.wld");
    PosixFileAccess files;
    std::uint8_t into[4] = {};
    EXPECT_EQ(files.readFile((dir / "A.WLD").string(), into, 4), 4u);
    EXPECT_EQ(into[3], 7);
    EXPECT_EQ(files.readFile((dir / "missing").string(), into, 4), std::nullopt);
    EXPECT_EQ(files.readFile((dir / "folder.wld").string(), into, 4), std::nullopt);
}

TEST(PosixFileAccess, ReplaceKeepsModeFollowsLinksAndLeavesNoTemporaryFile) {
    TempDir dir;
    fs::path target = dir / "real.wld";
    fixture::writeFile(target, bytes(5, 1));
    ::chmod(target.c_str(), 0640);
    fs::create_symlink("real.wld", dir / "link.wld");
    PosixFileAccess files;
    auto data = bytes(6624, 9);

    ASSERT_TRUE(files.replaceFile((dir / "link.wld").string(), data.data(), data.size()));
    EXPECT_TRUE(fs::is_symlink(dir / "link.wld"));
    EXPECT_EQ(fixture::readFile(target), data);
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"link.wld", "real.wld"}));

    // A new file is created under its name as given.
    ASSERT_TRUE(files.replaceFile((dir / "NEW.WBK").string(), data.data(), data.size()));
    EXPECT_EQ(fixture::readFile(dir / "NEW.WBK"), data);
}

TEST(PosixFileAccess, EveryFailingStepLeavesTheOldFileWholeAndNoTemporary) {
    const FileStep steps[] = {FileStep::CreateTemp, FileStep::ShortWrite, FileStep::WriteError,
                              FileStep::Sync,       FileStep::Close,      FileStep::Rename};
    for (FileStep step : steps) {
        TempDir dir;
        fs::path target = dir / "save.wld";
        auto old = bytes(6624, 1);
        fixture::writeFile(target, old);
        PosixFileAccess files;
        files.failStep = [step](FileStep at, const std::string&) { return at == step; };
        auto data = bytes(6624, 2);
        EXPECT_FALSE(files.replaceFile(target.string(), data.data(), data.size()))
            << "step " << int(step);
        EXPECT_EQ(fixture::readFile(target), old) << "step " << int(step);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"save.wld"}) << "step " << int(step);
    }
}

TEST(PosixFileAccess, AFolderWhereTheFileMustGoIsAFailure) {
    TempDir dir;
    fs::create_directory(dir / "save.wld");
    PosixFileAccess files;
    auto data = bytes(10, 2);
    EXPECT_FALSE(files.replaceFile((dir / "save.wld").string(), data.data(), data.size()));
    EXPECT_TRUE(fs::is_directory(dir / "save.wld"));
    EXPECT_FALSE(files.replaceFile((dir / "nofolder/x.wld").string(), data.data(), data.size()));
}

}  // namespace
