#include "driver/main_sequence.h"

#include <optional>
#include <variant>

#include "console/console_io.h"
#include "driver/command_line.h"
#include "platform/escape_text.h"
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
    // What the save file must still hold, which goes to the backup as it is,
    // and what goes to the save file: the file as read and the edits, or,
    // once the user chose to save over a file changed on disk, that file and
    // the edits merged into it.
    std::vector<std::uint8_t> onDisk = state.fileAsRead;
    SaveImage written = state.workImage;
    std::optional<OverChangedFile> over;
    // Standard error after the run says what the files hold at its end: the
    // notes of an earlier refused save give way to those of the save after it.
    auto noteFileStates = [&](const SaveResult& result) {
        state.afterRunNotes.resize(state.afterRunNotes.size() - state.refusalNotes);
        std::vector<std::string> notes = fileStateNotes(state.saveFile, state.backupFile, result);
        state.refusalNotes = std::holds_alternative<NotSaved>(result) ? notes.size() : 0;
        for (std::string& note : notes) state.afterRunNotes.push_back(std::move(note));
    };
    // A refused save keeps the edits: the reason on the question row, then
    // the summary again, from which ESC tries again and F10 leaves. Only a
    // save file that holds the edits already (its folder could not be
    // synced) ends the run, as a failed save did; and a signal that came
    // during the save, held until the files were in a known state, ends it
    // as it would have at any key, with the edits kept as any signal's end
    // keeps them.
    auto refuse = [&](const NotSaved& failed) {
        noteFileStates(failed);
        state.refused = failed;
        if (failed.save != FileState::AsBefore) fatalError(con, "Unable to save changes");
        if (failed.heldSignal != 0) throw FatalExit::bySignal(failed.heldSignal);
        showSaveRefused(state, con, failed.reason);
        return false;
    };
    for (;;) {
        // The file replaced goes into the history, marked as merged when it
        // is a file changed on disk whose changes the edits took in.
        const HistoryMark mark{MadeBy::Editor, over && over->byGame};
        SaveResult result =
            writeSaveFiles(files, state.saveFile, state.backupFile, onDisk, written, over, mark);
        if (const Saved* saved = std::get_if<Saved>(&result)) {
            state.saved = *saved;
            noteFileStates(result);
            // A signal that came during the save ends the run now that both
            // files are in place, as it would have at any key.
            if (saved->heldSignal != 0) throw FatalExit::bySignal(saved->heldSignal);
            return true;
        }
        // Nothing was written, and the run ends at once, as it would have at
        // any key.
        if (const EndedBySignal* ended = std::get_if<EndedBySignal>(&result))
            throw FatalExit::bySignal(ended->signal);
        if (const NotSaved* failed = std::get_if<NotSaved>(&result)) return refuse(*failed);

        // Changed on disk: a file too long to back up is refused before any
        // question. One of its proper length is merged game by game; any
        // other is replaced whole, so only a yes writes over it.
        std::vector<std::uint8_t>& found = std::get<ChangedOnDisk>(result).found;
        if (std::optional<NotSaved> tooLong =
                tooLongToSave(files, state.saveFile, state.backupFile, found.size()))
            return refuse(*tooLong);
        over = OverChangedFile{};
        if (found.size() == kImageSize) {
            GameMerge merge =
                mergeByGame(state.pristineImage, state.workImage, imageOfBytes(found));
            if (!(merge.conflicts.empty() ? confirmMerge(con) : confirmOverwrite(con)))
                return false;
            over->byGame = true;
            over->merged = std::move(merge.fromDisk);
            over->lost = std::move(merge.conflicts);
            written = merge.merged;
        } else {
            if (!confirmOverwrite(con)) return false;
            written = state.workImage;
        }
        onDisk = std::move(found);
    }
}

bool editsUnsaved(const RunState& state) {
    // A save that failed once the save file held the edits took them all
    // the same, though a crash may still undo that, as its notes say.
    const bool inSaveFile = state.refused && state.refused->save != FileState::AsBefore;
    return !state.saved && !inSaveFile && (state.fieldsChanged != 0 || state.seriesChanged != 0);
}

void keepUnsavedEdits(RunState& state, FileAccess& files) {
    if (!editsUnsaved(state) || state.saveFile.empty()) return;
    const KeptGeneration kept = files.keepUnsaved(state.saveFile, state.workImage.bytes);
    state.keptGeneration = kept.number;
    // Turned off, the history is no news; any other reason is.
    if (kept.number == 0 && !kept.off)
        state.afterRunNotes.push_back("quelm: the changes could not be kept in the history: " +
                                      escapeText(kept.trouble));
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
