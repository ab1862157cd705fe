#include "savedata/save_file.h"

#include <algorithm>

#include "platform/escape_text.h"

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

SaveReport writeSaveFiles(FileAccess& files, const std::string& savePath,
                          const std::string& backupPath, std::span<const std::uint8_t> asRead,
                          std::span<const std::uint8_t> backup, const SaveImage& work) {
    for (std::size_t length : {asRead.size(), backup.size()}) {
        std::string refused = tooLongToSave(savePath, length);
        if (!refused.empty()) {
            SaveReport report;
            report.reason = refused;
            return report;
        }
    }
    SaveRequest request;
    request.savePath = savePath;
    request.backupPath = backupPath;
    request.expected = asRead;
    // One byte more than a save file may have, so that a file grown past the
    // bound is seen as changed.
    request.readCapacity = kLongestSaveFile + 1;
    request.backupData = backup;
    request.saveData = work.bytes;
    return files.saveFiles(request);
}

std::string tooLongToSave(const std::string& savePath, std::size_t length) {
    if (length <= kLongestSaveFile) return {};
    return savePath + ": longer than 1 MiB (" + std::to_string(kLongestSaveFile) +
           " bytes), more than the backup keeps";
}

std::string otherLengthNote(const std::string& savePath, const std::string& backupPath,
                            std::size_t length) {
    if (length == kImageSize) return {};
    const std::string save = escapeText(savePath), backup = escapeText(backupPath);
    const std::string was = "quelm: " + save + " was " + std::to_string(length) +
                            " bytes long, not " + std::to_string(kImageSize) +
                            ": it is saved with " + std::to_string(kImageSize) + " bytes";
    if (save == backup) return was + "; as its own backup, it does not keep the original";
    return was + ", and " + backup + " keeps the original byte for byte";
}

namespace {

const char* const kNotDurable = ", but a crash may still undo that: its folder could not be synced";

}  // namespace

std::vector<std::string> fileStateNotes(const std::string& savePath, const std::string& backupPath,
                                        const SaveReport& report) {
    const std::string save = escapeText(savePath), backup = escapeText(backupPath);
    std::vector<std::string> notes;
    // The reason names the files too.
    notes.push_back("quelm: the save failed: " + escapeText(report.reason));
    const std::string before = save + " as it was before this save";
    if (backup != save) {
        if (report.backup == FileState::AsBefore && report.backupMissing)
            notes.push_back("quelm: " + backup + " was not written (there was none before)");
        else if (report.backup == FileState::AsBefore)
            notes.push_back("quelm: " + backup + " is as it was");
        else
            notes.push_back("quelm: " + backup + " holds " + before +
                            (report.backup == FileState::NotDurable ? kNotDurable : ""));
    }
    if (report.save != FileState::AsBefore)
        notes.push_back("quelm: " + save + " holds the edits" +
                        (report.save == FileState::NotDurable ? kNotDurable : ""));
    else if (backup == save && report.backup != FileState::AsBefore)
        notes.push_back("quelm: " + save + " holds the data as it was before this save" +
                        (report.backup == FileState::NotDurable ? kNotDurable : "") +
                        "; the edits are not in it");
    else
        notes.push_back("quelm: " + save + " is as it was: the edits are not in it");
    return notes;
}
