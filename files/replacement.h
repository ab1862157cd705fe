// The safe replacement of one file of a save: the data written to a
// temporary file beside it, with the owner and bits it is to have, synced,
// then put in the file's place in one step and that made durable, so that a
// failure or a crash at any step leaves the old file whole.
#pragma once

#include <sys/types.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "files/descriptor.h"
#include "files/file_access.h"
#include "files/path_walk.h"
#include "files/posix_files.h"

// Permission bits and owner that a replacement takes.
struct Permissions {
    mode_t mode = 0;
    std::optional<std::pair<uid_t, gid_t>> owner;  // exactly these, or the save is refused
    // These where the user may give them; else this group alone; else no
    // group bits.
    std::optional<std::pair<uid_t, gid_t>> ownerIfAllowed;
};

// Asked before each step; true makes that step fail as if the system had
// refused it.
using StepFails = std::function<bool(FileStep)>;

// The replacement of the file that `target`'s walk found (or of the name it
// ended on, where the file is missing), always through the descriptors the
// walk holds: `target` outlives it. A temporary file that it named and did
// not put in place is removed when it ends.
class Replacement {
  public:
    explicit Replacement(const Target& target) : target_(target), replaces_(target.existed()) {}
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // The file is to replace one put in place earlier in this save (a save
    // file that is its own backup), even where the walk found none.
    void willReplace() { replaces_ = true; }

    // Removes the temporary files that an earlier save of this target left
    // behind when it was killed: ours by name and owner, never a user's file.
    void removeLeftovers() const;

    // Writes the data into a temporary file in the target's folder, with the
    // owner and permission bits it is to have, and flushes it to disk. The
    // file has no name while it is written where the file system allows (a
    // crash leaves nothing); one that is to replace a file gets its
    // temporary name here, so that once the first file of the save is in
    // place only the renames are left. An empty result is a go.
    std::string stage(std::span<const std::uint8_t> data, const Permissions& perms,
                      const StepFails& fails);

    // Puts the staged file in the target's place in one step, then makes
    // that durable. A file that was missing takes its name only if nothing
    // has taken it since the check. Returns the state the target is left in.
    FileState place(const StepFails& fails, std::string& reason);

  private:
    FileState synced(const StepFails& fails, std::string& reason);

    const Target& target_;
    bool replaces_;  // a rename puts it in place
    Fd temp_;
    std::string tempName_;  // a temporary file of ours that has a name
};

// Temporary files that a save could not remove (the program was killed
// between naming one and renaming it) are named ".NAME.quelm-XXXXXX" beside
// their target NAME, NAME cut short where that would be longer than the
// longest name the folder takes (`nameMax`); the next save of that target
// removes them.
bool isLeftoverTempName(const std::string& entry, const std::string& target,
                        std::size_t nameMax = NAME_MAX);
