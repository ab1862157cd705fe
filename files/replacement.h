// The safe replacement of one file of a save: the data written to a
// temporary file beside it, with the owner and bits it is to have, synced,
// then put in the file's place in one step and that made durable, so that a
// failure or a crash at any step leaves the old file whole.
#pragma once

#include <sys/stat.h>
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

// Permission bits and owner that a replacement takes, and the file whose
// access control list and extended attributes it carries.
struct Permissions {
    mode_t mode = 0;  // set-user-ID, set-group-ID and sticky bits included
    std::optional<std::pair<uid_t, gid_t>> owner;  // exactly these, or the save is refused
    // These where the user may give them; else this group alone, and no
    // set-user-ID bit; else no group bits and no set-ID bit either.
    std::optional<std::pair<uid_t, gid_t>> ownerIfAllowed;
    int carryFrom = -1;  // open for reading; -1: nothing to carry
};

// Asked before each step; true makes that step fail as if the system had
// refused it.
using StepFails = std::function<bool(FileStep)>;

// The replacement of the file that `target`'s walk found (or of the name it
// ended on, where the file is missing), always through the descriptors the
// walk holds: `target` outlives it. A temporary file that it named and did
// not put in place, or the file that an exchange took out of the target's
// place, is removed when it ends.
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
    // behind when it was killed: ours by name and owner, never a user's
    // file, and only those that no live save holds. A save holds a lock on
    // each of its files under such a name, the staged ones and the ones an
    // exchange took out, until it ends; a killed save's locks died with it.
    void removeLeftovers() const;

    // Writes the data into a temporary file in the target's folder, with the
    // owner, the access control list and extended attributes, and the
    // permission bits it is to have, and flushes it to disk. The bits are
    // set after the last write, which would clear the set-ID bits, and
    // checked: bits the system would not give refuse the replacement, as
    // does anything to be carried that cannot be. The file has no name
    // while it is written where the file system allows (a crash leaves
    // nothing); one that is to replace a file gets its temporary name here,
    // so that once the first file of the save is in place only the renames
    // are left. The file is locked until the replacement ends, so that
    // another save waits for this one once it is in place, and never takes
    // it for a leftover. An empty result is a go.
    std::string stage(std::span<const std::uint8_t> data, const Permissions& perms,
                      const StepFails& fails);

    // Puts the staged file in the target's place in one step, then makes
    // that durable. A file that was missing takes its name only if nothing
    // has taken it since the check. Returns the state the target is left in.
    FileState place(const StepFails& fails, std::string& reason);

    // The same in two steps, so that the placement can be looked at and
    // taken back before it is made durable. Where the target's name holds a
    // file and `exchange` is asked, the staged file and that file trade
    // places in one step (RENAME_EXCHANGE): the file taken out stays, under
    // the temporary name, until this replacement ends, so that it can be
    // read and put back; it is locked (holdReplaced) before the exchange,
    // where it can be, so that no other save removes it meanwhile. A file
    // system that refuses the exchange gets a rename (exchanged() then says
    // no). False, with the reason, when nothing was put in place.
    bool put(bool exchange, const StepFails& fails, std::string& reason);
    // Whether put exchanged: the file it took out is under the temporary name.
    bool exchanged() const { return exchanged_; }
    // Whether put can be taken back: it exchanged, or it took a free name.
    bool canPutBack() const { return exchanged_ || tookFreeName_; }
    // Whether the file that put took out of the target's place is `file`.
    bool displacedIs(const struct stat& file) const;
    // The file that put took out of the target's place, opened for reading
    // through the temporary name; -1 when there is none.
    int openDisplaced() const;
    // Takes the placement back and syncs the folder: the file taken out goes
    // back in place, or the name that was free is freed again (nothing to do
    // when nothing was put in place). False, with the reason, when that
    // failed or a rename put it in place: a file taken out then keeps its
    // temporary name, which the reason gives, and is not removed.
    bool putBack(std::string& reason);
    // Makes a placement durable: the folder synced.
    FileState synced(const StepFails& fails, std::string& reason);

  private:
    // Locks the file in the target's place, so that once an exchange has
    // taken it out it stays this save's until the replacement ends.
    void holdReplaced();

    const Target& target_;
    bool replaces_;    // a rename puts it in place
    Fd temp_;          // the staged file, locked
    Fd replacedHeld_;  // the file it replaces, locked where it could be
    // A temporary name of ours: the staged file's until it is put in place,
    // then the file an exchange took out. Whatever it names is removed when
    // the replacement ends.
    std::string tempName_;
    bool placed_ = false;
    bool exchanged_ = false;
    bool tookFreeName_ = false;  // put in place where no file was
};

// Temporary files that a save could not remove (the program was killed
// between naming one and renaming it) are named ".NAME.quelm-XXXXXX" beside
// their target NAME, NAME cut short where that would be longer than the
// longest name the folder takes (`nameMax`); the next save of that target
// removes them.
bool isLeftoverTempName(const std::string& entry, const std::string& target,
                        std::size_t nameMax = NAME_MAX);

// A fresh temporary name of that form for the target `entry`.
std::string temporaryNameFor(const std::string& entry, std::size_t nameMax = NAME_MAX);
