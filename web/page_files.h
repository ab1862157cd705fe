// The page's file layer: the files of the folder the user opened in the
// page (or the file chosen there), read and written through the host. The
// browser gives no lock and no rename, so the save stands on two rules: the
// save file is read again just before the write and must still hold what
// was read (else it comes back as changed on disk, for the merge and its
// questions), and each file is written whole and committed in one step, the
// backup first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "files/file_access.h"

class PageFiles : public FileAccess {
  public:
    std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                        std::size_t capacity) override;
    // A page has no standard input.
    std::optional<std::size_t> readStandardInput(std::uint8_t* into, std::size_t capacity) override;
    ReadFailure lastReadFailure() const override { return failure_; }
    bool missing(const std::string& path) override;
    SaveReport saveFiles(const SaveRequest& request) override;
    // The name as the folder holds it: as given, or matched ignoring case.
    // The folder of the page has no subfolders, so either rule names one
    // file of it.
    std::string locate(const std::string& name, NameRule rule) override;

  private:
    // Reads through the host; on a failure, its reason in `failure_`.
    std::optional<std::size_t> read(const std::string& path, std::uint8_t* into,
                                    std::size_t capacity);
    // Why `path` cannot be replaced (something that is no file is there),
    // or nothing; `exists` says whether anything is there.
    std::optional<std::string> unreplaceable(const std::string& path, bool& exists);
    // Writes a whole file; the host's reason when it could not.
    std::optional<std::string> write(const std::string& path, std::span<const std::uint8_t> data);

    ReadFailure failure_;
};
