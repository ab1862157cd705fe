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
#include "savedata/save_result.h"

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

// Writes `onDisk` to the backup file and then `work` (6624 bytes) to the
// save file, each replaced whole, provided the save file, compared whole,
// still is `onDisk`: the file as read, or, once the user chose to save over
// a file changed on disk, that file as found, with the edits put in as
// `over` says. The backup is safely in place before the save file is
// touched, and nothing is written when a check refuses, nor when `onDisk` is
// longer than kLongestSaveFile. With `history`, the file replaced is kept as
// a generation of the save file's history.
SaveResult writeSaveFiles(FileAccess& files, const std::string& savePath,
                          const std::string& backupPath, std::span<const std::uint8_t> onDisk,
                          const SaveImage& work, std::optional<OverChangedFile> over = std::nullopt,
                          std::optional<HistoryMark> history = std::nullopt);

// The same with the save file's new bytes given whole, of any length up to
// kLongestSaveFile: a generation of the history put back.
SaveResult writeSaveBytes(FileAccess& files, const std::string& savePath,
                          const std::string& backupPath, std::span<const std::uint8_t> onDisk,
                          std::span<const std::uint8_t> saved, std::optional<HistoryMark> history);

// The refusal of a save whose save file has `length` bytes, when that is
// longer than kLongestSaveFile: nothing written, and whether there is a
// backup at all. Nothing when it may be saved.
std::optional<NotSaved> tooLongToSave(FileAccess& files, const std::string& savePath,
                                      const std::string& backupPath, std::size_t length);
