// Save files that a damaged disk or another tool could have written: values
// outside every range the tables assume, text without its NUL, files of the
// wrong length. Each is run through the whole editor (checked builds trap on
// any lookup outside its table) and must show as the editor's choices say
// and come back from a save with every byte it was read with.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>

#include "console/console_io.h"
#include "driver/main_sequence.h"
#include "files/posix_files.h"
#include "key_input.h"
#include "memory_files.h"
#include "platform/screen_console.h"
#include "run_to_end.h"
#include "save_builder.h"
#include "savedata/save_file.h"
#include "screen_check.h"

namespace {

using fixture::MemoryFiles;
using fixture::occupy;
using keys::repeat;

constexpr int kTrimmedGame = 5;

// Three games, and in game 5 a series list that the load trims, so that ESC
// always saves and the round trip can be checked byte by byte.
SaveImage baseImage() {
    SaveImage image = fixture::threeGameImage();
    GameSlot trimmed = image.slot(kTrimmedGame);
    trimmed.set(Slot::seriesCount, 3);
    trimmed.set(Slot::seriesEntry(0), 2);
    trimmed.set(Slot::seriesEntry(1), 1);
    trimmed.set(Slot::seriesEntry(2), 3);
    return image;
}

// What the save file holds after the load's trim of game 5 and nothing else.
SaveImage afterTrim(SaveImage image) {
    GameSlot trimmed = image.slot(kTrimmedGame);
    trimmed.set(Slot::seriesCount, 2);
    trimmed.set(Slot::seriesEntry(0), 1);
    trimmed.set(Slot::seriesEntry(1), 3);
    trimmed.set(Slot::seriesEntry(2), 0);
    return image;
}

struct Outcome {
    int status;
    std::string screen;
    RunState state;
};

Outcome run(MemoryFiles& files, const std::string& keys) {
    MemoryConsole con(keys);
    Outcome out{0, {}, {}};
    out.status = fixture::runToEnd(out.state, con, files, {"quelm"}).status;
    out.screen = con.screen().dumpText();
    return out;
}

std::string summaryLine(int game, const std::string& name, const std::string& campaign,
                        const std::string& series, const std::string& mission) {
    auto pad = [](std::string text, std::size_t width) {
        return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
    };
    auto right = [](std::string text, std::size_t width) {
        return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
    };
    return std::string(" ") + char('0' + game) + "     " + pad(name, 16) + "     " +
           pad(campaign, 15) + "    " + right(series, 2) + "          " + mission;
}

void setBytes(GameSlot slot, std::uint16_t offset, std::size_t count, std::uint8_t value) {
    std::memset(const_cast<std::uint8_t*>(slot.bytes()) + offset, value, count);
}

// Text expected at a window position of a screen.
struct Shown {
    int row, column;
    std::string text;
};

// Where the campaign, series and mission stand after the edit script;
// nothing when the script's edits are all refused.
struct Placed {
    int campaign, series, mission;
};

// On the pilot display, from the campaign field: a step up of the campaign,
// of the series and of the mission.
const std::string kEditScript = "+" + kDown + "+" + kDown + "+";

std::string viewRow1(int game, const std::string& name, const std::string& campaign,
                     const std::string& series, const std::string& mission) {
    auto pad = [](std::string text, std::size_t width) {
        return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
    };
    std::string s = series.size() < 2 ? " " + series : series;
    return std::to_string(game) + ")  " + pad(name, 17) + "   " + pad(campaign, 18) + "  Series " +
           s + "  Mission " + mission;
}

TEST(DamagedFile, OutOfRangeValuesShowAsChosenAndSurviveEditsAndASave) {
    struct Case {
        const char* label;
        int game;
        std::function<void(GameSlot)> damage;
        std::string line;              // the game's summary line
        std::vector<Shown> pilot;      // on its pilot display
        std::vector<Shown> view;       // on its last-mission view
        std::optional<Placed> placed;  // after kEditScript
        std::string moreKeys = {};     // after kEditScript
        std::function<void(GameSlot)> moreEdits = {};
    };
    auto field = [](NumberField f, int value) {
        return [f, value](GameSlot s) { s.set(f, value); };
    };
    auto alpha = [](const std::string& campaign, const std::string& series,
                    const std::string& mission) {
        return summaryLine(0, "Alpha", campaign, series, mission);
    };
    auto gamma = [](const std::string& campaign) {
        return summaryLine(2, "Gamma", campaign, "2", "1");
    };
    const std::string plain = alpha("Vega", "3", "2");
    const Shown vegaPilot{3, 1, "Vega              "};
    const Shown unknownPilot{3, 1, "Unknown           "};
    const std::vector<Shown> alphaView{{1, 1, viewRow1(0, "Alpha", "Vega", "3", "2")},
                                       {2, 1, "Hornet  "}};
    const Placed edited{1, 4, 2};  // what the script makes of the undamaged game 0
    auto navRow = [](const std::string& label, const std::string& status) {
        return label + status + "    0         0         0";
    };
    std::vector<Case> cases = {
        {"campaign 4",
         0,
         field(Slot::campaign, 4),
         alpha("Unknown", "3", "2"),
         {unknownPilot},
         {{1, 1, viewRow1(0, "Alpha", "Unknown", "3", "2")}},
         std::nullopt},
        {"campaign -1",
         0,
         field(Slot::campaign, -1),
         alpha("Unknown", "3", "2"),
         {unknownPilot},
         {{1, 1, viewRow1(0, "Alpha", "Unknown", "3", "2")}},
         Placed{0, 4, 2}},
        {"campaign 4 later",
         2,
         field(Slot::campaign, 4),
         gamma("Unknown"),
         {unknownPilot},
         {{1, 1, viewRow1(2, "Gamma", "Unknown", "2", "1")}},
         std::nullopt},
        {"campaign -1 later",
         2,
         field(Slot::campaign, -1),
         gamma("Unknown"),
         {unknownPilot},
         {{1, 1, viewRow1(2, "Gamma", "Unknown", "2", "1")}},
         Placed{0, 3, 1}},
        {"campaign 100 later",
         2,
         field(Slot::campaign, 100),
         gamma("Unknown"),
         {unknownPilot},
         {{1, 1, viewRow1(2, "Gamma", "Unknown", "2", "1")}},
         std::nullopt},
        {"campaign 32767",
         2,
         field(Slot::campaign, 32767),
         gamma("Unknown"),
         {unknownPilot},
         {{1, 1, viewRow1(2, "Gamma", "Unknown", "2", "1")}},
         std::nullopt},
        // A series below 1 or beyond the campaign's restarts the campaign.
        {"series 0",
         0,
         field(Slot::series, 0),
         alpha("Vega", "0", "2"),
         {{4, 15, "    0"}},
         {{1, 1, viewRow1(0, "Alpha", "Vega", "0", "2")}},
         Placed{1, 2, 1}},
        {"series -3",
         0,
         field(Slot::series, -3),
         alpha("Vega", "-3", "2"),
         {{4, 15, "   -3"}},
         {{1, 1, viewRow1(0, "Alpha", "Vega", "-3", "2")}},
         Placed{1, 2, 1}},
        {"series 99",
         0,
         field(Slot::series, 99),
         alpha("Vega", "99", "2"),
         {{4, 15, "   99"}},
         {{1, 1, viewRow1(0, "Alpha", "Vega", "99", "2")}},
         Placed{1, 2, 1}},
        // A mission below 0 stays through the campaign and series steps; the
        // mission step is the exact sum within the series' missions.
        {"mission -1",
         0,
         field(Slot::mission, -1),
         alpha("Vega", "3", "0"),
         {{5, 15, "    0"}},
         {{1, 1, viewRow1(0, "Alpha", "Vega", "3", "0")}},
         Placed{1, 4, 0}},
        {"mission 50",
         0,
         field(Slot::mission, 50),
         alpha("Vega", "3", "51"),
         {{5, 15, "   51"}},
         {{1, 1, viewRow1(0, "Alpha", "Vega", "3", "51")}},
         Placed{1, 4, 1}},
        {"mission -128",
         0,
         field(Slot::mission, -128),
         alpha("Vega", "3", "-127"),
         {{5, 15, " -127"}},
         {{1, 1, viewRow1(0, "Alpha", "Vega", "3", "-127")}},
         Placed{1, 4, -128}},
        // Rank steps stay within 0-4: from 6 every step is refused.
        {"rank 6",
         0,
         field(Pilot::of(0, Pilot::rank), 6),
         plain,
         {{13, 1, "????"}},
         alphaView,
         edited,
         kRight + kRight + kRight + "+-/*"},
        {"rank -1",
         0,
         field(Pilot::of(8, Pilot::rank), -1),
         plain,
         {{21, 1, "????"}},
         alphaView,
         edited,
         kRight + kRight + kRight + repeat(kDown, 8) + "+",
         field(Pilot::of(8, Pilot::rank), 0)},
        {"lastShip 11",
         0,
         field(Slot::lastShip, 11),
         plain,
         {vegaPilot},
         {{2, 1, "Unknown "}},
         edited},
        {"lastShip -1",
         0,
         field(Slot::lastShip, -1),
         plain,
         {vegaPilot},
         {{2, 1, "Unknown "}},
         edited},
        // Not walked past the list's 8 entries; the load leaves such a list
        // alone, and an edit that clears it clears all 8 entries.
        {"seriesCount 9",
         0,
         field(Slot::seriesCount, 9),
         plain,
         {{6, 15, "    9"}},
         alphaView,
         edited},
        {"seriesCount 127",
         0,
         field(Slot::seriesCount, 127),
         plain,
         {{6, 15, "  127"}},
         alphaView,
         edited},
        {"seriesCount -1",
         0,
         field(Slot::seriesCount, -1),
         plain,
         {{6, 15, "   -1"}},
         alphaView,
         edited},
        // Shown up to the end of the field and no further.
        {"game name without NUL",
         0,
         [](GameSlot s) { setBytes(s, Slot::gameName.offset, Slot::gameName.size, 'N'); },
         summaryLine(0, std::string(18, 'N'), "Vega", "3", "2"),
         {{1, 26, std::string(16, 'N') + "          "}},
         {{1, 1, viewRow1(0, std::string(17, 'N'), "Vega", "3", "2")}},
         edited},
        // Bytes the console would act on are shown as blanks, in place.
        {"game name with control bytes",
         0,
         [](GameSlot s) { fixture::setText(s, Slot::gameName, "Mo\a\b\n\r\n\n\nrning\n"); },
         summaryLine(0, "Mo       rning ", "Vega", "3", "2"),
         {{1, 26, "Mo       rning  "}},
         {{1, 1, viewRow1(0, "Mo       rning ", "Vega", "3", "2")}},
         edited},
        {"pilot names without NUL",
         0,
         [](GameSlot s) {
             for (int row = 0; row < kRosterRows; ++row)
                 setBytes(s, Pilot::of(row, Pilot::namePart1).offset, 28, 'p');
         },
         plain,
         {{13, 6, std::string(14, 'p') + " " + std::string(14, 'p') + "  "},
          {21, 6, std::string(14, 'p') + " " + std::string(14, 'p') + "  "}},
         alphaView,
         edited},
        {"navigation types 5 up and -2",
         0,
         [](GameSlot s) {
             const int types[kNavPoints] = {5,  6,    7,     8,     100,   1000, 4096, -2,
                                            -3, -100, 30000, 32766, 32767, 9,    -2,   5};
             for (int n = 0; n < kNavPoints; ++n) s.set(Nav::of(n, Nav::type), types[n]);
         },
         plain,
         {vegaPilot},
         {{6, 1, navRow("Code  5            ", "Missed     ")},
          {13, 1, navRow("Code -2            ", "Missed     ")},
          {18, 1, navRow("Code 32767            ", "Missed     ")},
          {21, 1, navRow("Code  5            ", "Missed     ")}},
         edited},
        {"statuses 8 to 255",
         0,
         [](GameSlot s) {
             const int statuses[kNavPoints] = {8,  9,   10,  15,  16,  31,  32,  63,
                                               64, 100, 127, 128, 200, 254, 255, 8};
             for (int n = 0; n < kNavPoints; ++n) {
                 s.set(Nav::of(n, Nav::type), n % 5);
                 s.set(Nav::of(n, Nav::status), statuses[n]);
             }
         },
         plain,
         {vegaPilot},
         {{6, 1, navRow("NAV          1     ", "")},
          {7, 1, navRow("VIVOV'I ZIDA       ", "")},
          {20, 1, navRow("ENEMY              ", "")},
          {21, 1, navRow("NAV          4     ", "")}},
         edited},
    };
    for (const Case& c : cases) {
        SaveImage image = baseImage();
        c.damage(image.slot(c.game));

        // The summary, and ESC: the file back byte for byte.
        MemoryFiles files;
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
        Outcome out = run(files, kEsc);
        EXPECT_EQ(out.status, 0) << c.label;
        EXPECT_EQ(fixture::lines(out.screen).at(3).find("Saved Game Summary"), 31u)
            << c.label << ": nothing moved the summary\n"
            << out.screen;
        EXPECT_NE(out.screen.find("│ " + c.line + " "), std::string::npos)
            << c.label << ": expected\n"
            << c.line << "\n"
            << out.screen;
        EXPECT_EQ(files.writtenPaths(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << c.label;
        EXPECT_EQ(files.files["SAVEGAME.WBK"], fixture::bytesOf(image)) << c.label;
        EXPECT_EQ(files.files["SAVEGAME.WLD"], fixture::bytesOf(afterTrim(image))) << c.label;

        // The pilot display, the last-mission view, edits and ESC twice.
        const std::string keys =
            std::to_string(c.game) + kF2 + kEsc + kEditScript + c.moreKeys + kEsc + kEsc;
        std::vector<std::vector<std::string>> seen;
        fixture::WatchedConsole con(keys);
        con.watcher = [&](const fixture::WatchedConsole& at, std::size_t keyIndex) {
            // Key 1 is read on the pilot display, key 3 on the view.
            if (keyIndex != 1 && keyIndex != 3) return;
            std::vector<std::string> rows;
            for (int row = 1; row <= 22; ++row) rows.push_back(fixture::windowRow(at, row));
            seen.push_back(rows);
        };
        MemoryFiles edits;
        edits.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
        RunState state;
        int status = fixture::runToEnd(state, con, edits, {"quelm"}).status;
        EXPECT_EQ(status, 0) << c.label;
        ASSERT_EQ(seen.size(), 2u) << c.label;
        for (const auto& [shown, rows, screen] :
             {std::tuple{&c.pilot, &seen[0], "pilot display"},
              std::tuple{&c.view, &seen[1], "last-mission view"}})
            for (const Shown& s : *shown)
                EXPECT_EQ(rows->at(static_cast<std::size_t>(s.row - 1))
                              .substr(static_cast<std::size_t>(s.column - 1), s.text.size()),
                          s.text)
                    << c.label << ", " << screen << " row " << s.row;

        SaveImage expected = image;
        GameSlot slot = expected.slot(c.game);
        if (c.placed) {
            slot.set(Slot::campaign, c.placed->campaign);
            slot.set(Slot::series, c.placed->series);
            slot.set(Slot::mission, c.placed->mission);
            slot.set(Slot::victory, 0);
            slot.set(Slot::seriesCount, 0);
        }
        if (c.moreEdits) c.moreEdits(slot);
        EXPECT_EQ(edits.files["SAVEGAME.WBK"], fixture::bytesOf(image)) << c.label;
        EXPECT_EQ(edits.files["SAVEGAME.WLD"], fixture::bytesOf(afterTrim(expected)))
            << c.label << ": only the edited fields changed";
    }
}

TEST(DamagedFile, CampaignOneHundredInTheFirstGameIsRefusedAsEmpty) {
    // The emptiness test is on the value 100, as it always was; in a later
    // game the same value is only a campaign the tables do not know.
    SaveImage image = baseImage();
    image.slot(0).set(Slot::campaign, 100);
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
    Outcome out = run(files, kEsc);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.screen, "FATAL ERROR:  Game save file is empty\n");
    EXPECT_TRUE(files.writes.empty());
}

TEST(DamagedFile, FilesOfTheWrongLength) {
    struct Case {
        const char* label;
        std::size_t length;
        std::string first, last;  // the summary lines of games 0 and 7 at the end
    };
    const std::string zeroGame7 = summaryLine(7, "", "Vega", "0", "1");
    const std::string emptyGame7 = " 7     g                    Empty Game";
    const Case cases[] = {
        {"0 bytes", 0, summaryLine(0, "", "Secret Missions", "1", "1"), zeroGame7},
        {"1 byte", 1, summaryLine(0, "A", "Secret Missions", "1", "1"), zeroGame7},
        {"6623 bytes", 6623, summaryLine(0, "Alpha", "Vega", "3", "2"), emptyGame7},
        {"6625 bytes", 6625, summaryLine(0, "Alpha", "Vega", "3", "2"), emptyGame7},
        {"1 MiB, the longest saved", 1u << 20, summaryLine(0, "Alpha", "Vega", "3", "2"),
         emptyGame7},
        {"10 MB, too long to save", 10u << 20, summaryLine(0, "Alpha", "Vega", "3", "2"),
         emptyGame7},
    };
    const SaveImage base = baseImage();
    for (const Case& c : cases) {
        // The file's own bytes: the base image, then a tail the editor never reads.
        std::vector<std::uint8_t> file = fixture::bytesOf(base);
        file.resize(c.length, 0xEE);
        SaveImage asRead;
        std::copy_n(file.begin(), std::min(file.size(), kImageSize), asRead.bytes.begin());
        // A file cut before game 5's series list holds nothing that the load
        // trims; there a step of game 0's campaign makes the change to save.
        const bool trims = c.length >= kSlotSize * kTrimmedGame + Slot::seriesList + 3;

        fixture::TempDir dir;
        fixture::writeFile(dir / "savegame.wld", file);
        fixture::InFolder inside(dir.path());
        PosixFileAccess disk;
        MemoryConsole con(trims ? kEsc : "0+" + kEsc + kEsc);
        RunState state;
        int status = fixture::runToEnd(state, con, disk, {"quelm"}).status;
        // Longer than the backup keeps: refused at ESC, nothing written.
        const bool saved = c.length <= kLongestSaveFile;
        EXPECT_EQ(status, saved ? 0 : 1) << c.label;
        EXPECT_EQ(state.pristineImage, asRead)
            << c.label << ": zero-filled, or the first 6624 bytes";
        const std::string screen = con.screen().dumpText();
        // (The report of a refused save follows game 0's line.)
        if (saved) {
            EXPECT_NE(screen.find("│ " + c.first + " "), std::string::npos) << c.label << "\n"
                                                                            << screen;
        }
        EXPECT_NE(screen.find("│ " + c.last + " "), std::string::npos) << c.label << "\n" << screen;

        SaveImage expected = asRead;
        if (trims) {
            expected = afterTrim(asRead);
        } else {
            // Campaign 1, and the series below 1 restarts it.
            GameSlot slot = expected.slot(0);
            slot.set(Slot::campaign, 1);
            slot.set(Slot::series, 1);
            slot.set(Slot::mission, 0);
        }
        if (!saved) {
            EXPECT_NE(fixture::windowText(con.screen()).find("Unable to save changes"),
                      std::string::npos)
                << c.label;
            EXPECT_NE(fixture::windowText(con.screen()).find("FATAL ERROR:  Keyboard input ended"),
                      std::string::npos)
                << c.label;
            EXPECT_EQ(state.afterRunNotes.at(0),
                      "quelm: the save failed: savegame.wld: longer than 1 MiB (1048576 bytes), "
                      "more than the backup keeps")
                << c.label;
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"savegame.wld"}) << c.label;
            EXPECT_EQ(fixture::readFile(dir / "savegame.wld"), file) << c.label;
            continue;
        }
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), file)
            << c.label << ": the file as read, byte for byte";
        EXPECT_EQ(fixture::readFile(dir / "savegame.wld"), fixture::bytesOf(expected))
            << c.label << ": the full 6624 bytes, nothing beyond";
        if (c.length != kImageSize) {
            EXPECT_EQ(state.afterRunNotes.back(),
                      "quelm: savegame.wld was " + std::to_string(c.length) +
                          " bytes long, not 6624: it is saved with 6624 bytes, and SAVEGAME.WBK "
                          "keeps the original byte for byte")
                << c.label;
        }
    }
}

}  // namespace
