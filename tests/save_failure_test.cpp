// A save that fails at any one step, driven through the whole run with the
// real file layer in a temporary folder: "Unable to save changes", the save
// file keeps every byte it had (or holds the edits, when only its folder
// could not be synced, which ends the run), no temporary file is left, and
// the backup holds the file as read once its own step completed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

#include "console/console_io.h"
#include "driver/after_run.h"
#include "driver/main_sequence.h"
#include "files/posix_files.h"
#include "key_input.h"
#include "platform/screen_console.h"
#include "run_to_end.h"
#include "save_builder.h"

namespace {

using fixture::InFolder;
using fixture::TempDir;
using fixture::windowText;

// A file whose series list the load trims, so ESC saves without any edit.
SaveImage trimmedOnLoad() {
    SaveImage image = fixture::patternImage(3);
    for (int game = 1; game < kSlotCount; ++game) image.bytes[kSlotSize * game] = kEmptyMark;
    GameSlot slot = image.slot(0);
    slot.set(Slot::campaign, 1);
    slot.set(Slot::series, 2);
    slot.set(Slot::seriesCount, 3);
    slot.set(Slot::seriesEntry(0), 4);
    slot.set(Slot::seriesEntry(1), 1);
    slot.set(Slot::seriesEntry(2), 2);
    return image;
}

TEST(SaveFailure, EveryStepOfEitherFileFailsCleanlyAndTheNotesSayWhatEachFileHolds) {
    const FileStep steps[] = {FileStep::CreateTemp, FileStep::ShortWrite, FileStep::WriteError,
                              FileStep::Carry,      FileStep::SetMode,    FileStep::Sync,
                              FileStep::Place,      FileStep::SyncFolder};
    const SaveImage asRead = trimmedOnLoad();
    const std::vector<std::uint8_t> oldBackup(kImageSize, 0x5A);
    for (const char* failing : {"SAVEGAME.WBK", "SAVEGAME.WLD"}) {
        for (FileStep step : steps) {
            const std::string label = std::string(failing) + " step " + std::to_string(int(step));
            TempDir dir;
            fixture::writeImage(dir / "SAVEGAME.WLD", asRead);
            fixture::writeFile(dir / "SAVEGAME.WBK", oldBackup);
            InFolder inside(dir.path());

            PosixFileAccess files;
            files.failStep = [&](FileStep at, const std::string& target) {
                return at == step && target.ends_with(failing);
            };
            MemoryConsole con(kEsc);
            RunState state;
            int status = fixture::runToEnd(state, con, files, {"quelm"}).status;
            EXPECT_EQ(status, 1) << label;
            // Both files are written out before either is put in place, so
            // only the last two steps of each come after a file changed.
            const bool late = step == FileStep::Place || step == FileStep::SyncFolder;
            const bool backupFailed = std::string(failing) == "SAVEGAME.WBK";
            const bool backupReplaced = late && (!backupFailed || step == FileStep::SyncFolder);
            const bool saveReplaced = late && !backupFailed && step == FileStep::SyncFolder;
            // A save file that holds the edits ends the run; one that does
            // not waits, the edits kept, for a key the input no longer has.
            const std::string window = windowText(con.screen());
            EXPECT_NE(window.find(saveReplaced ? "FATAL ERROR:  Unable to save changes"
                                               : "FATAL ERROR:  Keyboard input ended"),
                      std::string::npos)
                << label << "\n"
                << window;
            EXPECT_NE(window.find("Unable to save changes"), std::string::npos) << label;
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"),
                      fixture::bytesOf(saveReplaced ? state.workImage : asRead))
                << label;
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"),
                      backupReplaced ? fixture::bytesOf(asRead) : oldBackup)
                << label;
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
                << label << ": no temporary file is left";

            const std::string crash =
                ", but a crash may still undo that: its folder could not be synced";
            ASSERT_EQ(state.afterRunNotes.size(), 3u) << label;
            EXPECT_TRUE(state.afterRunNotes[0].starts_with(
                "quelm: the save failed: " + std::string(failing) + ": "))
                << state.afterRunNotes[0];
            std::vector<std::string> notes(state.afterRunNotes.begin(),
                                           state.afterRunNotes.begin() + 1);
            notes.push_back(
                !backupReplaced ? "quelm: SAVEGAME.WBK is as it was"
                : backupFailed
                    ? "quelm: SAVEGAME.WBK holds SAVEGAME.WLD as it was before this save" + crash
                    : "quelm: SAVEGAME.WBK holds SAVEGAME.WLD as it was before this save");
            notes.push_back(saveReplaced
                                ? "quelm: SAVEGAME.WLD holds the edits" + crash
                                : "quelm: SAVEGAME.WLD is as it was: the edits are not in it");
            EXPECT_EQ(state.afterRunNotes, notes) << label;
        }
    }
}

// With no backup before the save, a refused save leaves none, and the notes
// say so rather than call a file that is not there "as it was".
TEST(SaveFailure, WithNoBackupBeforeTheNotesSayNoneWasWritten) {
    struct Case {
        FileStep step;
        const char* failing;
    };
    const Case cases[] = {
        {FileStep::Lock, "SAVEGAME.WLD"},
        {FileStep::CreateTemp, "SAVEGAME.WBK"},
        {FileStep::WriteError, "SAVEGAME.WLD"},
        {FileStep::Place, "SAVEGAME.WBK"},
    };
    const SaveImage asRead = trimmedOnLoad();
    for (const Case& c : cases) {
        const std::string label = std::string(c.failing) + " step " + std::to_string(int(c.step));
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", asRead);
        InFolder inside(dir.path());
        PosixFileAccess files;
        files.failStep = [&](FileStep at, const std::string& target) {
            return at == c.step && target.ends_with(c.failing);
        };
        MemoryConsole con(kEsc);
        RunState state;
        EXPECT_EQ(fixture::runToEnd(state, con, files, {"quelm"}).status, 1) << label;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << label;
        ASSERT_EQ(state.afterRunNotes.size(), 3u) << label;
        EXPECT_EQ(state.afterRunNotes[1],
                  "quelm: SAVEGAME.WBK was not written (there was none before)")
            << label;
        EXPECT_EQ(state.afterRunNotes[2],
                  "quelm: SAVEGAME.WLD is as it was: the edits are not in it")
            << label;
    }
}

// A signal that comes during a save that then fails is held until the files
// are in a known state, and then ends the run, as it would have at any key:
// the refusal does not let the editor go on as if no signal had come. What
// each file holds is said, and the closing line tells what the failed save
// wrote.
TEST(SaveFailure, ASignalDuringASaveThatFailsEndsTheRunOnceTheFilesAreKnown) {
    struct Case {
        const char* label;
        FileStep step;  // fails on SAVEGAME.WLD, the signal raised just before
        bool backupWritten;
        const char* closing;
    } const cases[] = {
        {"nothing written yet", FileStep::CreateTemp, false,
         "quelm: ended by SIGTERM; changes discarded, no file written"},
        {"the backup in place", FileStep::Place, true,
         "quelm: ended by SIGTERM; changes discarded, only SAVEGAME.WBK was written, by the "
         "save that failed: it holds SAVEGAME.WLD as it was"},
    };
    const SaveImage asRead = trimmedOnLoad();
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", asRead);
        InFolder inside(dir.path());
        PosixFileAccess files;
        files.failStep = [&](FileStep at, const std::string& target) {
            if (at != c.step || !target.ends_with("SAVEGAME.WLD")) return false;
            // Held for the save, so it stays pending until the save ends.
            ::raise(SIGTERM);
            return true;
        };
        // Were the run to go on, the keys would answer the refusal and leave.
        MemoryConsole con(kEsc + "x" + kF10 + "y");
        RunState state;
        const fixture::RunEnd end = fixture::runToEnd(state, con, files, {"quelm"});
        EXPECT_TRUE(end.fatal) << c.label;
        EXPECT_EQ(end.status, 128 + SIGTERM) << c.label;
        EXPECT_TRUE(editsUnsaved(state)) << c.label << ": kept as any signal's end keeps them";
        EXPECT_EQ(fixture::windowText(con.screen()).find("Unable to save changes"),
                  std::string::npos)
            << c.label << ": ended, not shown the refusal";
        EXPECT_EQ(closingLine(state, SIGTERM), c.closing) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(asRead)) << c.label;
        EXPECT_EQ(std::filesystem::exists(dir / "SAVEGAME.WBK"), c.backupWritten) << c.label;
        if (c.backupWritten) {
            EXPECT_EQ(state.afterRunNotes,
                      (std::vector<std::string>{
                          "quelm: the save failed: SAVEGAME.WLD: cannot be replaced",
                          "quelm: SAVEGAME.WBK holds SAVEGAME.WLD as it was before this save",
                          "quelm: SAVEGAME.WLD is as it was: the edits are not in it"}))
                << c.label;
        } else {
            EXPECT_TRUE(state.afterRunNotes.empty()) << c.label;
        }
        sigset_t pending;
        sigpending(&pending);
        EXPECT_FALSE(sigismember(&pending, SIGTERM)) << c.label << ": taken by the save";
    }
}

// A save that put the edits in the save file but could not sync its folder
// ends the run; the edits are in the save file, and the file it replaced is
// in the history. Nothing says they were not saved, and no unsaved
// generation repeats the save file.
TEST(SaveFailure, EditsInTheSaveFileAreNoUnsavedEditsWhenItsFolderCouldNotBeSynced) {
    const SaveImage asRead = trimmedOnLoad();
    TempDir dir, state;
    fixture::writeImage(dir / "SAVEGAME.WLD", asRead);
    InFolder inside(dir.path());
    PosixFileAccess files(HistoryPlace{state.path().string(), {}});
    files.failStep = [&](FileStep at, const std::string& target) {
        return at == FileStep::SyncFolder && target.ends_with("SAVEGAME.WLD");
    };
    MemoryConsole con(kEsc);
    RunState run;
    const fixture::RunEnd end = fixture::runToEnd(run, con, files, {"quelm"});
    EXPECT_TRUE(end.fatal);
    EXPECT_EQ(end.status, 1);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(run.workImage));
    EXPECT_FALSE(editsUnsaved(run));
    keepUnsavedEdits(run, files);
    EXPECT_EQ(run.keptGeneration, 0);
    EXPECT_EQ(run.afterRunNotes.back(),
              "quelm: SAVEGAME.WLD holds the edits, but a crash may still undo that: its folder "
              "could not be synced");
    const HistoryListing listing = files.history("SAVEGAME.WLD");
    ASSERT_EQ(listing.generations.size(), 1u) << listing.trouble;
    EXPECT_EQ(listing.generations[0].madeBy, MadeBy::Editor) << "the file the save replaced";
}

}  // namespace
