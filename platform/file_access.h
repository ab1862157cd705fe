// File access by path, the editor's only contact with the disk. The
// interface exists so that tests can stand in a file layer whose steps fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class FileAccess {
  public:
    virtual ~FileAccess() = default;
    // Reads at most `capacity` bytes from the start of the file into `into`;
    // returns how many were read, or nothing when the file cannot be opened.
    virtual std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                                std::size_t capacity) = 0;
    // Replaces the whole file with `data` and returns true when it is safely
    // on disk. An existing file that the user may not write is refused, as
    // opening it for writing would be. On false the file holds what it held
    // before, except when only the last step, syncing the folder after the
    // rename, failed.
    virtual bool replaceFile(const std::string& path, const std::uint8_t* data,
                             std::size_t size) = 0;
};

// The steps of replacing a file, in order; the test seam can fail any one.
enum class FileStep {
    CreateTemp,  // creating the temporary file beside the target
    ShortWrite,  // the write stops half-way, as on a full disk
    WriteError,  // the write fails outright
    Sync,        // flushing the temporary file to disk
    Close,       // closing it
    Rename,      // putting it in the target's place
    SyncFolder,  // making the rename durable; the target is then already replaced
};

// Paths as the editor names them (DOS style, upper case) mapped onto a POSIX
// file system, and files replaced through a synced temporary file and a
// rename, so that a failure at any step leaves the old file whole.
class PosixFileAccess : public FileAccess {
  public:
    std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                        std::size_t capacity) override;
    bool replaceFile(const std::string& path, const std::uint8_t* data, std::size_t size) override;

    // Test seam: asked before each step; true makes that step fail as if the
    // system had refused it.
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
