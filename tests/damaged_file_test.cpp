// Save files that a damaged disk or another tool could have written: values
// outside every range the tables assume, text without its NUL, files of the
// wrong length. Each is run through the whole editor (checked builds trap on
// any lookup outside its table) and must show as the editor's choices say
// and come back from a save with every byte it was read with.
#include <gtest/gtest.h>

#include <functional>

#include "console/console_io.h"
#include "driver/main_sequence.h"
#include "platform/screen_console.h"
#include "save_builder.h"

namespace {

using fixture::FakeFiles;
using fixture::occupy;

constexpr int kTrimmedGame = 5;

// Three games, and in game 5 a series list that the load trims, so that ESC
// always saves and the round trip can be checked byte by byte.
SaveImage baseImage() {
    SaveImage image = fixture::emptyImage();
    GameSlot alpha = occupy(image, 0, "Alpha", 0, 3, 1);
    alpha.set(Nav::of(0, Nav::type), 0);
    alpha.set(Nav::of(1, Nav::type), Nav::kEndMark);
    occupy(image, 2, "Gamma", 2, 2, 0);
    GameSlot trimmed = occupy(image, kTrimmedGame, "Trimmed", 1, 4, 0);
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

Outcome run(FakeFiles& files, const std::string& keys) {
    MemoryConsole con(keys);
    Outcome out{0, {}, {}};
    try {
        out.status = runMainSequence(out.state, con, files, {"quelm"});
    } catch (const FatalExit& fatal) {
        out.status = fatal.status;
    }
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
    return " " + std::to_string(game) + "     " + pad(name, 16) + "     " + pad(campaign, 15) +
           "    " + right(series, 2) + "          " + mission;
}

void setBytes(GameSlot slot, std::uint16_t offset, std::size_t count, std::uint8_t value) {
    std::memset(const_cast<std::uint8_t*>(slot.bytes()) + offset, value, count);
}

TEST(DamagedFile, OutOfRangeValuesShowAsChosenAndSurviveASave) {
    struct Case {
        const char* label;
        int game;
        std::function<void(GameSlot)> damage;
        std::string line;  // the game's summary line
    };
    auto field = [](FieldSpec f, int value) { return [f, value](GameSlot s) { s.set(f, value); }; };
    auto alpha = [](const std::string& campaign, const std::string& series,
                    const std::string& mission) {
        return summaryLine(0, "Alpha", campaign, series, mission);
    };
    auto gamma = [](const std::string& campaign) {
        return summaryLine(2, "Gamma", campaign, "2", "1");
    };
    std::vector<Case> cases = {
        {"campaign 4", 0, field(Slot::campaign, 4), alpha("Unknown", "3", "2")},
        {"campaign -1", 0, field(Slot::campaign, -1), alpha("Unknown", "3", "2")},
        {"campaign 4 later", 2, field(Slot::campaign, 4), gamma("Unknown")},
        {"campaign -1 later", 2, field(Slot::campaign, -1), gamma("Unknown")},
        {"campaign 100 later", 2, field(Slot::campaign, 100), gamma("Unknown")},
        {"campaign 32767", 2, field(Slot::campaign, 32767), gamma("Unknown")},
        {"series 0", 0, field(Slot::series, 0), alpha("Vega", "0", "2")},
        {"series -3", 0, field(Slot::series, -3), alpha("Vega", "-3", "2")},
        {"series 99", 0, field(Slot::series, 99), alpha("Vega", "99", "2")},
        {"mission -1", 0, field(Slot::mission, -1), alpha("Vega", "3", "0")},
        {"mission 50", 0, field(Slot::mission, 50), alpha("Vega", "3", "51")},
        {"mission -128", 0, field(Slot::mission, -128), alpha("Vega", "3", "-127")},
        {"rank 6", 0, field(Pilot::of(0, Pilot::rank), 6), alpha("Vega", "3", "2")},
        {"rank -1", 0, field(Pilot::of(8, Pilot::rank), -1), alpha("Vega", "3", "2")},
        {"lastShip 11", 0, field(Slot::lastShip, 11), alpha("Vega", "3", "2")},
        {"lastShip -1", 0, field(Slot::lastShip, -1), alpha("Vega", "3", "2")},
        // The count is not walked past the list's 8 entries, and the load
        // leaves a list it cannot walk alone.
        {"seriesCount 9", 0, field(Slot::seriesCount, 9), alpha("Vega", "3", "2")},
        {"seriesCount 127", 0, field(Slot::seriesCount, 127), alpha("Vega", "3", "2")},
        {"seriesCount -1", 0, field(Slot::seriesCount, -1), alpha("Vega", "3", "2")},
        // Shown up to the end of the field and no further.
        {"game name without NUL", 0,
         [](GameSlot s) { setBytes(s, Slot::gameName.offset, Slot::gameName.size, 'N'); },
         summaryLine(0, std::string(18, 'N'), "Vega", "3", "2")},
        // Bytes the console would act on are shown as blanks, in place.
        {"game name with control bytes", 0,
         [](GameSlot s) { fixture::setText(s, Slot::gameName, "Mo\a\b\n\r\n\n\nrning\n"); },
         summaryLine(0, "Mo       rning ", "Vega", "3", "2")},
        {"pilot names without NUL", 0,
         [](GameSlot s) {
             for (int row = 0; row < kRosterRows; ++row)
                 setBytes(s, Pilot::of(row, Pilot::namePart1).offset, 28, 'p');
         },
         alpha("Vega", "3", "2")},
        {"navigation types 5 up and -2", 0,
         [](GameSlot s) {
             const int types[kNavPoints] = {5,  6,    7,     8,     100,   1000, 4096, -2,
                                            -3, -100, 30000, 32766, 32767, 9,    -2,   5};
             for (int n = 0; n < kNavPoints; ++n) s.set(Nav::of(n, Nav::type), types[n]);
         },
         alpha("Vega", "3", "2")},
        {"statuses 8 to 255", 0,
         [](GameSlot s) {
             const int statuses[kNavPoints] = {8,  9,   10,  15,  16,  31,  32,  63,
                                               64, 100, 127, 128, 200, 254, 255, 8};
             for (int n = 0; n < kNavPoints; ++n) {
                 s.set(Nav::of(n, Nav::type), n % 5);
                 s.set(Nav::of(n, Nav::status), statuses[n]);
             }
         },
         alpha("Vega", "3", "2")},
    };
    for (const Case& c : cases) {
        SaveImage image = baseImage();
        c.damage(image.slot(c.game));
        FakeFiles files;
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
        Outcome out = run(files, "\x1b");
        EXPECT_EQ(out.status, 0) << c.label;
        EXPECT_EQ(fixture::lines(out.screen).at(3).find("Saved Game Summary"), 31u)
            << c.label << ": nothing moved the summary\n"
            << out.screen;
        EXPECT_NE(out.screen.find("│ " + c.line + " "), std::string::npos)
            << c.label << ": expected\n"
            << c.line << "\n"
            << out.screen;
        EXPECT_EQ(files.writes, (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << c.label;
        EXPECT_EQ(files.files["SAVEGAME.WBK"], fixture::bytesOf(image)) << c.label;
        EXPECT_EQ(files.files["SAVEGAME.WLD"], fixture::bytesOf(afterTrim(image))) << c.label;
    }
}

TEST(DamagedFile, CampaignOneHundredInTheFirstGameIsRefusedAsEmpty) {
    // The emptiness test is on the value 100, as it always was; in a later
    // game the same value is only a campaign the tables do not know.
    SaveImage image = baseImage();
    image.slot(0).set(Slot::campaign, 100);
    FakeFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
    Outcome out = run(files, "\x1b");
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.screen, "FATAL ERROR:  Game save file is empty\n");
    EXPECT_TRUE(files.writes.empty());
}

TEST(DamagedFile, FilesOfTheWrongLength) {
    struct Case {
        const char* label;
        std::size_t length;
    };
    const Case cases[] = {
        {"0 bytes", 0},       {"1 byte", 1},        {"6623 bytes", 6623},
        {"6625 bytes", 6625}, {"10 MB", 10u << 20},
    };
    const SaveImage base = baseImage();
    for (const Case& c : cases) {
        // The file's own bytes: the base image, then a tail the editor never reads.
        std::vector<std::uint8_t> file = fixture::bytesOf(base);
        file.resize(c.length, 0xEE);
        SaveImage asRead;
        std::copy_n(file.begin(), std::min(file.size(), kImageSize), asRead.bytes.begin());

        fixture::TempDir dir;
        fixture::writeFile(dir / "savegame.wld", file);
        fixture::InFolder inside(dir.path());
        PosixFileAccess disk;
        MemoryConsole con("\x1b");
        RunState state;
        int status = 0;
        try {
            status = runMainSequence(state, con, disk, {"quelm"});
        } catch (const FatalExit& fatal) {
            status = fatal.status;
        }
        EXPECT_EQ(status, 0) << c.label;
        EXPECT_EQ(state.pristineImage, asRead)
            << c.label << ": zero-filled, or the first 6624 bytes";
        // A file cut before game 5's series list holds nothing that the load trims.
        const bool trims = c.length >= kSlotSize * kTrimmedGame + Slot::seriesList + 3;
        if (!trims) {
            EXPECT_EQ(dir.entries(), std::vector<std::string>{"savegame.wld"}) << c.label;
            EXPECT_EQ(fixture::readFile(dir / "savegame.wld"), file) << c.label;
            continue;
        }
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(asRead)) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "savegame.wld"), fixture::bytesOf(afterTrim(asRead)))
            << c.label << ": the full 6624 bytes, nothing beyond";
    }
}

}  // namespace
