/*
 * Checks the lines fileStateNotes gives for a save file's name, a backup's name and the result of
 * a save. Each table row pairs one result with the exact lines expected, and the loop compares
 * them in order. The files are never created: the lengths and states come from the result alone.
 */
#include "savedata/save_result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "savedata/save_image.h"

namespace {

using Lines = std::vector<std::string>;

// The lines after a save, for every result: after one saved, only a file of
// another length than 6624 is spoken of; after one not saved, each file in
// turn; when nothing was written, nothing.
TEST(FileStateNotes, SayWhatEachFileHoldsAfterEveryResult) {
    using enum FileState;
    // Ends the expected line of a file whose state is NotDurable: it is in place, but its folder
    // was not synced.
    const std::string crash = ", but a crash may still undo that: its folder could not be synced";
    struct Case {
        const char* label;
        SaveResult result;
        Lines notes;
        // Rows that leave out the names get these two. A save that is its own backup is given as
        // the same name twice, with no field of the result set for it; the two file lines then
        // become one.
        const char* save = "S.WLD";
        const char* backup = "S.WBK";
    };
    // A backupLength of kImageSize gives no line, while 6632, 0 and 100 each give one with that
    // length. A NotSaved that sets no state expects both files to be as they were; backupMissing
    // changes only the backup's line. In the last row the control bytes 0x1b and 0x07 must come
    // out as printable text, a backslash and three octal digits (033 and 007), in the names as
    // well as in the reason.
    const Case cases[] = {
        {"saved", Saved{.backupLength = kImageSize}, {}},
        {"saved over a changed file, a signal meanwhile",
         Saved{
             .backupLength = kImageSize, .over = OverChangedFile{true, {1}, {}}, .heldSignal = 15},
         {}},
        {"saved from a longer file",
         Saved{.backupLength = 6632},
         {"quelm: S.WLD was 6632 bytes long, not 6624: it is saved with 6624 bytes, and S.WBK "
          "keeps the original byte for byte"}},
        {"saved from an empty file",
         Saved{.backupLength = 0},
         {"quelm: S.WLD was 0 bytes long, not 6624: it is saved with 6624 bytes, and S.WBK "
          "keeps the original byte for byte"}},
        {"saved as its own backup from a short file",
         Saved{.backupLength = 100},
         {"quelm: G.WBK was 100 bytes long, not 6624: it is saved with 6624 bytes; as its own "
          "backup, it does not keep the original"},
         "G.WBK",
         "G.WBK"},
        {"changed on disk", ChangedOnDisk{.found = {1, 2}}, {}},
        {"ended by a signal", EndedBySignal{.signal = 1}, {}},
        {"refused before any byte",
         NotSaved{.reason = "S.WLD: busy"},
         {"quelm: the save failed: S.WLD: busy", "quelm: S.WBK is as it was",
          "quelm: S.WLD is as it was: the edits are not in it"}},
        {"refused, no backup before",
         NotSaved{.reason = "S.WBK: denied", .backupMissing = true},
         {"quelm: the save failed: S.WBK: denied",
          "quelm: S.WBK was not written (there was none before)",
          "quelm: S.WLD is as it was: the edits are not in it"}},
        {"failed after the backup",
         NotSaved{.reason = "S.WLD: full", .backup = Replaced},
         {"quelm: the save failed: S.WLD: full",
          "quelm: S.WBK holds S.WLD as it was before this save",
          "quelm: S.WLD is as it was: the edits are not in it"}},
        {"both in place, neither folder synced",
         NotSaved{.reason = "S.WLD: sync", .backup = NotDurable, .save = NotDurable},
         {"quelm: the save failed: S.WLD: sync",
          "quelm: S.WBK holds S.WLD as it was before this save" + crash,
          "quelm: S.WLD holds the edits" + crash}},
        {"its own backup, the first write in place",
         NotSaved{.reason = "G.WBK: full", .backup = NotDurable},
         {"quelm: the save failed: G.WBK: full",
          "quelm: G.WBK holds the data as it was before this save" + crash +
              "; the edits are not in it"},
         "G.WBK",
         "G.WBK"},
        {"names and the reason escaped",
         NotSaved{.reason = "a\x1b[2J.WLD: \x07"},
         {"quelm: the save failed: a\\033[2J.WLD: \\007", "quelm: a\\033[2J.WBK is as it was",
          "quelm: a\\033[2J.WLD is as it was: the edits are not in it"},
         "a\x1b[2J.WLD",
         "a\x1b[2J.WBK"},
    };
    // A mismatch does not stop the loop, so one run reports each failing row by its label.
    for (const Case& c : cases)
        EXPECT_EQ(fileStateNotes(c.save, c.backup, c.result), c.notes) << c.label;
}

}  // namespace
