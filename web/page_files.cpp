#include "web/page_files.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "web/page_host.h"

namespace {

// The host's words for a file that is not there: the one failure of the
// re-read that lets a save go on (the file was removed meanwhile, so the
// save puts it back).
constexpr const char* kNoSuchFile = "no such file";
constexpr const char* kFolder = "a folder";

std::string hostText(void (*get)(char*, int)) {
    char text[256] = {};
    get(text, sizeof text);
    return text;
}

int hostSize(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

}  // namespace

std::optional<std::size_t> PageFiles::read(const std::string& path, std::uint8_t* into,
                                           std::size_t capacity) {
    const int got = quelm_host_read(path.c_str(), into, hostSize(capacity));
    if (got >= 0) return static_cast<std::size_t>(got);
    failure_ = {hostText(quelm_host_error), hostText(quelm_host_folder)};
    return std::nullopt;
}

std::optional<std::size_t> PageFiles::readFile(const std::string& path, std::uint8_t* into,
                                               std::size_t capacity) {
    return read(path, into, capacity);
}

std::optional<std::size_t> PageFiles::readStandardInput(std::uint8_t*, std::size_t) {
    failure_ = {"a page has no standard input", ""};
    return std::nullopt;
}

std::optional<std::string> PageFiles::write(const std::string& path,
                                            std::span<const std::uint8_t> data) {
    if (quelm_host_write(path.c_str(), data.data(), hostSize(data.size())) == 0)
        return std::nullopt;
    return path + ": " + hostText(quelm_host_error);
}

bool PageFiles::missing(const std::string& path) {
    bool exists = false;
    unreplaceable(path, exists);
    return !exists;
}

std::optional<std::string> PageFiles::unreplaceable(const std::string& path, bool& exists) {
    std::uint8_t probe = 0;
    exists = read(path, &probe, 0).has_value();
    if (exists || failure_.reason == kNoSuchFile) return std::nullopt;
    // Something is there that is no file to replace: as the terminal
    // editor says of a folder, or whatever the host's reason is.
    exists = true;
    return path + ": " + (failure_.reason == kFolder ? "not a regular file" : failure_.reason);
}

SaveReport PageFiles::saveFiles(const SaveRequest& request) {
    SaveReport report;
    // Every check that can refuse, for both files, before either is written.
    bool backupExists = false, saveExists = false;
    std::optional<std::string> refused = unreplaceable(request.backupPath, backupExists);
    if (!refused) refused = unreplaceable(request.savePath, saveExists);
    if (refused) {
        report.reason = *refused;
        report.backupMissing = !backupExists;
        return report;
    }
    // The file must still hold what was read, unless it is gone.
    if (saveExists) {
        std::vector<std::uint8_t> now(request.readCapacity);
        std::optional<std::size_t> got = read(request.savePath, now.data(), now.size());
        if (!got) {
            report.reason = request.savePath + ": " + failure_.reason;
            report.backupMissing = !backupExists;
            return report;
        }
        now.resize(*got);
        if (!std::equal(now.begin(), now.end(), request.expected.begin(), request.expected.end())) {
            report.outcome = SaveOutcome::ChangedOnDisk;
            report.found = std::move(now);
            return report;
        }
    }
    if (std::optional<std::string> why = write(request.backupPath, request.backupData)) {
        report.reason = *why;
        report.backupMissing = !backupExists;
        return report;
    }
    report.backup = FileState::Replaced;
    if (std::optional<std::string> why = write(request.savePath, request.saveData)) {
        report.reason = *why;
        return report;
    }
    report.save = FileState::Replaced;
    report.outcome = SaveOutcome::Saved;
    return report;
}

std::string PageFiles::locate(const std::string& name, NameRule) {
    char found[1024] = {};
    quelm_host_locate(name.c_str(), found, sizeof found);
    return found[0] != 0 ? std::string(found) : name;
}
