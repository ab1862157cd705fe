// The file layer on a POSIX file system: DOS-style paths mapped onto it, and
// saves made safe against failures, crashes and other users.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "files/file_access.h"
#include "files/history.h"

// The steps of a save that can fail, in order; the test seam can fail any one.
enum class FileStep {
    Lock,        // taking the save file's lock: asked before each try
    CreateTemp,  // creating the temporary file beside the target, once both are checked
    SetOwner,    // giving it the owner and group it is to have
    ShortWrite,  // the write stops half-way, as on a full disk
    WriteError,  // the write fails outright
    Carry,       // giving it the access control list and extended attributes it is to carry
    SetMode,     // giving it its permission bits, once written
    Sync,        // flushing the temporary file to disk
    Place,       // putting it in the target's place
    Exchange,    // trading places with the file there, which a file system may refuse
    SyncFolder,  // making that durable; the target is then already replaced
};

// Files of a POSIX file system, one unit per job behind this one class:
// name_lookup finds a name of the command line on the disk (DOS names and
// POSIX paths matched without regard to case), file_reads reads, and a save
// (posix_files.cpp) locks the save file (save_lock), walks each path once,
// name by name on descriptors (path_walk), and replaces each file
// (replacement). The walk follows a link only as the kernel's rule for links
// in sticky shared folders would let this user, in every folder others may
// write, and never a link at the backup's own name, which is replaced; a
// file is written only where opening it for writing would be allowed,
// never over a mount point, an append-only or immutable file or folder, or
// another user's file in a sticky folder, and only through the folder
// descriptors the walk ended on, so that nothing another user does to the
// names meanwhile can send the data elsewhere. What the save file carries
// (owner, mode, access control list, extended attributes) the new files
// carry too (file_attributes). Each file is replaced through a synced temporary
// file exchanged (or renamed) into place, so that a failure or a crash at
// any step leaves the old file whole, and the backup is owned like the save
// file. The save file is compared with what was read under its lock, again
// right before anything is put in place, and once more, through the lock's
// descriptor, as the file the exchange took out: a write of the game's at
// any of these moments puts both files back and is reported as a change.
// Every file a save makes or takes out of a place is locked until the save
// ends, so that another save waits for it and never takes one of them for
// a killed save's leftover.
// The file that a save replaces is kept in the history (history.h) before
// the backup is put in place, and listed there once the save file is.
class PosixFileAccess : public FileAccess {
  public:
    // `history`: where the generations go; by default nowhere, and no note.
    explicit PosixFileAccess(HistoryPlace history = {}) : history_(std::move(history)) {}

    std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                        std::size_t capacity) override;
    std::optional<std::size_t> readDocument(const std::string& path, std::uint8_t* into,
                                            std::size_t capacity) override;
    std::optional<std::size_t> readFileOrStream(const std::string& path, std::uint8_t* into,
                                                std::size_t capacity) override;
    std::optional<std::size_t> readStandardInput(std::uint8_t* into, std::size_t capacity) override;
    ReadFailure lastReadFailure() const override { return lastReadFailure_; }
    bool missing(const std::string& path) override;
    SaveReport saveFiles(const SaveRequest& request) override;
    ReplaceReport replaceFile(const ReplaceRequest& request) override;
    std::string locate(const std::string& name, NameRule rule) override;
    bool exists(const std::string& path) override;
    HistoryListing history(const std::string& saveFile) override;
    GenerationRead readGeneration(const std::string& saveFile, int number) override;
    KeptGeneration keepUnsaved(const std::string& saveFile,
                               std::span<const std::uint8_t> edits) override;
    bool sameFile(const std::string& a, const std::string& b) override;

    // Test seam: asked before each step with the target's path; true makes
    // that step fail as if the system had refused it.
    std::function<bool(FileStep step, const std::string& target)> failStep;

  private:
    // Records why reading `path` (as resolved) failed with `error`.
    void readFailed(const std::string& path, int error);
    ReadFailure lastReadFailure_;
    // The mode, owner and group of each file read, by the name it was read
    // by: what a save file that has gone since is made anew with.
    std::map<std::string, struct stat> readModes_;
    HistoryPlace history_;

    bool fails(FileStep step, const std::string& target) const {
        return failStep && failStep(step, target);
    }
};
