#include "savedata/save_file.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "memory_files.h"
#include "save_builder.h"

namespace {

TEST(LoadSaveFile, TheImageIsTheFirst6624BytesZeroFilledAndTheFileIsKeptWhole) {
    struct Case {
        const char* label;
        std::size_t length;
        std::size_t kept;  // how many bytes of the file come back
    };
    const Case cases[] = {
        {"empty", 0, 0},
        {"short", 100, 100},
        {"6624", kImageSize, kImageSize},
        {"one byte long", kImageSize + 1, kImageSize + 1},
        {"1 MiB", kLongestSaveFile, kLongestSaveFile},
        // One byte more than is saved: enough to tell that it is too long.
        {"over 1 MiB", kLongestSaveFile + 5000, kLongestSaveFile + 1},
    };
    for (const Case& c : cases) {
        fixture::MemoryFiles files;
        std::vector<std::uint8_t> data(c.length);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11) + 1);
        files.files["S.WLD"] = data;
        SaveImage work = fixture::patternImage(), pristine;
        std::optional<std::vector<std::uint8_t>> read =
            loadSaveFile(files, "S.WLD", work, pristine);
        ASSERT_TRUE(read) << c.label;
        EXPECT_EQ(*read, std::vector<std::uint8_t>(
                             data.begin(), data.begin() + static_cast<std::ptrdiff_t>(c.kept)))
            << c.label;
        EXPECT_EQ(work, imageOfBytes(data)) << c.label;
        EXPECT_EQ(pristine, work) << c.label;
    }
    fixture::MemoryFiles files;
    SaveImage work, pristine;
    EXPECT_FALSE(loadSaveFile(files, "NONE.WLD", work, pristine));
}

TEST(WriteSaveFiles, BackupFirstThenSaveNothingOnRefusalAndAChangedFileComesBack) {
    SaveImage pristine = fixture::patternImage(1), work = fixture::patternImage(2);
    const std::vector<std::uint8_t> asRead = fixture::bytesOf(pristine);
    {
        fixture::MemoryFiles files;
        files.files["S.WLD"] = asRead;
        EXPECT_EQ(writeSaveFiles(files, "S.WLD", "S.WBK", asRead, asRead, work).outcome,
                  SaveOutcome::Saved);
        EXPECT_EQ(files.writtenPaths(), (std::vector<std::string>{"S.WBK", "S.WLD"}));
        EXPECT_EQ(files.files["S.WBK"], asRead);
        EXPECT_EQ(files.files["S.WLD"], fixture::bytesOf(work));
    }
    {
        fixture::MemoryFiles files;
        files.files["S.WLD"] = asRead;
        files.refuse = "S.WLD";
        EXPECT_EQ(writeSaveFiles(files, "S.WLD", "S.WBK", asRead, asRead, work).outcome,
                  SaveOutcome::NotSaved);
        EXPECT_TRUE(files.writes.empty()) << "a refused save writes neither file";
    }
    {
        fixture::MemoryFiles files;
        files.files["S.WLD"] = std::vector<std::uint8_t>(100, 7);
        SaveReport report = writeSaveFiles(files, "S.WLD", "S.WBK", asRead, asRead, work);
        EXPECT_EQ(report.outcome, SaveOutcome::ChangedOnDisk);
        EXPECT_EQ(report.found, std::vector<std::uint8_t>(100, 7));
        EXPECT_TRUE(files.writes.empty());
        SaveImage found = imageOfBytes(report.found);
        EXPECT_EQ(found.bytes[99], 7);
        EXPECT_EQ(found.bytes[100], 0) << "zero-filled as the load fills it";
    }
    {
        fixture::MemoryFiles files;
        files.files["G.WBK"] = asRead;
        ASSERT_EQ(writeSaveFiles(files, "G.WBK", "G.WBK", asRead, asRead, work).outcome,
                  SaveOutcome::Saved);
        EXPECT_EQ(files.files["G.WBK"], fixture::bytesOf(work)) << "same path: edited data wins";
    }
}

TEST(WriteSaveFiles, TheBackupIsTheFileByteForByteComparedWholeUpTo1MiB) {
    const SaveImage work = fixture::patternImage(2);
    std::vector<std::uint8_t> longer = fixture::bytesOf(fixture::patternImage(1));
    for (std::uint8_t tail = 1; tail <= 8; ++tail) longer.push_back(tail);
    {
        fixture::MemoryFiles files;
        files.files["S.WLD"] = longer;
        ASSERT_EQ(writeSaveFiles(files, "S.WLD", "S.WBK", longer, longer, work).outcome,
                  SaveOutcome::Saved);
        EXPECT_EQ(files.files["S.WBK"], longer) << "the backup keeps the bytes past 6624";
        EXPECT_EQ(files.files["S.WLD"], fixture::bytesOf(work));
    }
    {
        // Changed only past byte 6624: still a change.
        fixture::MemoryFiles files;
        std::vector<std::uint8_t> newer = longer;
        newer.back() = 9;
        files.files["S.WLD"] = newer;
        SaveReport report = writeSaveFiles(files, "S.WLD", "S.WBK", longer, longer, work);
        EXPECT_EQ(report.outcome, SaveOutcome::ChangedOnDisk);
        EXPECT_EQ(report.found, newer);
        EXPECT_TRUE(files.writes.empty());
    }
    {
        const std::vector<std::uint8_t> huge(kLongestSaveFile + 1, 0x11);
        fixture::MemoryFiles files;
        files.files["S.WLD"] = huge;
        SaveReport report = writeSaveFiles(files, "S.WLD", "S.WBK", huge, huge, work);
        EXPECT_EQ(report.outcome, SaveOutcome::NotSaved);
        EXPECT_EQ(report.reason,
                  "S.WLD: longer than 1 MiB (1048576 bytes), more than the backup keeps");
        EXPECT_EQ(files.saves, 0) << "refused before the file layer is asked";
    }
}

TEST(OtherLengthNote, SaysTheSaveFileHas6624BytesNowAndWhereTheOriginalIs) {
    EXPECT_EQ(otherLengthNote("S.WLD", "S.WBK", kImageSize), "");
    EXPECT_EQ(otherLengthNote("S.WLD", "S.WBK", 6632),
              "quelm: S.WLD was 6632 bytes long, not 6624: it is saved with 6624 bytes, and "
              "S.WBK keeps the original byte for byte");
    EXPECT_EQ(otherLengthNote("S.WLD", "S.WBK", 0),
              "quelm: S.WLD was 0 bytes long, not 6624: it is saved with 6624 bytes, and S.WBK "
              "keeps the original byte for byte");
    EXPECT_EQ(otherLengthNote("G.WBK", "G.WBK", 100),
              "quelm: G.WBK was 100 bytes long, not 6624: it is saved with 6624 bytes; as its own "
              "backup, it does not keep the original");
}

}  // namespace
