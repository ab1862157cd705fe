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

SaveReport PageFiles::saveFiles(const SaveRequest& request) {
    SaveReport report;
    // The backup that is there before the save: without one, a refused
    // save leaves none, which the notes after the run say.
    std::uint8_t probe = 0;
    const bool hadBackup = read(request.backupPath, &probe, 0).has_value();
    std::vector<std::uint8_t> now(request.readCapacity);
    if (std::optional<std::size_t> got = read(request.savePath, now.data(), now.size())) {
        now.resize(*got);
        if (!std::equal(now.begin(), now.end(), request.expected.begin(), request.expected.end())) {
            report.outcome = SaveOutcome::ChangedOnDisk;
            report.found = std::move(now);
            return report;
        }
    } else if (failure_.reason != kNoSuchFile) {
        report.reason = request.savePath + ": " + failure_.reason;
        report.backupMissing = !hadBackup;
        return report;
    }
    if (std::optional<std::string> why = write(request.backupPath, request.backupData)) {
        report.reason = *why;
        report.backupMissing = !hadBackup;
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
