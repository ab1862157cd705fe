#include "savedata/save_file.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "memory_files.h"
#include "save_builder.h"

namespace {

using fixture::emptyImage;
using fixture::occupy;

std::vector<int> seriesListOf(SlotView slot) {
    std::vector<int> entries;
    for (int i = 0; i < kSeriesListSize; ++i) entries.push_back(slot.get(Slot::seriesEntry(i)));
    return entries;
}

void setSeriesList(GameSlot slot, int count, const std::vector<int>& entries) {
    slot.set(Slot::seriesCount, count);
    for (std::size_t i = 0; i < entries.size(); ++i)
        slot.set(Slot::seriesEntry(static_cast<int>(i)), entries[i]);
}

TEST(NormaliseSeriesLists, Cases) {
    struct Case {
        const char* label;
        int series, count;
        std::vector<int> before;
        int countAfter;
        std::vector<int> after;
        bool changed;
    };
    const Case cases[] = {
        {"worked example", 4, 5, {2, 3, 1, 2, 4, 0, 0, 0}, 3, {1, 2, 4, 0, 0, 0, 0, 0}, true},
        {"worked example in series 1",
         1,
         5,
         {2, 3, 1, 2, 4, 0, 0, 0},
         0,
         {0, 0, 0, 0, 0, 0, 0, 0},
         true},
        {"no 1 after position 0",
         3,
         4,
         {1, 2, 3, 4, 9, 9, 9, 9},
         4,
         {1, 2, 3, 4, 9, 9, 9, 9},
         false},
        {"series 1, count 1", 1, 1, {7, 5, 0, 0, 0, 0, 0, 0}, 0, {0, 5, 0, 0, 0, 0, 0, 0}, true},
        {"count 0", 1, 0, {1, 1, 1, 0, 0, 0, 0, 0}, 0, {1, 1, 1, 0, 0, 0, 0, 0}, false},
        {"count negative", 1, -3, {1, 1, 1, 0, 0, 0, 0, 0}, -3, {1, 1, 1, 0, 0, 0, 0, 0}, false},
        // Two later 1s: what was moved before the second one stays behind.
        {"two later 1s", 2, 6, {5, 1, 2, 3, 1, 4, 0, 0}, 2, {1, 4, 3, 0, 0, 0, 0, 0}, true},
        // Entries before a lone late 1 are never moved, so they stay behind.
        {"count 8, last entry 1",
         5,
         8,
         {2, 2, 2, 2, 2, 2, 2, 1},
         1,
         {1, 2, 2, 2, 2, 2, 2, 0},
         true},
        {"count above 8 is left alone",
         1,
         9,
         {1, 1, 1, 1, 1, 1, 1, 1},
         9,
         {1, 1, 1, 1, 1, 1, 1, 1},
         false},
        {"count 127 is left alone",
         4,
         127,
         {3, 1, 0, 0, 0, 0, 0, 0},
         127,
         {3, 1, 0, 0, 0, 0, 0, 0},
         false},
    };
    for (const Case& c : cases) {
        SaveImage image = emptyImage();
        GameSlot slot = occupy(image, 2, "Game", 0, c.series);
        setSeriesList(slot, c.count, c.before);
        // The bytes after the list must not be touched.
        slot.set(Slot::lost(0), 0x5A5A);
        EXPECT_EQ(normaliseSeriesLists(image), c.changed) << c.label;
        EXPECT_EQ(slot.get(Slot::seriesCount), c.countAfter) << c.label;
        EXPECT_EQ(seriesListOf(slot), c.after) << c.label;
        EXPECT_EQ(slot.get(Slot::lost(0)), 0x5A5A) << c.label;
    }
}

TEST(NormaliseSeriesLists, SkipsEmptySlotsAndWalksEveryOccupiedOne) {
    SaveImage image = emptyImage();
    setSeriesList(image.slot(0), 3, {2, 1, 2});  // empty slot: untouched
    GameSlot last = occupy(image, 7, "last", 1, 3);
    setSeriesList(last, 3, {4, 4, 1});
    SaveImage before = image;
    EXPECT_TRUE(normaliseSeriesLists(image));
    EXPECT_EQ(seriesListOf(image.slot(0)), seriesListOf(before.slot(0)));
    EXPECT_EQ(image.slot(0).get(Slot::seriesCount), 3);
    EXPECT_EQ(last.get(Slot::seriesCount), 1);
    EXPECT_EQ(seriesListOf(last), (std::vector<int>{1, 4, 0, 0, 0, 0, 0, 0}));
}

TEST(ClearSeriesList, ClearsTheCountedEntriesOrAllEightWhenTheCountIsTooLarge) {
    SaveImage image = emptyImage();
    GameSlot slot = occupy(image, 0, "x");
    setSeriesList(slot, 3, {5, 5, 5, 5, 5, 5, 5, 5});
    clearSeriesList(slot);
    EXPECT_EQ(seriesListOf(slot), (std::vector<int>{0, 0, 0, 5, 5, 5, 5, 5}));
    EXPECT_EQ(slot.get(Slot::seriesCount), 0);
    slot.set(Slot::lost(0), 0x7777);
    setSeriesList(slot, 100, {5, 5, 5, 5, 5, 5, 5, 5});
    clearSeriesList(slot);
    EXPECT_EQ(seriesListOf(slot), std::vector<int>(8, 0));
    EXPECT_EQ(slot.get(Slot::lost(0)), 0x7777) << "nothing past the list is written";
}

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
