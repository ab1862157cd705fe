#include "savedata/save_file.h"

#include <algorithm>
#include <utility>

std::optional<std::vector<std::uint8_t>> loadSaveFile(FileAccess& files,
                                                      const std::string& savePath, SaveImage& work,
                                                      SaveImage& pristine) {
    // A save file of its proper length needs no more room than that; only a
    // longer one is read again, whole, into room for the longest kept.
    std::vector<std::uint8_t> bytes(kImageSize + 1);
    std::optional<std::size_t> length = files.readFile(savePath, bytes.data(), bytes.size());
    if (length && *length == bytes.size()) {
        bytes.resize(kLongestSaveFile + 1);
        length = files.readFile(savePath, bytes.data(), bytes.size());
    }
    if (!length) return std::nullopt;
    bytes.resize(*length);
    bytes.shrink_to_fit();
    work = imageOfBytes(bytes);
    pristine = work;
    return bytes;
}

SaveImage imageOfBytes(std::span<const std::uint8_t> bytes) {
    SaveImage image;
    image.bytes.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.bytes.size()), image.bytes.begin());
    return image;
}

namespace {

// The file layer's report as the one answer the callers branch on.
SaveResult resultOf(SaveReport report, std::size_t backupLength, std::size_t savedLength,
                    std::optional<OverChangedFile> over) {
    switch (report.outcome) {
        case SaveOutcome::Saved:
            return Saved{.backupLength = backupLength,
                         .savedLength = savedLength,
                         .over = std::move(over),
                         .otherNames = report.otherNames,
                         .vanished = report.vanished,
                         .heldSignal = report.heldSignal,
                         .historyTrouble = std::move(report.historyTrouble)};
        case SaveOutcome::ChangedOnDisk:
            // Nothing was written: a signal that came meanwhile ends the run
            // before anyone is asked about the file.
            if (report.heldSignal != 0) return EndedBySignal{.signal = report.heldSignal};
            return ChangedOnDisk{.found = std::move(report.found)};
        case SaveOutcome::NotSaved:
            if (report.heldSignal != 0 && report.backup == FileState::AsBefore &&
                report.save == FileState::AsBefore)
                return EndedBySignal{.signal = report.heldSignal};
            return NotSaved{.reason = std::move(report.reason),
                            .backup = report.backup,
                            .save = report.save,
                            .backupMissing = report.backupMissing,
                            .historyTrouble = std::move(report.historyTrouble),
                            .heldSignal = report.heldSignal};
    }
    return NotSaved{.reason = "the file layer gave no outcome"};
}

// The save of `saved` over `onDisk`, with `onDisk` to the backup. Only the
// request: the save itself is made by the callers, whose frames are the
// only ones on the stack while the page's host writes.
SaveRequest requestFor(const std::string& savePath, const std::string& backupPath,
                       std::span<const std::uint8_t> onDisk, std::span<const std::uint8_t> saved,
                       std::optional<HistoryMark> history) {
    SaveRequest request;
    request.savePath = savePath;
    request.backupPath = backupPath;
    request.expected = onDisk;
    // One byte more than a save file may have, so that a file grown past the
    // bound is seen as changed.
    request.readCapacity = kLongestSaveFile + 1;
    request.backupData = onDisk;
    request.saveData = saved;
    request.history = history;
    return request;
}

}  // namespace

SaveResult writeSaveFiles(FileAccess& files, const std::string& savePath,
                          const std::string& backupPath, std::span<const std::uint8_t> onDisk,
                          const SaveImage& work, std::optional<OverChangedFile> over,
                          std::optional<HistoryMark> history) {
    if (std::optional<NotSaved> refused = tooLongToSave(files, savePath, backupPath, onDisk.size()))
        return *refused;
    const SaveRequest request = requestFor(savePath, backupPath, onDisk, work.bytes, history);
    return resultOf(files.saveFiles(request), onDisk.size(), kImageSize, std::move(over));
}

SaveResult writeSaveBytes(FileAccess& files, const std::string& savePath,
                          const std::string& backupPath, std::span<const std::uint8_t> onDisk,
                          std::span<const std::uint8_t> saved, std::optional<HistoryMark> history) {
    for (std::size_t length : {onDisk.size(), saved.size()})
        if (std::optional<NotSaved> refused = tooLongToSave(files, savePath, backupPath, length))
            return *refused;
    const SaveRequest request = requestFor(savePath, backupPath, onDisk, saved, history);
    return resultOf(files.saveFiles(request), onDisk.size(), saved.size(), std::nullopt);
}

std::optional<NotSaved> tooLongToSave(FileAccess& files, const std::string& savePath,
                                      const std::string& backupPath, std::size_t length) {
    if (length <= kLongestSaveFile) return std::nullopt;
    return NotSaved{.reason = savePath + ": longer than 1 MiB (" +
                              std::to_string(kLongestSaveFile) +
                              " bytes), more than the backup keeps",
                    .backupMissing = files.missing(backupPath)};
}
