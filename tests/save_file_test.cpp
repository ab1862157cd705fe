/*
 * Checks reading a save file into two equal images and writing an edited image back with a backup,
 * all against a file layer kept in memory. A load also returns the file's own bytes, and a write
 * takes such bytes as its base: it compares them with the file on disk and puts them in the
 * backup. Each block builds its own file layer, so no write is seen by the next. The last test
 * uses a layer that answers with a fixed report, so that just the step from report to result is
 * under test.
 */
#include "savedata/save_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <variant>
#include <vector>

#include "memory_files.h"
#include "save_builder.h"

namespace {

// The lengths sit around two limits: 6624 bytes, where the image is full, and 1 MiB, where the
// returned bytes stop one byte later. A file of 1053576 bytes thus comes back as 1048577.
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
        // i * 7 alone repeats every 256 bytes; i >> 11 adds one more every 2048, so byte 0 is 1
        // and byte 2048 is 2, and a block taken from the wrong place shows.
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + (i >> 11) + 1);
        files.files["S.WLD"] = data;
        // work starts full of other bytes, so a load that left the tail alone would show: after
        // the 100-byte file, bytes 100 to 6623 must be zero.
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
    // A missing file gives no value at all, unlike the empty file above, which gives a vector of
    // length 0.
    fixture::MemoryFiles files;
    SaveImage work, pristine;
    EXPECT_FALSE(loadSaveFile(files, "NONE.WLD", work, pristine));
}

TEST(WriteSaveFiles, BackupFirstThenSaveNothingOnRefusalAndAChangedFileComesBack) {
    // The two seeds make every byte differ by 17, so no mix of old and edited bytes can pass for
    // either image.
    SaveImage pristine = fixture::patternImage(1), work = fixture::patternImage(2);
    const std::vector<std::uint8_t> asRead = fixture::bytesOf(pristine);
    {
        fixture::MemoryFiles files;
        files.files["S.WLD"] = asRead;
        SaveResult result = writeSaveFiles(files, "S.WLD", "S.WBK", asRead, work);
        ASSERT_TRUE(std::holds_alternative<Saved>(result));
        EXPECT_EQ(std::get<Saved>(result).backupLength, kImageSize);
        EXPECT_FALSE(std::get<Saved>(result).over) << "the backup holds the file as read";
        // The list is in order of writing. With the backup first, a stop between the two writes
        // still leaves the old bytes in the save file.
        EXPECT_EQ(files.writtenPaths(), (std::vector<std::string>{"S.WBK", "S.WLD"}));
        EXPECT_EQ(files.files["S.WBK"], asRead);
        EXPECT_EQ(files.files["S.WLD"], fixture::bytesOf(work));
    }
    {
        fixture::MemoryFiles files;
        files.files["S.WLD"] = asRead;
        // The refusal names the save file, which is written second, yet the backup must not appear
        // either: both files go to the layer as one request.
        files.refuse = "S.WLD";
        SaveResult result = writeSaveFiles(files, "S.WLD", "S.WBK", asRead, work);
        ASSERT_TRUE(std::holds_alternative<NotSaved>(result));
        EXPECT_EQ(std::get<NotSaved>(result).reason, "S.WLD: refused");
        EXPECT_TRUE(files.writes.empty()) << "a refused save writes neither file";
    }
    {
        fixture::MemoryFiles files;
        // 100 bytes on disk against the 6624 that were read: the mismatch must be noticed before
        // anything is written, and the bytes found are handed back to the caller.
        files.files["S.WLD"] = std::vector<std::uint8_t>(100, 7);
        SaveResult result = writeSaveFiles(files, "S.WLD", "S.WBK", asRead, work);
        ASSERT_TRUE(std::holds_alternative<ChangedOnDisk>(result));
        const std::vector<std::uint8_t>& found = std::get<ChangedOnDisk>(result).found;
        EXPECT_EQ(found, std::vector<std::uint8_t>(100, 7));
        EXPECT_TRUE(files.writes.empty());
        SaveImage image = imageOfBytes(found);
        EXPECT_EQ(image.bytes[99], 7);
        EXPECT_EQ(image.bytes[100], 0) << "zero-filled as the load fills it";
    }
    {
        // Over a file changed on disk: the result says how the edits went in.
        fixture::MemoryFiles files;
        const std::vector<std::uint8_t> found(100, 7);
        files.files["S.WLD"] = found;
        // The bytes found are now passed as the base, so the comparison succeeds and the backup
        // takes those 100 bytes. The lists of merged and lost slots come back in the result as
        // given.
        SaveResult result =
            writeSaveFiles(files, "S.WLD", "S.WBK", found, work, OverChangedFile{true, {3}, {5}});
        ASSERT_TRUE(std::holds_alternative<Saved>(result));
        const Saved& saved = std::get<Saved>(result);
        EXPECT_EQ(saved.backupLength, 100u);
        ASSERT_TRUE(saved.over);
        EXPECT_EQ(saved.over->merged, std::vector<int>{3});
        EXPECT_EQ(saved.over->lost, std::vector<int>{5});
        EXPECT_EQ(files.files["S.WBK"], found);
    }
    {
        fixture::MemoryFiles files;
        // Here the save file is its own backup, so the old bytes must not end up on top of the
        // edits.
        files.files["G.WBK"] = asRead;
        ASSERT_TRUE(
            std::holds_alternative<Saved>(writeSaveFiles(files, "G.WBK", "G.WBK", asRead, work)));
        EXPECT_EQ(files.files["G.WBK"], fixture::bytesOf(work)) << "same path: edited data wins";
    }
}

TEST(WriteSaveFiles, TheBackupIsTheFileByteForByteComparedWholeUpTo1MiB) {
    const SaveImage work = fixture::patternImage(2);
    std::vector<std::uint8_t> longer = fixture::bytesOf(fixture::patternImage(1));
    // Eight bytes, 1 to 8, follow a full image, which makes the file 6632 bytes long.
    for (std::uint8_t tail = 1; tail <= 8; ++tail) longer.push_back(tail);
    {
        fixture::MemoryFiles files;
        files.files["S.WLD"] = longer;
        SaveResult result = writeSaveFiles(files, "S.WLD", "S.WBK", longer, work);
        ASSERT_TRUE(std::holds_alternative<Saved>(result));
        EXPECT_EQ(std::get<Saved>(result).backupLength, kImageSize + 8);
        EXPECT_EQ(files.files["S.WBK"], longer) << "the backup keeps the bytes past 6624";
        // The new save file is 6624 bytes again, so the eight extra bytes live on in the backup
        // alone.
        EXPECT_EQ(files.files["S.WLD"], fixture::bytesOf(work));
    }
    {
        // Changed only past byte 6624: still a change.
        fixture::MemoryFiles files;
        std::vector<std::uint8_t> newer = longer;
        // Byte 6631 goes from 8 to 9 while the first 6624 stay equal. Both files give the same
        // image, so comparing images instead of bytes would miss this change.
        newer.back() = 9;
        files.files["S.WLD"] = newer;
        SaveResult result = writeSaveFiles(files, "S.WLD", "S.WBK", longer, work);
        ASSERT_TRUE(std::holds_alternative<ChangedOnDisk>(result));
        EXPECT_EQ(std::get<ChangedOnDisk>(result).found, newer);
        EXPECT_TRUE(files.writes.empty());
    }
    {
        // This is the longest vector a load returns, so it stands for a file of any greater
        // length. Disk and base are equal, so the refusal is due to the length and not to a
        // change.
        const std::vector<std::uint8_t> huge(kLongestSaveFile + 1, 0x11);
        fixture::MemoryFiles files;
        files.files["S.WLD"] = huge;
        SaveResult result = writeSaveFiles(files, "S.WLD", "S.WBK", huge, work);
        ASSERT_TRUE(std::holds_alternative<NotSaved>(result));
        const NotSaved& refused = std::get<NotSaved>(result);
        EXPECT_EQ(refused.reason,
                  "S.WLD: longer than 1 MiB (1048576 bytes), more than the backup keeps");
        EXPECT_EQ(refused.backup, FileState::AsBefore);
        EXPECT_EQ(refused.save, FileState::AsBefore);
        EXPECT_EQ(files.saves, 0) << "refused before the file layer is asked";
    }
}

// A file layer that answers every save with one report, as set.
struct Reporting : fixture::MemoryFiles {
    // Set before the call and returned as it is. The request is ignored, so the files held in
    // memory play no part.
    SaveReport report;
    SaveReport saveFiles(const SaveRequest&) override { return report; }
};

// Every report the file layer can give is one result, and a signal held
// during the save goes with the result that must act on it: after a save,
// to end the run once both files are in place; before either file was
// touched, in place of what the save found.
TEST(WriteSaveFiles, EachReportOfTheFileLayerIsOneResult) {
    using enum FileState;
    struct Case {
        const char* label;
        SaveReport report;
        // 0 is Saved, 1 ChangedOnDisk, 2 NotSaved and 3 EndedBySignal; a new order in the variant
        // means new numbers here.
        std::size_t alternative;  // the index in SaveResult
        int signal;               // the held signal the result carries
    };
    // Reason, found bytes and backupMissing are filled in for every outcome, even where they do
    // not apply, so the result has to be chosen by outcome, file states and signal.
    auto report = [](SaveOutcome outcome, FileState backup, FileState save, int signal) {
        SaveReport r;
        r.outcome = outcome;
        r.backup = backup;
        r.save = save;
        r.heldSignal = signal;
        r.reason = "S.WLD: why";
        r.found = {1, 2, 3};
        r.backupMissing = true;
        return r;
    };
    // With both files AsBefore, a held signal turns either ChangedOnDisk or NotSaved into
    // EndedBySignal. Once a file has been replaced, the signal travels inside Saved or NotSaved
    // instead, so that what happened to the files is not lost.
    const Case cases[] = {
        {"saved", report(SaveOutcome::Saved, Replaced, Replaced, 0), 0, 0},
        {"saved, a signal meanwhile", report(SaveOutcome::Saved, Replaced, Replaced, SIGTERM), 0,
         SIGTERM},
        {"changed on disk", report(SaveOutcome::ChangedOnDisk, AsBefore, AsBefore, 0), 1, 0},
        {"changed on disk, a signal meanwhile",
         report(SaveOutcome::ChangedOnDisk, AsBefore, AsBefore, SIGINT), 3, SIGINT},
        {"refused", report(SaveOutcome::NotSaved, AsBefore, AsBefore, 0), 2, 0},
        {"failed with the backup in place", report(SaveOutcome::NotSaved, NotDurable, AsBefore, 0),
         2, 0},
        {"a signal before either file", report(SaveOutcome::NotSaved, AsBefore, AsBefore, SIGHUP),
         3, SIGHUP},
        // The failure is what the user must hear of: which file holds what;
        // the signal still ends the run.
        {"a signal and a failure after the backup",
         report(SaveOutcome::NotSaved, Replaced, AsBefore, SIGHUP), 2, SIGHUP},
    };
    const SaveImage work = fixture::patternImage(2);
    const std::vector<std::uint8_t> asRead = fixture::bytesOf(fixture::patternImage(1));
    for (const Case& c : cases) {
        Reporting files;
        files.report = c.report;
        SaveResult result = writeSaveFiles(files, "S.WLD", "S.WBK", asRead, work);
        // A wrong alternative stops the test here; otherwise none of the blocks below might run
        // and the case would pass unchecked.
        ASSERT_EQ(result.index(), c.alternative) << c.label;
        if (const Saved* saved = std::get_if<Saved>(&result)) {
            EXPECT_EQ(saved->heldSignal, c.signal) << c.label;
            // The report sets no length, so this one has to come from the bytes passed in as read.
            EXPECT_EQ(saved->backupLength, kImageSize) << c.label;
        }
        if (const ChangedOnDisk* changed = std::get_if<ChangedOnDisk>(&result)) {
            EXPECT_EQ(changed->found, (std::vector<std::uint8_t>{1, 2, 3})) << c.label;
        }
        if (const NotSaved* failed = std::get_if<NotSaved>(&result)) {
            EXPECT_EQ(failed->reason, "S.WLD: why") << c.label;
            // The states pass through unchanged: NotDurable must not be turned into Replaced,
            // since such a backup is in place but may not last.
            EXPECT_EQ(failed->backup, c.report.backup) << c.label;
            EXPECT_EQ(failed->save, c.report.save) << c.label;
            EXPECT_TRUE(failed->backupMissing) << c.label;
            EXPECT_EQ(failed->heldSignal, c.signal) << c.label;
        }
        if (const EndedBySignal* ended = std::get_if<EndedBySignal>(&result)) {
            EXPECT_EQ(ended->signal, c.signal) << c.label;
        }
    }
}

}  // namespace
