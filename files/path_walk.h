// One file of a save, found by walking its path name by name on
// descriptors, with the kernel's rule for links in shared folders applied,
// and checked for whether a save may replace it.
#pragma once

#include <sys/stat.h>

#include <climits>
#include <cstddef>
#include <string>

#include "files/descriptor.h"

// What a link at the last name of a path is to a save.
enum class LastLink {
    Followed,  // the file it leads to is the one replaced (the save file)
    Replaced,  // the link itself is replaced, never written through (the backup)
};

// What the walk ends on is held, so that every later step of the save works
// on the same folder and file and no name is looked up twice.
class Target {
  public:
    // `path` as the disk holds it (locate found it).
    explicit Target(std::string path, LastLink lastLink = LastLink::Followed)
        : path_(std::move(path)), lastLink_(lastLink) {}

    // The reason a step on this file failed, as the save reports it.
    std::string failure(const std::string& what) const { return path_ + ": " + what; }

    // Walks the path one name at a time on descriptors, as the kernel walks
    // it for an open that may create the file: a link is read from its own
    // descriptor and followed only where the kernel's rule for links in
    // sticky shared folders would let this user follow it, were its folder
    // sticky, judged from the link and its folder as they were opened:
    // anything else is refused. A link at the last name is not followed
    // where the target is `LastLink::Replaced`: the link is the file found.
    // What the walk ends on is held: the folder that holds the last name,
    // that name, and the file there if there is one. Nothing is created or
    // changed. An empty result is a go; otherwise the reason. A later walk
    // starts anew.
    std::string resolve();

    // Whether the file the walk found may be replaced, as opening it for
    // writing ("wb") would allow and a rename can do: a regular file that
    // this user may write (permissions, a read-only mount, an immutable
    // file), that is neither append-only nor immutable (chattr) in a folder
    // that is neither, no mount point, and not another user's file in a
    // sticky folder. A link that is to be replaced needs only the folder.
    // A missing file is made in the folder found. An empty result is a go.
    std::string check() const;

    // The file the walk found, opened anew with `flags` (O_RDONLY or
    // O_WRONLY): through its entry in /proc, which reaches the file itself;
    // where /proc is missing, by its name in its folder, then taken only if
    // it is still the same file. -1 with errno set otherwise (ESTALE: no
    // longer the same file).
    int reopen(int flags) const;

    // Whether the name in its folder still gives the file the walk found.
    bool stillNamed() const;

    // Whatever the name in its folder gives now, opened for reading without
    // following a link, when it is a regular file; -1 with errno set
    // otherwise (EINVAL: not a regular file).
    int openByName() const;

    // Whether both walks ended on the same name in the same folder.
    bool sameLanding(const Target& other) const;

    // Where the data goes, links followed: what the test seam is asked with.
    const std::string& landing() const { return landing_; }
    bool existed() const { return file_.valid(); }
    const struct stat& old() const { return old_; }
    // The folder that holds the file, and the file's name in it.
    int folder() const { return folder_.get(); }
    const std::string& entry() const { return entry_; }
    // The longest name that folder takes.
    std::size_t nameMax() const { return nameMax_; }
    // Whether the folder could be opened for reading: listed and synced.
    bool syncable() const { return syncable_; }

  private:
    int writeAccess() const;

    std::string path_;  // as the editor names it, for the report
    LastLink lastLink_;
    std::string landing_;  // where the data goes, links followed: for the test seam
    Fd folder_;            // the folder that holds the target
    struct stat folderStat_ {};
    std::string entry_;  // the target's name in that folder
    std::size_t nameMax_ = NAME_MAX;
    bool syncable_ = false;
    Fd file_;  // the file found there (O_PATH), if any
    struct stat old_ {};
};
