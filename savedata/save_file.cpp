#include "savedata/save_file.h"

#include <algorithm>

#include "platform/escape_text.h"

std::optional<std::size_t> loadSaveFile(FileAccess& files, const std::string& savePath,
                                        SaveImage& work, SaveImage& pristine) {
    work.bytes.fill(0);
    std::optional<std::size_t> length =
        files.readFile(savePath, work.bytes.data(), work.bytes.size());
    if (!length) return std::nullopt;
    pristine = work;
    return length;
}

SaveImage imageOfBytes(std::span<const std::uint8_t> bytes) {
    SaveImage image;
    image.bytes.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), image.bytes.size()), image.bytes.begin());
    return image;
}

bool normaliseSeriesList(GameSlot slot) {
    if (slot.isEmpty()) return false;
    int count = slot.get(Slot::seriesCount);
    // The list has 8 entries; a larger stored count cannot be walked.
    if (count > kSeriesListSize) return false;

    int shift = 0;
    for (int j = 1; j < count; ++j) {
        if (slot.get(Slot::seriesEntry(j)) == 1) shift = j;
        if (shift != 0) {
            slot.set(Slot::seriesEntry(j - shift), slot.get(Slot::seriesEntry(j)));
            slot.set(Slot::seriesEntry(j), 0);
        }
    }
    count -= shift;
    slot.set(Slot::seriesCount, count);

    bool emptied = false;
    if (count > 0 && slot.get(Slot::series) == 1) {
        clearSeriesList(slot);
        emptied = true;
    }
    return shift != 0 || emptied;
}

bool normaliseSeriesLists(SaveImage& image) {
    bool changed = false;
    for (int game = 0; game < kSlotCount; ++game)
        if (normaliseSeriesList(image.slot(game))) changed = true;
    return changed;
}

void clearSeriesList(GameSlot slot) {
    int count = slot.get(Slot::seriesCount);
    int entries = count > kSeriesListSize ? kSeriesListSize : std::max(count, 0);
    for (int i = 0; i < entries; ++i) slot.set(Slot::seriesEntry(i), 0);
    slot.set(Slot::seriesCount, 0);
}

SaveReport writeSaveFiles(FileAccess& files, const std::string& savePath,
                          const std::string& backupPath, std::span<const std::uint8_t> asRead,
                          const SaveImage& backup, const SaveImage& work) {
    SaveRequest request;
    request.savePath = savePath;
    request.backupPath = backupPath;
    request.expected = asRead;
    request.readCapacity = kImageSize;
    request.backupData = backup.bytes;
    request.saveData = work.bytes;
    return files.saveFiles(request);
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
        if (report.backup == FileState::AsBefore)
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
