#include "driver/main_sequence.h"

#include "console/console_io.h"
#include "driver/command_line.h"
#include "savedata/save_file.h"
#include "savedata/save_merge.h"
#include "savedata/series_list.h"
#include "screens/frame_summary.h"

std::int16_t findFirstCampaign(const SaveImage& image) {
    for (int game = 0; game < kSlotCount; ++game) {
        SlotView slot = image.slot(game);
        if (!slot.isEmpty()) return static_cast<std::int16_t>(slot.get(Slot::campaign));
    }
    return 100;
}

bool saveChanges(RunState& state, Console& con, FileAccess& files) {
    if (state.fieldsChanged == 0 && state.seriesChanged == 0) return true;
    // What the save file must still hold, what goes to the backup (the same
    // bytes) and what to the save file: the file as read and the edits, or,
    // once the user chose to save over a file changed on disk, that file and
    // the edits merged into it.
    std::vector<std::uint8_t> onDisk = state.fileAsRead;
    SaveImage written = state.workImage;
    RunState::NewerFile newer;
    auto refuse = [&](const SaveReport& report) {
        for (std::string& note : fileStateNotes(state.saveFile, state.backupFile, report))
            state.afterRunNotes.push_back(std::move(note));
        fatalError(con, "Unable to save changes");
    };
    for (;;) {
        SaveReport report =
            writeSaveFiles(files, state.saveFile, state.backupFile, onDisk, onDisk, written);
        // A signal that stopped the save before either file was touched
        // (one that came while it waited for another program's lock) ends
        // the run at once, as it would have at any key: nothing was written.
        if (report.outcome == SaveOutcome::NotSaved && report.heldSignal != 0 &&
            report.backup == FileState::AsBefore && report.save == FileState::AsBefore)
            throw FatalExit::bySignal(report.heldSignal);
        if (report.outcome == SaveOutcome::NotSaved) refuse(report);
        if (report.outcome == SaveOutcome::Saved) {
            state.filesWritten = true;
            state.newerFile = newer;
            std::string length = otherLengthNote(state.saveFile, state.backupFile, onDisk.size());
            if (!length.empty()) state.afterRunNotes.push_back(std::move(length));
        }
        // A signal that came during the save ends the run now that both
        // files are in a known state, as it would have at any key.
        if (report.heldSignal != 0) throw FatalExit::bySignal(report.heldSignal);
        if (report.outcome == SaveOutcome::Saved) return true;

        // Changed on disk: a file too long to back up is refused before any
        // question. One of its proper length is merged game by game; any
        // other is replaced whole, so only a yes writes over it.
        SaveReport tooLong;
        tooLong.reason = tooLongToSave(state.saveFile, report.found.size());
        if (!tooLong.reason.empty()) refuse(tooLong);
        newer = RunState::NewerFile{};
        newer.found = true;
        if (report.found.size() == kImageSize) {
            GameMerge merge =
                mergeByGame(state.pristineImage, state.workImage, imageOfBytes(report.found));
            if (!(merge.conflicts.empty() ? confirmMerge(con) : confirmOverwrite(con)))
                return false;
            newer.byGame = true;
            newer.merged = std::move(merge.fromDisk);
            newer.lost = std::move(merge.conflicts);
            written = merge.merged;
        } else {
            if (!confirmOverwrite(con)) return false;
            written = state.workImage;
        }
        onDisk = std::move(report.found);
    }
}

int runMainSequence(RunState& state, Console& con, FileAccess& files,
                    const std::vector<std::string>& words) {
    con.clearWindow();
    parseCommandLine(state, con, words);
    locateFiles(state, files);
    std::optional<std::vector<std::uint8_t>> read =
        loadSaveFile(files, state.saveFile, state.workImage, state.pristineImage);
    if (!read) {
        // The screen says what DOS said; standard error adds why, and where.
        state.afterRunNotes.push_back(unableToOpenLine(state.saveFile, files.lastReadFailure()));
        fatalError(con, "Unable to open %s", state.savePath.c_str());
    }
    state.fileAsRead = std::move(*read);
    // A first occupied game that stores campaign 100 is refused like an
    // all-empty file: the test is on the value, as it always was.
    if (findFirstCampaign(state.workImage) == 100) fatalError(con, "Game save file is empty");
    drawFrame(state, con);
    state.fieldsChanged = 0;
    state.seriesChanged = normaliseSeriesLists(state.workImage) ? 1 : 0;
    runSummary(state, con, [&] { return saveChanges(state, con, files); });
    con.window(1, 1, 80, 25);
    con.gotoXY(1, 25);
    return 0;
}
