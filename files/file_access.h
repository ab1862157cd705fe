// File access by path, the editor's only contact with the disk. The
// interface exists so that tests can stand in a file layer whose steps fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/escape_text.h"

// What one file of a save holds when the save is over.
enum class FileState {
    AsBefore,    // untouched
    Replaced,    // the new data, safely on disk
    NotDurable,  // the new data, but its folder could not be synced: a crash may still undo it
};

enum class SaveOutcome {
    Saved,          // both files replaced and safely on disk
    ChangedOnDisk,  // the save file no longer reads as it did: nothing was written
    NotSaved,       // refused or failed; the file states say what each file holds
};

// What put a generation into the history of a save file: the mode that
// replaced the file (the editor's ESC, --import, --restore), or a run that
// ended with edits it could not save.
enum class MadeBy { Editor, Import, Restore, Unsaved };

// What a save tells the history about itself: who replaces the file, and
// for the editor whether the save merged changes made on disk since the
// file was read.
struct HistoryMark {
    MadeBy madeBy = MadeBy::Editor;
    bool merged = false;
};

// The most generations a save file keeps; the oldest beyond them is dropped.
inline constexpr int kMostGenerations = 100;

// One generation of a save file's history: a file a save replaced (or the
// edits of a run that could not save them), kept byte for byte.
struct Generation {
    int number = 0;         // 1 is the newest
    std::int64_t time = 0;  // when it was kept, seconds since 1970-01-01 UTC
    MadeBy madeBy = MadeBy::Editor;
    bool merged = false;
    std::size_t length = 0;
    std::string sha256;  // of its bytes: 64 lower-case hex digits
    std::string path;    // the save file's absolute name, as found
};

// The history of one save file, newest first, or why it could not be read
// (`trouble`, "the history is off" included); empty and no trouble when the
// file has none.
struct HistoryListing {
    std::vector<Generation> generations;
    std::string trouble;
};

// One generation's bytes, or why they could not be had.
struct GenerationRead {
    std::optional<std::vector<std::uint8_t>> bytes;
    Generation generation;
    std::string trouble;
};

// An `unsaved` generation kept: its number (1), or 0 and why not; `off`
// when the history is turned off, which is no trouble to report.
struct KeptGeneration {
    int number = 0;
    std::string trouble;
    bool off = false;
};

// One save: the backup file is replaced first, then the save file. The save
// file is locked for the whole save and must still read as `expected`
// (reading at most `readCapacity` bytes from its start), unless it is gone:
// then both files are made with the mode it had when it was read, where
// that is known.
// With `history`, the file it replaces is kept as a generation.
struct SaveRequest {
    std::string savePath;
    std::string backupPath;
    std::span<const std::uint8_t> expected;
    std::size_t readCapacity = 0;
    std::span<const std::uint8_t> backupData;
    std::span<const std::uint8_t> saveData;
    std::optional<HistoryMark> history;
};

struct SaveReport {
    SaveOutcome outcome = SaveOutcome::NotSaved;
    FileState backup = FileState::AsBefore;
    FileState save = FileState::AsBefore;
    std::string reason;               // NotSaved: what refused or failed, "path: why"
    std::vector<std::uint8_t> found;  // ChangedOnDisk: what the save file reads now
    // NotSaved with the backup AsBefore: there is no backup file, so none
    // holds anything "as it was".
    bool backupMissing = false;
    // Saved: how many names the save file had besides its own and the
    // backup's (hard links), which still hold the file as it was.
    unsigned otherNames = 0;
    // Saved: the save file, read before, was gone, and was made anew with
    // the mode it had.
    bool vanished = false;
    // A signal that ends a run (endingSignals()) when one arrived during the save: it
    // was held until both files were in a known state, and still has to end
    // the run. 0 when none came.
    int heldSignal = 0;
    // Why the file that the save replaced was not kept in the history (it
    // does not stop the save); empty when it was, or when nothing was to be
    // kept.
    std::string historyTrouble;
};

// One file replaced whole, with no backup: for a result written to a file
// of the user's choice (--import --output) or in place of git's copy (the
// merge driver), where the versions are kept elsewhere.
struct ReplaceRequest {
    std::string path;  // as the disk holds it (locate found it), or a file to make
    std::span<const std::uint8_t> data;
};

struct ReplaceReport {
    FileState state = FileState::AsBefore;
    std::string reason;  // when it is not Replaced: "path: why"
    // A signal that ends a run, held until the file was in a known state.
    int heldSignal = 0;
};

// How a file name of the command line is found on the disk: as a DOS disk
// names files ('\' separates folders too), or as a POSIX path.
enum class NameRule { Dos, Posix };

// Why the last read of a file gave nothing: the reason the system gave, in
// words ("no such file", "permission denied", "a folder", "not a regular
// file", ...), and the folder where the file was looked for, absolute. Both
// are empty when not known.
struct ReadFailure {
    std::string reason;
    std::string folder;
};

class FileAccess {
  public:
    virtual ~FileAccess() = default;
    // Reads at most `capacity` bytes from the start of a regular file into
    // `into`; returns how many were read, or nothing when the file cannot be
    // opened or is not a regular file.
    virtual std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                                std::size_t capacity) = 0;
    // Reads as readFile does, from whatever the path names that can be read,
    // a pipe (/dev/stdin) too: for a document named on the command line,
    // never for the save file.
    virtual std::optional<std::size_t> readDocument(const std::string& path, std::uint8_t* into,
                                                    std::size_t capacity) {
        return readFile(path, into, capacity);
    }
    // Reads as readFile does, from a regular file, a FIFO or a character
    // device (/dev/null, /dev/stdin, /dev/fd/N of a shell's <(...)), as cat
    // would: for a save file that a text mode only reads, never for one that
    // is written. A folder, a block device or a socket is refused.
    virtual std::optional<std::size_t> readFileOrStream(const std::string& path, std::uint8_t* into,
                                                        std::size_t capacity) {
        return readFile(path, into, capacity);
    }
    // Reads at most `capacity` bytes of standard input, whatever it is (a
    // pipe, a terminal, a file): for a "-" on a text mode's command line,
    // never for a save that is written. Nothing on a read error.
    virtual std::optional<std::size_t> readStandardInput(std::uint8_t* into,
                                                         std::size_t capacity) = 0;
    // Why the last readFile or readDocument that gave nothing failed.
    virtual ReadFailure lastReadFailure() const { return {}; }
    // Whether nothing has the name `path` (as the disk holds it): a file
    // known not to be there, which a note after a save may not call kept.
    virtual bool missing(const std::string& path) {
        (void)path;
        return false;
    }
    // Makes the save described by `request`. Every check that can refuse is
    // made for both files before the first byte of either is written.
    virtual SaveReport saveFiles(const SaveRequest& request) = 0;
    // Replaces one file whole by `request.data`, as a save replaces the save
    // file (the same walk, checks, lock and steps, its owner and bits kept;
    // a new file gets the bits the umask leaves), with no backup and no
    // comparison with what it held. A file layer that writes no other
    // files refuses it.
    virtual ReplaceReport replaceFile(const ReplaceRequest& request) {
        return {FileState::AsBefore, request.path + ": this file layer writes no other files", 0};
    }
    // The name under which the disk holds the file that `name` names, by
    // `rule`: components that do not exist as given are matched without
    // regard to case. A name with nothing to match is kept as given. The
    // reads and the save take a name as the disk holds it, so the caller
    // locates a name once, hands the result to them, and names the file by
    // it in messages.
    virtual std::string locate(const std::string& name, NameRule rule) {
        (void)rule;
        return name;
    }
    // Whether the two names give one file (links followed), so that a file
    // is not written over the one it was read from.
    virtual bool sameFile(const std::string& a, const std::string& b) { return a == b; }
    // Whether anything has the name `path` on the disk (a dangling link too).
    virtual bool exists(const std::string& path) {
        std::uint8_t none = 0;
        return readFile(path, &none, 0).has_value();
    }
    // The history of the save file `saveFile` (as locate found it). A file
    // layer without one says so.
    virtual HistoryListing history(const std::string& saveFile) {
        (void)saveFile;
        return {{}, "the history is off"};
    }
    // The bytes of generation `number` of `saveFile`.
    virtual GenerationRead readGeneration(const std::string& saveFile, int number) {
        (void)saveFile;
        (void)number;
        return {std::nullopt, {}, "the history is off"};
    }
    // Keeps `edits`, which a run could not save, as an `unsaved` generation
    // of `saveFile`; the save file itself is not touched.
    virtual KeptGeneration keepUnsaved(const std::string& saveFile,
                                       std::span<const std::uint8_t> edits) {
        (void)saveFile;
        (void)edits;
        return {0, "the history is off", true};
    }
};

// The names a generation's maker goes by, in the order of MadeBy: in the
// history's index, in --history and in its JSON.
inline constexpr const char* MadeByNames[] = {"editor", "import", "restore", "unsaved"};

inline const char* madeByName(MadeBy madeBy) {
    return MadeByNames[static_cast<int>(madeBy)];
}

// The one form of the line, after a run or a mode, for a file that could not
// be opened: "quelm: Unable to open NAME: REASON (looked in FOLDER)", the
// parts not known left out, the name and the folder escaped.
inline std::string unableToOpenLine(const std::string& name, const ReadFailure& failure) {
    std::string line = "quelm: Unable to open " + escapeText(name);
    if (!failure.reason.empty()) line += ": " + failure.reason;
    if (!failure.folder.empty()) line += " (looked in " + escapeText(failure.folder) + ")";
    return line;
}
