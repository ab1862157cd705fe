// What one save came to: the one answer that both callers of a save (ESC
// on the summary, --import) branch on, each alternative with what its
// caller needs to go on and to tell the user. The lines that say what the
// files hold after a save are made from it here, and only here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "files/file_access.h"

// How the edits went into a save file that had changed on disk since it was
// read, once the user chose to save over it: the backup then holds the file
// as it was found, not as read.
struct OverChangedFile {
    bool byGame = false;      // merged game by game; else replaced whole (not 6624 bytes)
    std::vector<int> merged;  // games changed on disk whose disk version was kept
    std::vector<int> lost;    // changed on both sides: the edits replaced the disk's version
};

// Both files are replaced and safely on disk.
struct Saved {
    std::size_t backupLength = 0;    // bytes of the file the backup now keeps
    std::size_t savedLength = 6624;  // bytes of the save file now (a restore's: any)
    // How the edits went in over a file changed on disk; absent when the
    // backup holds the file as read.
    std::optional<OverChangedFile> over = std::nullopt;
    // How many other names (hard links) the save file had besides the
    // backup's: they still hold the file as it was.
    unsigned otherNames = 0;
    // The save file had vanished since it was read: it was made anew, with
    // the mode it had.
    bool vanished = false;
    // A signal that ends a run (endingSignals()), when one came during the
    // save: it was held until both files were in place, and still has to
    // end the run. 0 when none came.
    int heldSignal = 0;
    // Why the file the save replaced was not kept in the history; empty when
    // it was, or when the save keeps none.
    std::string historyTrouble = {};
};

// The save file no longer reads as it did: nothing was written.
struct ChangedOnDisk {
    std::vector<std::uint8_t> found;  // the save file as it reads now
};

// Refused, before the first byte of either file, or failed on the way: the
// states say what each file holds.
struct NotSaved {
    std::string reason;  // what refused or failed, "path: why"
    FileState backup = FileState::AsBefore;
    FileState save = FileState::AsBefore;
    // The backup AsBefore, and there is no backup file: none holds anything
    // "as it was".
    bool backupMissing = false;
    // The save file replaced all the same (`save` not AsBefore): why the file
    // it replaced was not kept in the history.
    std::string historyTrouble = {};
    // A signal that ends a run (endingSignals()), when one came during the
    // save: held until the files were in a known state, it still has to end
    // the run, which the refusal would otherwise let go on. 0 when none came.
    int heldSignal = 0;
};

// A signal that ends a run came before either file was touched (while the
// save waited for another program's lock, or before it found the file
// changed): nothing was written, and the run ends as it would have at any key.
struct EndedBySignal {
    int signal = 0;
};

using SaveResult = std::variant<Saved, ChangedOnDisk, NotSaved, EndedBySignal>;

// What the files hold after a save, as lines for standard error. After one
// not saved, what each file holds, so that nobody makes the edits a second
// time or trusts a backup that is not there. After one saved from a file of
// another length than 6624, that the save file now has 6624 bytes and which
// file keeps the original; from a file with other names, that those still
// hold it as it was; over a file that had vanished, that it was made anew.
// First, after a save that replaced the save file but could not keep the
// file it replaced in the history, that no generation was kept, and why.
// None otherwise. The names and the reasons are escaped as escapeText shows
// outside text.
std::vector<std::string> fileStateNotes(const std::string& savePath, const std::string& backupPath,
                                        const SaveResult& result);
