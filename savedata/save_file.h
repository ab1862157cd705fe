// Moving the save data between disk and memory. Failures are returned; the
// caller reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "savedata/save_image.h"

// The longest save file that is saved: the backup keeps the file as it was
// byte for byte, whatever its length, up to this bound; a longer one is
// refused at the save, nothing written.
inline constexpr std::size_t kLongestSaveFile = std::size_t{1} << 20;  // 1 MiB

// Reads the whole file, up to kLongestSaveFile + 1 bytes (so that a longer
// one shows as such), puts its first 6624 bytes into `work` (a shorter file
// leaves the rest zero) and copies them into `pristine`. Returns the file's
// bytes as read, or nothing when it cannot be opened or read.
std::optional<std::vector<std::uint8_t>> loadSaveFile(FileAccess& files,
                                                      const std::string& savePath, SaveImage& work,
                                                      SaveImage& pristine);

// The image that the load makes of a file's first bytes: zero-filled after them.
SaveImage imageOfBytes(std::span<const std::uint8_t> bytes);

// Writes `backup` to the backup file and then `work` (6624 bytes) to the
// save file, each replaced whole, provided the save file, compared whole,
// still is `asRead`. The backup is safely in place before the save file is
// touched, and nothing is written when a check refuses, nor when `asRead`
// or `backup` is longer than kLongestSaveFile.
SaveReport writeSaveFiles(FileAccess& files, const std::string& savePath,
                          const std::string& backupPath, std::span<const std::uint8_t> asRead,
                          std::span<const std::uint8_t> backup, const SaveImage& work);

// The reason a save file of `length` bytes is not saved, or the empty text
// when it may be.
std::string tooLongToSave(const std::string& savePath, std::size_t length);

// The line for standard error after a save whose backup received a file of
// `length` bytes, when that is not 6624: the save file now has 6624, and the
// backup keeps the original (unless it is its own backup). Empty otherwise.
std::string otherLengthNote(const std::string& savePath, const std::string& backupPath,
                            std::size_t length);

// What each file holds after a save that did not complete, as lines for
// standard error, so that nobody makes the edits a second time or trusts a
// backup that is not there. The names and the reason are escaped as
// escapeText shows outside text.
std::vector<std::string> fileStateNotes(const std::string& savePath, const std::string& backupPath,
                                        const SaveReport& report);
