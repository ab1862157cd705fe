// Writes the seed corpus of the editor fuzz target into a folder: the demo
// save file and damaged variants of it, each with a key script that walks
// the screens. Usage: make_fuzz_seeds FOLDER
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "tests/key_input.h"
#include "tools/demo_save.h"

namespace {

using fuzzinput::encode;

std::vector<std::uint8_t> bytesOf(const SaveImage& image) {
    return {image.bytes.begin(), image.bytes.end()};
}

// A walk over every kind of key of the pilot display: edits in each section,
// paging, help, the last-mission view and its paging, F6.
std::string tour() {
    std::string keys = kEnter + "+*-/=" + kDown + "+" + kDown + "+" + kDown + "*/";
    for (int i = 0; i < 8; ++i) keys += kRight + "+-" + kDown;
    keys += kLeft + kLeft + "*" + kUp + kPgDn + "+" + kPgDn + kPgUp + "3+" + kF1 + kEsc;
    keys += kF2 + kPgDn + kPgDn + kPgUp + kEsc + kF6 + "6" + kF6 + "-" + kEsc;
    return keys;
}

// The demo file with every field the tables or bounds care about out of range.
SaveImage damaged() {
    SaveImage image = demo::demoImage();
    GameSlot a = image.slot(0);
    a.set(Slot::campaign, 4);
    a.set(Slot::series, 99);
    a.set(Slot::mission, 50);
    a.set(Slot::seriesCount, 127);
    a.set(Slot::lastShip, 11);
    a.set(Pilot::of(0, Pilot::rank), 6);
    a.set(Pilot::of(1, Pilot::rank), -1);
    for (int n = 0; n < kNavPoints; ++n) {
        a.set(Nav::of(n, Nav::type), n == 0 ? -2 : 4 + n * 2000);
        a.set(Nav::of(n, Nav::status), 8 + n * 15);
    }
    GameSlot b = image.slot(1);
    b.set(Slot::campaign, -1);
    b.set(Slot::series, -3);
    b.set(Slot::mission, -1);
    b.set(Slot::seriesCount, -1);
    b.set(Slot::lastShip, -1);
    for (int i = 0; i < 18; ++i) const_cast<std::uint8_t*>(b.bytes())[i] = 'N';
    for (int i = 0; i < 28; ++i) const_cast<std::uint8_t*>(b.bytes())[Slot::pilots + i] = 'n';
    GameSlot c = image.slot(3);
    c.set(Slot::campaign, 100);
    c.set(Slot::series, 0);
    c.set(Slot::seriesCount, 9);
    return image;
}

// The demo file with game 1's series list (4 1), which the load trims, so
// that ESC saves with no edit made.
SaveImage trimmedAtLoad() {
    SaveImage image = demo::demoImage();
    GameSlot slot = image.slot(1);
    slot.set(Slot::seriesCount, 2);
    slot.set(Slot::seriesEntry(0), 4);
    slot.set(Slot::seriesEntry(1), 1);
    return image;
}

struct Seed {
    const char* name;
    std::uint8_t options;
    std::vector<std::uint8_t> file;
    std::string keys;
    std::vector<fuzzinput::DiskChange> changes = {};
};

// A change the game makes on disk to a game's victory value.
fuzzinput::DiskChange victoryOf(int game, std::uint8_t value) {
    return {static_cast<std::uint16_t>(kSlotSize * game + Slot::victory.offset), value};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::vector<std::uint8_t> demo = bytesOf(demo::demoImage());
    std::vector<std::uint8_t> longer = demo;
    longer.resize(7000, 0xA5);
    const std::vector<Seed> seeds = {
        {"demo-tour-save", 0, demo, tour() + kEsc},
        {"demo-tour-quit", fuzzinput::kAssume, demo, tour() + kF10 + "xy"},
        {"demo-wbk-save", fuzzinput::kNameWbk, demo, "1" + kRight + kRight + "+" + kEsc + kEsc},
        {"demo-save-refused", fuzzinput::kFailSave, demo, "0+" + kEsc + kEsc},
        {"demo-backup-refused", fuzzinput::kFailBackup | fuzzinput::kNameOther, demo,
         "0+" + kEsc + kEsc},
        {"damaged-tour", 0, bytesOf(damaged()), tour() + "1" + tour() + kEsc},
        {"damaged-summary", 0, bytesOf(damaged()), kDown + kDown + kUp + kEsc},
        {"one-byte", 0, {0x47}, kEnter + "+" + kF2 + kEsc + kEsc + kEsc},
        {"short-6623", 0, std::vector<std::uint8_t>(demo.begin(), demo.end() - 1),
         "7" + kF2 + kPgUp + kEsc + kEsc + kEsc},
        {"longer-7000", 0, longer, "2+" + kEsc + kEsc},
        {"no-display", fuzzinput::kNoColour | fuzzinput::kNoMono, demo, kEsc},
        {"mono-display", fuzzinput::kNoColour, demo, kEsc},
        {"missing-file", fuzzinput::kNameMissing, demo, kEsc},
        {"keys-run-out", 0, demo, kEnter + kDown},
        {"changed-other-game-merge",
         fuzzinput::kChangedOnDisk,
         demo,
         "0+" + kEsc + kEsc + "y",
         {victoryOf(3, 99)}},
        {"changed-merge-refused",
         fuzzinput::kChangedOnDisk,
         demo,
         "0+" + kEsc + kEsc + "n" + kF10 + "y",
         {victoryOf(3, 99), victoryOf(5, 7)}},
        {"changed-same-game-overwrite",
         fuzzinput::kChangedOnDisk,
         demo,
         "0+" + kEsc + kEsc + "y",
         {victoryOf(0, 99), victoryOf(2, 1)}},
        {"changed-only-trimmed",
         fuzzinput::kChangedOnDisk,
         bytesOf(trimmedAtLoad()),
         kEsc + "y",
         {victoryOf(3, 42)}},
        {"changed-length",
         fuzzinput::kChangedOnDisk,
         demo,
         "1+" + kEsc + kEsc + "y",
         {{7000, 0x5A}}},
    };
    for (const Seed& seed : seeds) {
        std::string path = std::string(argv[1]) + "/" + seed.name;
        std::vector<std::uint8_t> data = encode(seed.options, seed.file, seed.keys, seed.changes);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(data.data(), 1, data.size(), out) != data.size() ||
            std::fclose(out) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
