// How one fuzz input is read: an options byte, the save file's length as two
// bytes (low byte first), the save file, and the key stream.
//
//   byte 0       options (below)
//   bytes 1-2    L, the save file's length, 0 to 65535
//   next L       the save file (cut short when the input ends first)
//   with kChangedOnDisk only:
//   next byte    N, the number of bytes another program changes in the save
//                file right after the editor read it
//   next 3 N     each change: the offset (two bytes, low first) and the new
//                byte; an offset at or past the end lengthens the file
//                (zero-filled) to hold it
//   the rest     key codes, one byte each, as headless input delivers them
//
// A missing options or length byte counts as 0, so every input, the empty
// one included, is a run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzzinput {

// Options byte.
inline constexpr std::uint8_t kAssume = 0x01;         // the /ASSUME switch
inline constexpr std::uint8_t kNameMask = 0x06;       // which save file the command line names:
inline constexpr std::uint8_t kNameDefault = 0x00;    //   none: SAVEGAME.WLD
inline constexpr std::uint8_t kNameWbk = 0x02;        //   "game.wbk": backup path = save path
inline constexpr std::uint8_t kNameOther = 0x04;      //   "save1" after "first": SAVE1.WLD
inline constexpr std::uint8_t kNameMissing = 0x06;    //   "nothere": no such file
inline constexpr std::uint8_t kNoColour = 0x08;       // the display refuses mode 3
inline constexpr std::uint8_t kNoMono = 0x10;         // the display refuses mode 7
inline constexpr std::uint8_t kFailMask = 0x60;       // a write the file layer refuses:
inline constexpr std::uint8_t kFailBackup = 0x20;     //   the backup
inline constexpr std::uint8_t kFailSave = 0x40;       //   the save file
inline constexpr std::uint8_t kChangedOnDisk = 0x80;  // the save file is written behind the editor

struct Decoded {
    std::uint8_t options = 0;
    std::vector<std::uint8_t> file;
    std::vector<std::uint8_t> changedFile;  // kChangedOnDisk: the file as the other program left it
    std::string keys;
};

struct DiskChange {
    std::uint16_t offset;
    std::uint8_t value;
};

inline Decoded decode(const std::uint8_t* data, std::size_t size) {
    Decoded out;
    std::size_t at = 0;
    auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    out.options = next();
    std::size_t length = next();
    length |= static_cast<std::size_t>(next()) << 8;
    std::size_t fileBytes = std::min(length, size - at);  // at never passes size
    out.file.assign(data + at, data + at + fileBytes);
    at += fileBytes;
    if (out.options & kChangedOnDisk) {
        out.changedFile = out.file;
        for (std::size_t changes = next(); changes > 0 && at < size; --changes) {
            std::size_t offset = next();
            offset |= static_cast<std::size_t>(next()) << 8;
            const std::uint8_t value = next();
            if (offset >= out.changedFile.size()) out.changedFile.resize(offset + 1, 0);
            out.changedFile[offset] = value;
        }
    }
    out.keys.assign(reinterpret_cast<const char*>(data) + at, size - at);
    return out;
}

inline std::vector<std::uint8_t> encode(std::uint8_t options, const std::vector<std::uint8_t>& file,
                                        const std::string& keys,
                                        const std::vector<DiskChange>& changes = {}) {
    std::vector<std::uint8_t> out;
    out.reserve(3 + file.size() + 1 + 3 * changes.size() + keys.size());
    out.push_back(options);
    out.push_back(static_cast<std::uint8_t>(file.size() & 0xFF));
    out.push_back(static_cast<std::uint8_t>((file.size() >> 8) & 0xFF));
    out.insert(out.end(), file.begin(), file.end());
    if (options & kChangedOnDisk) {
        out.push_back(static_cast<std::uint8_t>(changes.size()));
        for (const DiskChange& change : changes) {
            out.push_back(static_cast<std::uint8_t>(change.offset & 0xFF));
            out.push_back(static_cast<std::uint8_t>(change.offset >> 8));
            out.push_back(change.value);
        }
    }
    out.insert(out.end(), keys.begin(), keys.end());
    return out;
}

}  // namespace fuzzinput
