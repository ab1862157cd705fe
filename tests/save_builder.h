// Shared fixtures: save images built field by field, and temporary folders.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen_buffer.h"
#include "savedata/save_image.h"
#include "tools/slot_builder.h"

namespace fixture {

using builder::setText;

// An image whose eight slots are all empty ('g' first), the rest zero.
inline SaveImage emptyImage() {
    SaveImage image;
    for (int game = 0; game < kSlotCount; ++game) image.bytes[kSlotSize * game] = kEmptyMark;
    return image;
}

// Makes slot `game` an occupied game with a name and a place in a campaign;
// the navigation table is ended at its first entry.
inline GameSlot occupy(SaveImage& image, int game, std::string_view name, int campaign = 0,
                       int series = 1, int mission = 0) {
    GameSlot slot = image.slot(game);
    setText(slot, Slot::gameName, name);
    slot.set(Slot::campaign, campaign);
    slot.set(Slot::series, series);
    slot.set(Slot::mission, mission);
    slot.set(Nav::of(0, Nav::type), Nav::kEndMark);
    return slot;
}

// Game 4, "Long haul", whose series list (4 1) the load trims to (1): ESC
// then writes both files and F10 asks, with no edit made.
inline void addGameTrimmedOnLoad(SaveImage& image) {
    GameSlot slot = occupy(image, 4, "Long haul", 3, 7, 2);
    slot.set(Slot::seriesCount, 2);
    slot.set(Slot::seriesEntry(0), 4);
    slot.set(Slot::seriesEntry(1), 1);
}

// Game 0, "Vega run" (campaign 0, series 3, mission 1), the only game:
// nothing for the load's trim to change.
inline SaveImage oneGameImage() {
    SaveImage image = emptyImage();
    occupy(image, 0, "Vega run", 0, 3, 1);
    return image;
}

// That game and game 4, whose series list the load trims.
inline SaveImage trimmedOnLoadImage() {
    SaveImage image = oneGameImage();
    addGameTrimmedOnLoad(image);
    return image;
}

// Three games: 0 "Alpha" (campaign 0, series 3, mission 1) with one
// navigation entry, 2 "Gamma" (the Crusade campaign, series 2) and 5
// "Trimmed" (campaign 1, series 4).
inline SaveImage threeGameImage() {
    SaveImage image = emptyImage();
    GameSlot alpha = occupy(image, 0, "Alpha", 0, 3, 1);
    alpha.set(Nav::of(0, Nav::type), 0);
    alpha.set(Nav::of(1, Nav::type), Nav::kEndMark);
    occupy(image, 2, "Gamma", 2, 2, 0);
    occupy(image, 5, "Trimmed", 1, 4, 0);
    return image;
}

// The image as saved after that trim.
inline SaveImage afterLoadTrim(SaveImage image) {
    GameSlot slot = image.slot(4);
    slot.set(Slot::seriesCount, 1);
    slot.set(Slot::seriesEntry(0), 1);
    slot.set(Slot::seriesEntry(1), 0);
    return image;
}

// Bytes that look like nothing in particular, so a lost or moved byte shows.
inline SaveImage patternImage(unsigned seed = 1) {
    SaveImage image;
    for (std::size_t i = 0; i < image.bytes.size(); ++i)
        image.bytes[i] = static_cast<std::uint8_t>((i * 131 + seed * 17 + (i >> 7)) & 0xFF);
    return image;
}

inline std::vector<std::uint8_t> bytesOf(const SaveImage& image) {
    return {image.bytes.begin(), image.bytes.end()};
}

inline void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

inline void writeImage(const std::filesystem::path& path, const SaveImage& image) {
    writeFile(path, bytesOf(image));
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
  public:
    TempDir() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "quelm-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = ::mkdtemp(name.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    // Names of the entries in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    std::filesystem::path path_;
};

// Paths on the command line are relative (an absolute one is a switch), so an
// in-process run on real files happens with its folder as working directory.
class InFolder {
  public:
    explicit InFolder(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

  private:
    std::filesystem::path previous_;
};

// The inner window's characters (screen columns 3-78, rows 3-24) row after
// row, so that a report wrapped at the window's edge reads as one text.
inline std::string windowText(const ScreenBuffer& screen) {
    std::string text;
    for (int row = 3; row <= 24; ++row)
        for (int column = 3; column <= 78; ++column)
            text += static_cast<char>(screen.cell(column, row).ch);
    return text;
}

// Window row `row` (1-22; screen row row + 2, columns 3-78) as code page
// 437 bytes.
inline std::string windowRow(const ScreenBuffer& screen, int row) {
    std::string text;
    for (int column = 3; column <= 78; ++column)
        text += static_cast<char>(screen.cell(column, row + 2).ch);
    return text;
}

// The lines of a text, without their line breaks.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

}  // namespace fixture
