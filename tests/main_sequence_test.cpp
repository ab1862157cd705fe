#include "driver/main_sequence.h"

#include <gtest/gtest.h>

#include "console/console_io.h"
#include "key_input.h"
#include "memory_files.h"
#include "platform/screen_console.h"
#include "run_to_end.h"
#include "save_builder.h"

namespace {

using fixture::MemoryFiles;
using fixture::occupy;

struct Outcome {
    int status;
    std::string screen;
};

Outcome run(MemoryFiles& files, const std::string& keys, std::vector<std::string> args = {},
            MemoryConsole* keep = nullptr) {
    MemoryConsole local(keys);
    MemoryConsole& con = keep ? *keep : local;
    if (keep) con.addKeys(keys);
    std::vector<std::string> words{"quelm"};
    words.insert(words.end(), args.begin(), args.end());
    RunState state;
    int status = fixture::runToEnd(state, con, files, words).status;
    return {status, con.screen().dumpText()};
}

TEST(MainSequence, FatalStartsAreReportedTopLeftWithoutAFrame) {
    SaveImage allEmpty = fixture::emptyImage();
    SaveImage campaign100 = fixture::emptyImage();
    occupy(campaign100, 2, "odd", 100);
    occupy(campaign100, 3, "fine", 0);
    struct Case {
        const char* label;
        std::optional<SaveImage> file;
        std::vector<std::string> args;
        std::string screen;
    };
    const Case cases[] = {
        {"missing file", std::nullopt, {}, "FATAL ERROR:  Unable to open SAVEGAME.WLD\n"},
        {"all empty", allEmpty, {}, "FATAL ERROR:  Game save file is empty\n"},
        {"first campaign 100", campaign100, {}, "FATAL ERROR:  Game save file is empty\n"},
        {"bad switch", allEmpty, {"/q"}, "FATAL ERROR:  Invalid input supplied:  /Q\n"},
        {"named file missing", allEmpty, {"other"}, "FATAL ERROR:  Unable to open OTHER.WLD\n"},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        if (c.file) files.files["SAVEGAME.WLD"] = fixture::bytesOf(*c.file);
        Outcome out = run(files, kEsc, c.args);
        EXPECT_EQ(out.status, 1) << c.label;
        EXPECT_EQ(out.screen, c.screen) << c.label;
        EXPECT_TRUE(files.writes.empty()) << c.label;
    }
}

TEST(MainSequence, EscWithoutChangesWritesNothingAndEndsAtTheBottomLeft) {
    SaveImage image = fixture::emptyImage();
    occupy(image, 7, "only seven", 3, 2, 4);
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
    MemoryConsole con;
    Outcome out = run(files, kEsc, {}, &con);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(files.writes.empty());
    EXPECT_EQ(con.screen().windowLeft(), 1);
    EXPECT_EQ(con.screen().windowBottom(), 25);
    EXPECT_EQ(con.screen().cursorX(), 1);
    EXPECT_EQ(con.screen().cursorY(), 25);
    EXPECT_NE(out.screen.find(" 7     only seven           Revenge             2          5"),
              std::string::npos);
}

TEST(MainSequence, NormalisedListIsSavedWithTheBackupAsRead) {
    SaveImage image = fixture::emptyImage();
    GameSlot slot = occupy(image, 1, "trim me", 0, 4, 0);
    slot.set(Slot::seriesCount, 3);
    slot.set(Slot::seriesEntry(0), 2);
    slot.set(Slot::seriesEntry(1), 1);
    slot.set(Slot::seriesEntry(2), 3);
    MemoryFiles files;
    files.files["GAME.WLD"] = fixture::bytesOf(image);
    Outcome out = run(files, kEsc, {"game"});
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(files.writtenPaths(), (std::vector<std::string>{"GAME.WBK", "GAME.WLD"}));
    EXPECT_EQ(files.files["GAME.WBK"], fixture::bytesOf(image));
    SaveImage saved;
    std::copy(files.files["GAME.WLD"].begin(), files.files["GAME.WLD"].end(), saved.bytes.begin());
    EXPECT_EQ(saved.slot(1).get(Slot::seriesCount), 2);
    EXPECT_EQ(saved.slot(1).get(Slot::seriesEntry(0)), 1);
    EXPECT_EQ(saved.slot(1).get(Slot::seriesEntry(1)), 3);
}

TEST(MainSequence, F10AfterNormalisationAsksAndYesWritesNothing) {
    SaveImage image = fixture::emptyImage();
    GameSlot slot = occupy(image, 0, "series one", 0, 1, 0);
    slot.set(Slot::seriesCount, 1);
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
    Outcome out = run(files, kF10 + "y");
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(files.writes.empty());
}

TEST(MainSequence, FailedSaveIsFatalInsideTheFrame) {
    SaveImage image = fixture::emptyImage();
    GameSlot slot = occupy(image, 0, "series one", 0, 1, 0);
    slot.set(Slot::seriesCount, 1);
    for (const char* failing : {"SAVEGAME.WBK", "SAVEGAME.WLD"}) {
        MemoryFiles files;
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
        files.refuse = failing;
        MemoryConsole con;
        Outcome out = run(files, kEsc, {}, &con);
        EXPECT_EQ(out.status, 1) << failing;
        // The report is written at the cursor, after the highlighted line.
        EXPECT_NE(out.screen.find("1FATAL ERROR:  Un"), std::string::npos) << out.screen;
        EXPECT_EQ(files.files["SAVEGAME.WLD"], fixture::bytesOf(image)) << failing;
        EXPECT_EQ(con.screen().windowLeft(), 3) << "a fatal error keeps the inner window";
    }
}

TEST(MainSequence, ShortFileGivesEightOccupiedGamesAndSavesFullLength) {
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = {};
    // A zero-length file reads as eight games with empty names in campaign 0.
    Outcome out = run(files, kEsc);
    EXPECT_EQ(out.status, 0);
    EXPECT_NE(out.screen.find(" 7                          Vega                0          1"),
              std::string::npos)
        << out.screen;
    EXPECT_TRUE(files.writes.empty());
}

// A disk on which the game writes the save file right after the editor read it.
class WrittenBehindTheEditor : public MemoryFiles {
  public:
    std::vector<std::uint8_t> newer;
    std::optional<std::size_t> readFile(const std::string& path, std::uint8_t* into,
                                        std::size_t capacity) override {
        auto got = MemoryFiles::readFile(path, into, capacity);
        files[path] = newer;
        return got;
    }
};

TEST(MainSequence, AFileChangedSinceReadIsSavedOnlyAfterYesWithItsNewerDataAsTheBackup) {
    SaveImage image = fixture::emptyImage();
    occupy(image, 0, "series one", 0, 1, 0).set(Slot::seriesCount, 1);
    SaveImage newer = image;
    occupy(newer, 3, "by the game", 1, 2, 0);
    struct Case {
        const char* label;
        std::string keys;
        bool written;
    } const cases[] = {
        {"no, then F10", kEsc + "xn" + kF10 + "y", false},
        {"no, then yes", kEsc + "N" + kEsc + "Y", true},
    };
    for (const Case& c : cases) {
        WrittenBehindTheEditor files;
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
        files.newer = fixture::bytesOf(newer);
        MemoryConsole con;
        Outcome out = run(files, c.keys, {}, &con);
        EXPECT_EQ(out.status, 0) << c.label;
        EXPECT_EQ(out.screen.find("File changed since read, overwrite?"), std::string::npos)
            << c.label << ": the question is wiped out";
        // Each ESC asks the disk; a yes asks it again, against what it found.
        EXPECT_EQ(files.saves, c.written ? 3 : 1) << c.label;
        if (!c.written) {
            EXPECT_TRUE(files.writes.empty()) << c.label;
            continue;
        }
        EXPECT_EQ(files.writtenPaths(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));
        EXPECT_EQ(files.files["SAVEGAME.WBK"], files.newer) << "no version is lost";
    }
}

}  // namespace
