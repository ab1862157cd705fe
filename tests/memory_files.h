// The disk in memory, for the tests, the fuzz target and the benchmarks:
// files by the path the editor names them with, every file written recorded
// with its data, and one path whose save can be refused.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_access.h"

namespace fixture {

class MemoryFiles : public FileAccess {
  public:
    struct Write {
        std::string path;
        std::vector<std::uint8_t> data;
    };

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> reads;  // every path read, found or not
    std::vector<Write> writes;       // every file written, in order
    std::string refuse;  // a save that would write this path is refused, as a check of the
                         // real file layer refuses it: before anything is written
    int saves = 0;       // saves asked for, refused ones too
    // What standard input gives, each read taking from its start; nothing
    // makes a read of it fail.
    std::optional<std::vector<std::uint8_t>> standardInput;
    int standardInputReads = 0;

    std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                        std::size_t capacity) override {
        reads.push_back(path);
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        std::size_t n = std::min(capacity, it->second.size());
        std::copy_n(it->second.begin(), n, into);
        return n;
    }
    std::optional<std::size_t> readStandardInput(std::uint8_t* into,
                                                 std::size_t capacity) override {
        ++standardInputReads;
        if (!standardInput) return std::nullopt;
        std::size_t n = std::min(capacity, standardInput->size());
        std::copy_n(standardInput->begin(), n, into);
        return n;
    }
    bool exists(const std::string& name) override { return files.count(name) != 0; }
    // A name not held as given matches a held one without regard to case
    // (the whole path, the first in order), as the real layer matches.
    std::string locate(const std::string& name, NameRule) override {
        if (files.count(name) != 0) return name;
        auto lower = [](std::string text) {
            for (char& c : text)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            return text;
        };
        for (const auto& [held, data] : files)
            if (lower(held) == lower(name)) return held;
        return name;
    }
    bool missing(const std::string& path) override { return files.count(path) == 0; }
    // The save file, when it no longer reads as it did at the load, comes
    // back as changed on disk; otherwise both files are written, backup first.
    SaveReport saveFiles(const SaveRequest& request) override {
        ++saves;
        SaveReport report;
        auto it = files.find(request.savePath);
        if (it != files.end()) {
            std::size_t n = std::min(request.readCapacity, it->second.size());
            std::vector<std::uint8_t> now(it->second.begin(),
                                          it->second.begin() + static_cast<std::ptrdiff_t>(n));
            if (!std::equal(now.begin(), now.end(), request.expected.begin(),
                            request.expected.end())) {
                report.outcome = SaveOutcome::ChangedOnDisk;
                report.found = std::move(now);
                return report;
            }
        }
        if (!refuse.empty() && (request.backupPath == refuse || request.savePath == refuse)) {
            report.reason = refuse + ": refused";
            return report;
        }
        write(request.backupPath, request.backupData);
        report.backup = FileState::Replaced;
        write(request.savePath, request.saveData);
        report.save = FileState::Replaced;
        report.outcome = SaveOutcome::Saved;
        return report;
    }

    // Replaced whole, unless `refuse` names it.
    ReplaceReport replaceFile(const ReplaceRequest& request) override {
        if (!refuse.empty() && request.path == refuse)
            return {FileState::AsBefore, refuse + ": refused", 0};
        write(request.path, request.data);
        return {FileState::Replaced, "", 0};
    }

    // The paths of the files written, in order.
    std::vector<std::string> writtenPaths() const {
        std::vector<std::string> paths;
        for (const Write& write : writes) paths.push_back(write.path);
        return paths;
    }

  private:
    void write(const std::string& path, std::span<const std::uint8_t> data) {
        writes.push_back({path, {data.begin(), data.end()}});
        files[path] = writes.back().data;
    }
};

}  // namespace fixture
