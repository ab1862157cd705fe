// The whole editor, in process, on one fuzz input (see fuzz_input.h): the
// command line, the save file in an in-memory file layer, the keys on an
// in-memory console. After the run it checks what must hold whatever the
// file and the keys were; a broken rule stops the program with a report, so
// the fuzzer keeps the input.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "platform/screen_console.h"
#include "savedata/series_list.h"
#include "tests/memory_files.h"
#include "tests/run_to_end.h"
#include "tests/save_builder.h"

namespace {

[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "editor_fuzz: broken rule: %s\n", rule);
    std::abort();
}

void require(bool holds, const char* rule) {
    if (!holds) broken(rule);
}

using fixture::windowRow;

bool textAt(const std::string& row, int column, const char* text) {
    return row.compare(static_cast<std::size_t>(column - 1), std::strlen(text), text) == 0;
}

// While the pilot display waits for a key: its labels stand where they were
// drawn, and exactly one field, the one under the cursor, is light green on
// blue (none on an empty game, whose fields are not drawn).
void checkPilotDisplay(const ScreenBuffer& screen) {
    static const char kHeading[] =
        "     Pilot                        Sorties  Kills  Code1  Code2  Status";
    if (!textAt(windowRow(screen, 1), 1, "Game") || !textAt(windowRow(screen, 12), 1, kHeading))
        return;  // another screen
    static const char* const kLabels[][2] = {
        {"", "Bronze Star"},        {"Series", "Silver Star"},
        {"Mission", "Gold   Star"}, {"Series Count", "Pewter Planet"},
        {"Dateline", "Golden Sun"}, {"Victory", "Promotion"},
    };
    for (int i = 0; i < 6; ++i) {
        std::string row = windowRow(screen, 3 + i);
        require(textAt(row, 1, kLabels[i][0]) && textAt(row, 26, kLabels[i][1]),
                "the pilot display's labels stand in place");
    }
    constexpr std::uint8_t kCursorAttr = 0x1A;  // light green on blue
    int runs = 0;
    for (int row = 1; row <= 22; ++row)
        for (int column = 1; column <= 76; ++column)
            if (screen.cell(column + 2, row + 2).attr == kCursorAttr &&
                (column == 1 || screen.cell(column + 1, row + 2).attr != kCursorAttr))
                ++runs;
    const bool empty = textAt(windowRow(screen, 1), 51, "EMPTY BED");
    require(runs == (empty ? 0 : 1), "one field under the cursor on the pilot display");
}

// The in-memory screen, checked after every operation: the window lies on
// the screen and the cursor inside the window, so no write can land outside
// the 80x25 cells.
class CheckedConsole : public MemoryConsole {
  public:
    using MemoryConsole::MemoryConsole;
    void clearWindow() override { MemoryConsole::clearWindow(), check(); }
    void textColor(int colour) override { MemoryConsole::textColor(colour), check(); }
    void textBackground(int colour) override { MemoryConsole::textBackground(colour), check(); }
    void gotoXY(int column, int row) override { MemoryConsole::gotoXY(column, row), check(); }
    void window(int left, int top, int right, int bottom) override {
        MemoryConsole::window(left, top, right, bottom);
        check();
    }
    void putString(const char* text) override { MemoryConsole::putString(text), check(); }
    void putChar(char c) override { MemoryConsole::putChar(c), check(); }
    void pokeScreen(unsigned offset, std::uint8_t value) override {
        MemoryConsole::pokeScreen(offset, value);
        check();
    }
    int readKey() override {
        // Only a screen that changed since the last key needs a new look.
        if (screen().generation() != checkedGeneration_) {
            checkPilotDisplay(screen());
            checkedGeneration_ = screen().generation();
        }
        return MemoryConsole::readKey();
    }

  private:
    unsigned long checkedGeneration_ = ~0ul;

    void check() const {
        const ScreenBuffer& s = screen();
        require(1 <= s.windowLeft() && s.windowLeft() <= s.windowRight() &&
                    s.windowRight() <= ScreenBuffer::kColumns,
                "window columns on the screen");
        require(1 <= s.windowTop() && s.windowTop() <= s.windowBottom() &&
                    s.windowBottom() <= ScreenBuffer::kRows,
                "window rows on the screen");
        require(s.cursorX() >= 1 && s.cursorX() <= s.windowRight() - s.windowLeft() + 1,
                "cursor column inside the window");
        require(s.cursorY() >= 1 && s.cursorY() <= s.windowBottom() - s.windowTop() + 1,
                "cursor row inside the window");
    }
};

struct Names {
    std::vector<std::string> args;
    std::string savePath, backupPath;
};

Names namesFor(std::uint8_t options) {
    switch (options & fuzzinput::kNameMask) {
        case fuzzinput::kNameWbk:
            return {{"game.wbk"}, "GAME.WBK", "GAME.WBK"};
        case fuzzinput::kNameOther:
            return {{"first", "save1"}, "SAVE1.WLD", "SAVE1.WBK"};
        case fuzzinput::kNameMissing:
            return {{"nothere"}, "NOTHERE.WLD", "NOTHERE.WBK"};
        default:
            return {{}, "SAVEGAME.WLD", "SAVEGAME.WBK"};
    }
}

// Bytes of a slot that some edit may change: the series list and its count
// (normalisation and F6) and the fields of the pilot display's sections.
// Everything else, names, ribbons, dateline, navigation table, reserved
// bytes, must be written back exactly as read.
std::vector<bool> editableMask() {
    std::vector<bool> mask(kSlotSize, false);
    auto mark = [&](NumberField f) {
        mask[f.offset] = true;
        if (f.type == FieldType::Int16) mask[f.offset + 1u] = true;
    };
    for (NumberField f : {Slot::campaign, Slot::series, Slot::mission, Slot::victory,
                          Slot::bronzeStars, Slot::silverStars, Slot::goldStars, Slot::goldenSuns,
                          Slot::pewterPlanets, Slot::promotion})
        mark(f);
    for (int i = 0; i < kAces; ++i) mark(Slot::ace(i));
    for (int r = 0; r < kRosterRows; ++r)
        for (NumberField f :
             {Pilot::rank, Pilot::sorties, Pilot::kills, Pilot::code1, Pilot::code2})
            mark(Pilot::of(r, f));
    for (int r = 0; r < kLostWords; ++r) mark(Slot::lost(r));
    return mask;
}

// A regular end always leaves from the summary, and its fixed text must
// stand where it was drawn: nothing in a game, a name with control bytes
// included, may move, wrap or scroll it.
void checkSummaryInPlace(const ScreenBuffer& screen) {
    auto padded = [](std::string text) { return text + std::string(76 - text.size(), ' '); };
    static const char* const kFixedRows[][2] = {
        {"2", "                           Saved Game Summary"},
        {"4", "Game   Game Name            Campaign         Series     Mission"},
        {"15", "Press <CR>     to view data for selected game"},
        {"16", "Press <ESC>    to exit and save any changes"},
        {"17", "Press <F10>    to quit without saving"},
        {"18", "Press <UP Arr> for the previous summary line"},
        {"19", "Press <DN Arr> for the next summary line"},
        {"20", "Press 0-7      to view data for corresponding game"},
    };
    for (const auto& fixed : kFixedRows)
        require(windowRow(screen, std::atoi(fixed[0])) == padded(fixed[1]),
                "the summary's fixed text stands in place");
    for (int game = 0; game < kSlotCount; ++game)
        require(windowRow(screen, game + 6)
                        .compare(0, 7, std::string(" ") + char('0' + game) + "     ") == 0,
                "each game's summary line starts in its row");
}

bool isSeriesByte(std::size_t offset) {
    return offset == Slot::seriesCount.offset ||
           (offset >= Slot::seriesList && offset < Slot::seriesList + kSeriesListSize);
}

void checkChangedBytes(const RunState& state) {
    static const std::vector<bool> editable = editableMask();
    for (int game = 0; game < kSlotCount; ++game) {
        SlotView before = state.pristineImage.slot(game), after = state.workImage.slot(game);
        for (std::size_t i = 0; i < kSlotSize; ++i) {
            if (before.bytes()[i] == after.bytes()[i]) continue;
            require(
                isSeriesByte(i) || (editable[i] && state.fieldsChanged != 0 && !before.isEmpty()),
                "only an edit changes a byte, only an editable one, never in an empty game");
        }
        int was = before.get(Slot::seriesCount), now = after.get(Slot::seriesCount);
        require(now == was || now == 0 || (now > 0 && now < was),
                "a series count is only lowered or set to 0");
        if (now != was || std::memcmp(before.bytes() + Slot::seriesList,
                                      after.bytes() + Slot::seriesList, kSeriesListSize) != 0)
            require(state.seriesChanged != 0 || state.fieldsChanged != 0,
                    "a changed series list is marked as a change");
    }
}

// The disk on which another program (the game) writes the save file while
// the editor is open: after the load, before the first save.
class WrittenBehind : public fixture::MemoryFiles {
  public:
    std::optional<std::vector<std::uint8_t>> newer;
    // Saves the disk refused: a save that finds the file changed on disk
    // asks first, and never reaches the refusal unless the user says yes.
    int refused = 0;
    SaveReport saveFiles(const SaveRequest& request) override {
        if (newer && files.count(request.savePath) != 0)
            files[request.savePath] = *std::exchange(newer, std::nullopt);
        SaveReport report = MemoryFiles::saveFiles(request);
        if (report.outcome == SaveOutcome::NotSaved) ++refused;
        return report;
    }
};

SlotView slotOf(const std::vector<std::uint8_t>& image, int game) {
    return SlotView(image.data() + kSlotSize * game);
}

bool sameSlot(SlotView a, SlotView b) {
    return std::memcmp(a.bytes(), b.bytes(), kSlotSize) == 0;
}

// The slot as the load's trim leaves it.
std::vector<std::uint8_t> trimmedSlot(SlotView slot) {
    std::vector<std::uint8_t> bytes(slot.bytes(), slot.bytes() + kSlotSize);
    normaliseSeriesList(GameSlot(bytes.data()));
    return bytes;
}

// What a save over a file changed on disk writes: the backup is that file as
// found; a file of 6624 bytes is merged game by game, a game the user did not
// change coming from the disk (trimmed as at load), one the user changed as
// the user left it; any other is replaced whole by the edits.
void checkSaveOverChangedFile(const RunState& state, const std::vector<std::uint8_t>& disk,
                              const std::vector<std::uint8_t>& backup,
                              const std::vector<std::uint8_t>& saved) {
    require(backup == disk, "a save over a changed file backs up that file as found");
    const std::vector<std::uint8_t> work(state.workImage.bytes.begin(),
                                         state.workImage.bytes.end());
    require(saved.size() == kImageSize, "the save file is written with 6624 bytes");
    if (disk.size() != kImageSize) {
        require(saved == work, "a changed file of another length is replaced by the edits");
        return;
    }
    for (int game = 0; game < kSlotCount; ++game) {
        const SlotView read = state.pristineImage.slot(game), edited = state.workImage.slot(game);
        const std::vector<std::uint8_t> fromDisk = trimmedSlot(slotOf(disk, game));
        const bool userChanged =
            !sameSlot(edited, read) && !sameSlot(edited, SlotView(trimmedSlot(read).data()));
        const SlotView written = slotOf(saved, game);
        require(sameSlot(written, userChanged ? edited : SlotView(fromDisk.data())),
                "a merge writes the user's changed games and the disk's others");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzzinput::Decoded input = fuzzinput::decode(data, size);
    const Names names = namesFor(input.options);

    WrittenBehind files;
    if ((input.options & fuzzinput::kNameMask) != fuzzinput::kNameMissing)
        files.files[names.savePath] = input.file;
    const bool changedOnDisk =
        (input.options & fuzzinput::kChangedOnDisk) != 0 && input.changedFile != input.file;
    if (changedOnDisk) files.newer = input.changedFile;
    if ((input.options & fuzzinput::kFailMask) == fuzzinput::kFailBackup)
        files.refuse = names.backupPath;
    if ((input.options & fuzzinput::kFailMask) == fuzzinput::kFailSave)
        files.refuse = names.savePath;
    // The files as the editor finds them at its save (if it saves).
    std::map<std::string, std::vector<std::uint8_t>> before = files.files;
    if (changedOnDisk) before[names.savePath] = input.changedFile;

    CheckedConsole con(input.keys);
    con.setSupportedModes((input.options & fuzzinput::kNoColour) == 0,
                          (input.options & fuzzinput::kNoMono) == 0);
    std::vector<std::string> words{"quelm"};
    if (input.options & fuzzinput::kAssume) words.push_back("/assume");
    words.insert(words.end(), names.args.begin(), names.args.end());

    RunState state;
    const fixture::RunEnd end = fixture::runToEnd(state, con, files, words);
    const int status = end.status;
    require(end.fatal ? status == 1 : status == 0,
            "a regular end has status 0, a fatal end status 1");

    // What was read: the file's first 6624 bytes, zero-filled when shorter.
    SaveImage asRead;
    std::copy_n(input.file.begin(), std::min(input.file.size(), kImageSize), asRead.bytes.begin());
    const bool loaded = state.pristineImage == asRead;
    checkChangedBytes(state);

    const bool changed = state.fieldsChanged != 0 || state.seriesChanged != 0;
    if (!changed)
        require(files.saves == 0 && files.writes.empty(),
                "nothing is written when nothing changed");
    if (!files.writes.empty()) {
        require(loaded, "only a loaded file is saved");
        const std::vector<std::uint8_t> work(state.workImage.bytes.begin(),
                                             state.workImage.bytes.end());
        require(files.writes.size() == 2 && files.writes[0].path == names.backupPath &&
                    files.writes[1].path == names.savePath,
                "the backup is written first, then the save file");
        if (!changedOnDisk) {
            require(files.writes[0].data == input.file,
                    "the backup is the file as read, byte for byte");
            require(files.writes[1].data == work, "the save file gets the edited data");
        } else {
            checkSaveOverChangedFile(state, input.changedFile, files.writes[0].data,
                                     files.writes[1].data);
        }
    }
    if (changedOnDisk && files.saves > 0 && files.writes.empty() && status == 0)
        require(files.files[names.savePath] == input.changedFile,
                "a file changed on disk is left as it is unless the user says yes");
    if (files.refused > 0) {
        require(files.writes.empty(), "a refused save writes neither file");
        require(files.files == before, "a refused save leaves every file as it was");
        require(state.refused.has_value(), "a refused save is kept for the closing line");
        // The edits are kept: the run ends only as the user leaves, by F10,
        // or as the keys run out.
        require(status == 0 ||
                    fixture::windowText(con.screen()).find("FATAL ERROR:  Keyboard input ended") !=
                        std::string::npos,
                "a refused save ends the run only as the keys run out");
        require(fixture::windowText(con.screen()).find("FATAL ERROR:  Unable to save changes") ==
                    std::string::npos,
                "a refused save is no fatal end");
    }
    if (status == 0) {
        const ScreenBuffer& s = con.screen();
        require(s.windowLeft() == 1 && s.windowTop() == 1 && s.windowRight() == 80 &&
                    s.windowBottom() == 25 && s.cursorX() == 1 && s.cursorY() == 25,
                "a regular end leaves the whole screen as window, cursor at row 25");
        checkSummaryInPlace(s);
    }
    return 0;
}
