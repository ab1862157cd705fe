#include "savedata/save_result.h"

#include "platform/escape_text.h"
#include "savedata/save_image.h"

namespace {

const char* const kNotDurable = ", but a crash may still undo that: its folder could not be synced";

// No generation kept of a file the save replaced, and why.
std::vector<std::string> historyNotes(const std::string& save, const std::string& trouble) {
    if (trouble.empty()) return {};
    return {"quelm: no generation of " + save +
            " was kept (the history could not be written: " + escapeText(trouble) + ")"};
}

// The backup received the file as found, whatever its length; the save file
// has 6624 bytes now (a generation put back has the length it had, as the
// restore says). A save file is replaced by a new one: names of the old one
// other than its own keep it.
std::vector<std::string> savedNotes(const std::string& save, const std::string& backup,
                                    const Saved& saved) {
    std::vector<std::string> notes = historyNotes(save, saved.historyTrouble);
    if (saved.backupLength != kImageSize && saved.savedLength == kImageSize) {
        const std::string was = "quelm: " + save + " was " + std::to_string(saved.backupLength) +
                                " bytes long, not " + std::to_string(kImageSize) +
                                ": it is saved with " + std::to_string(kImageSize) + " bytes";
        notes.push_back(save == backup
                            ? was + "; as its own backup, it does not keep the original"
                            : was + ", and " + backup + " keeps the original byte for byte");
    }
    if (saved.otherNames > 0)
        notes.push_back("quelm: " + save + " has " + std::to_string(saved.otherNames) +
                        " other name(s) (hard links); they still hold the file as it was");
    if (saved.vanished)
        notes.push_back(
            "quelm: " + save +
            " had vanished since it was read; it was written anew with the mode it had");
    return notes;
}

std::vector<std::string> notSavedNotes(const std::string& save, const std::string& backup,
                                       const NotSaved& failed) {
    std::vector<std::string> notes;
    if (failed.save != FileState::AsBefore) notes = historyNotes(save, failed.historyTrouble);
    // The reason names the files too.
    notes.push_back("quelm: the save failed: " + escapeText(failed.reason));
    const std::string before = save + " as it was before this save";
    if (backup != save) {
        if (failed.backup == FileState::AsBefore && failed.backupMissing)
            notes.push_back("quelm: " + backup + " was not written (there was none before)");
        else if (failed.backup == FileState::AsBefore)
            notes.push_back("quelm: " + backup + " is as it was");
        else
            notes.push_back("quelm: " + backup + " holds " + before +
                            (failed.backup == FileState::NotDurable ? kNotDurable : ""));
    }
    if (failed.save != FileState::AsBefore)
        notes.push_back("quelm: " + save + " holds the edits" +
                        (failed.save == FileState::NotDurable ? kNotDurable : ""));
    else if (backup == save && failed.backup != FileState::AsBefore)
        notes.push_back("quelm: " + save + " holds the data as it was before this save" +
                        (failed.backup == FileState::NotDurable ? kNotDurable : "") +
                        "; the edits are not in it");
    else
        notes.push_back("quelm: " + save + " is as it was: the edits are not in it");
    return notes;
}

}  // namespace

std::vector<std::string> fileStateNotes(const std::string& savePath, const std::string& backupPath,
                                        const SaveResult& result) {
    const std::string save = escapeText(savePath), backup = escapeText(backupPath);
    if (const Saved* saved = std::get_if<Saved>(&result)) return savedNotes(save, backup, *saved);
    if (const NotSaved* failed = std::get_if<NotSaved>(&result))
        return notSavedNotes(save, backup, *failed);
    // Nothing was written: both files are as they were.
    return {};
}
