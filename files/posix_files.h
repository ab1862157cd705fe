// The file layer on a POSIX file system: DOS-style paths mapped onto it, and
// saves made safe against failures, crashes and other users.
#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <string>

#include "files/file_access.h"

// The steps of a save that can fail, in order; the test seam can fail any one.
enum class FileStep {
    Lock,        // taking the save file's lock
    CreateTemp,  // creating the temporary file beside the target, once both are checked
    SetOwner,    // giving it the owner and group it is to have
    SetMode,     // giving it its permission bits
    ShortWrite,  // the write stops half-way, as on a full disk
    WriteError,  // the write fails outright
    Sync,        // flushing the temporary file to disk
    Place,       // putting it in the target's place
    SyncFolder,  // making that durable; the target is then already replaced
};

// Files of a POSIX file system, named as locate found them (DOS names and
// POSIX paths matched onto the disk without regard to case). A save walks each path once, name by
// name on descriptors, following a link only as the kernel's rule for links in shared folders lets
// this user; it writes only where opening the file for writing would be allowed, never over a mount
// point or another user's file in a sticky folder, and only through the folder descriptors its walk
// ended on, so that nothing another user does to the names meanwhile can send the data elsewhere.
// Each file is replaced through a synced temporary file renamed into place, so that a failure or a
// crash at any step leaves the old file whole, and the backup is owned like the save file.
class PosixFileAccess : public FileAccess {
  public:
    std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                        std::size_t capacity) override;
    std::optional<std::size_t> readDocument(const std::string& path, std::uint8_t* into,
                                            std::size_t capacity) override;
    std::optional<std::size_t> readStandardInput(std::uint8_t* into, std::size_t capacity) override;
    ReadFailure lastReadFailure() const override { return lastReadFailure_; }
    SaveReport saveFiles(const SaveRequest& request) override;
    std::string locate(const std::string& name, NameRule rule) override;

    // Test seam: asked before each step with the target's path; true makes
    // that step fail as if the system had refused it.
    std::function<bool(FileStep step, const std::string& target)> failStep;

  private:
    // Records why reading `path` (as resolved) failed with `error`.
    void readFailed(const std::string& path, int error);
    ReadFailure lastReadFailure_;

    bool fails(FileStep step, const std::string& target) const {
        return failStep && failStep(step, target);
    }
};

// Maps a DOS-style path onto the file system as a case-insensitive DOS disk
// would: '\' counts as '/', and each component that does not exist exactly is
// matched case-insensitively in its folder (an exact match wins; among several
// others the first in byte order). Components with no match are kept as given.
std::string resolveDosPath(const std::string& dosPath);

// Finds a POSIX path on the file system: as given when it exists so, else
// each component that does not exist exactly is matched in its folder as
// resolveDosPath matches it. '\' is an ordinary character here.
std::string resolvePosixPath(const std::string& path);

// Temporary files that a save could not remove (the program was killed
// between naming one and renaming it) are named ".NAME.quelm-XXXXXX" beside
// their target NAME, NAME cut short where that would be longer than the
// longest name the folder takes (`nameMax`); the next save of that target
// removes them.
bool isLeftoverTempName(const std::string& entry, const std::string& target,
                        std::size_t nameMax = NAME_MAX);
