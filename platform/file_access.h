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

// One save: the backup file is replaced first, then the save file. The save
// file is locked for the whole save and must still read as `expected`
// (reading at most `readCapacity` bytes from its start), unless it is gone.
struct SaveRequest {
    std::string savePath;
    std::string backupPath;
    std::span<const std::uint8_t> expected;
    std::size_t readCapacity = 0;
    std::span<const std::uint8_t> backupData;
    std::span<const std::uint8_t> saveData;
};

struct SaveReport {
    SaveOutcome outcome = SaveOutcome::NotSaved;
    FileState backup = FileState::AsBefore;
    FileState save = FileState::AsBefore;
    std::string reason;               // NotSaved: what refused or failed, "path: why"
    std::vector<std::uint8_t> found;  // ChangedOnDisk: what the save file reads now
    // SIGINT, SIGTERM, SIGHUP or SIGQUIT when one arrived during the save: it
    // was held until both files were in a known state, and still has to end
    // the run. 0 when none came.
    int heldSignal = 0;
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
    // Makes the save described by `request`. Every check that can refuse is
    // made for both files before the first byte of either is written.
    virtual SaveReport saveFiles(const SaveRequest& request) = 0;
};

// The steps of a save that can fail, in order; the test seam can fail any one.
enum class FileStep {
    Lock,        // taking the save file's lock
    CreateTemp,  // creating the temporary file beside the target
    SetOwner,    // giving it the owner and group of the file it replaces
    SetMode,     // giving it its permission bits
    ShortWrite,  // the write stops half-way, as on a full disk
    WriteError,  // the write fails outright
    Sync,        // flushing the temporary file to disk
    Place,       // putting it in the target's place
    SyncFolder,  // making that durable; the target is then already replaced
};

// Paths as the editor names them (DOS style, upper case) mapped onto a POSIX
// file system. A file is written only where opening it for writing would be
// allowed (the kernel's own checks of links and permissions decide), and is
// replaced through a synced unnamed temporary file linked into place, so
// that a failure or a crash at any step leaves the old file whole.
class PosixFileAccess : public FileAccess {
  public:
    std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                        std::size_t capacity) override;
    std::optional<std::size_t> readDocument(const std::string& path, std::uint8_t* into,
                                            std::size_t capacity) override;
    SaveReport saveFiles(const SaveRequest& request) override;

    // Test seam: asked before each step with the target's path; true makes
    // that step fail as if the system had refused it.
    std::function<bool(FileStep step, const std::string& target)> failStep;

  private:
    bool fails(FileStep step, const std::string& target) const {
        return failStep && failStep(step, target);
    }
};

// Maps a DOS-style path onto the file system as a case-insensitive DOS disk
// would: '\' counts as '/', and each component that does not exist exactly is
// matched case-insensitively in its folder (an exact match wins; among several
// others the first in byte order). Components with no match are kept as given.
std::string resolveDosPath(const std::string& dosPath);

// Temporary files that a save could not remove (the program was killed
// between naming one and renaming it) are named ".NAME.quelm-XXXXXX" beside
// their target NAME; the next save of that target removes them.
bool isLeftoverTempName(const std::string& entry, const std::string& target);
