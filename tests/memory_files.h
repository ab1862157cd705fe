// The disk in memory, for the tests, the fuzz target and the benchmarks:
// files by the path the editor names them with, every replace recorded with
// its data, and one path whose writes can be made to fail.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_access.h"

namespace fixture {

class MemoryFiles : public FileAccess {
  public:
    struct Write {
        std::string path;
        std::vector<std::uint8_t> data;
    };

    std::map<std::string, std::vector<std::uint8_t>> files;
    std::vector<std::string> reads;  // every path read, found or not
    std::vector<Write> writes;       // every replace asked for, refused ones too
    std::string refuse;              // a replace of this path fails and changes nothing

    std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                        std::size_t capacity) override {
        reads.push_back(path);
        auto it = files.find(path);
        if (it == files.end()) return std::nullopt;
        std::size_t n = std::min(capacity, it->second.size());
        std::copy_n(it->second.begin(), n, into);
        return n;
    }
    bool replaceFile(const std::string& path, const std::uint8_t* data, std::size_t size) override {
        writes.push_back({path, {data, data + size}});
        if (path == refuse) return false;
        files[path].assign(data, data + size);
        return true;
    }

    // The paths of the replaces asked for, in order.
    std::vector<std::string> writtenPaths() const {
        std::vector<std::string> paths;
        for (const Write& write : writes) paths.push_back(write.path);
        return paths;
    }
};

}  // namespace fixture
