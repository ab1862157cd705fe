// The pilot display driven through the built binary: edits made with keys
// reach the save file on ESC, with the file as read in the backup.
#include <gtest/gtest.h>

#include "key_input.h"
#include "pilot_fixture.h"
#include "run_quelm.h"

namespace {

using fixture::runQuelm;
using fixture::TempDir;

using keys::repeat;

// Games 1, 5, 6 and 7 stay empty, which lets a test open game 1 to show that an empty game refuses
// edits.
SaveImage sampleImage() {
    SaveImage image = fixture::emptyImage();
    for (int game : {0, 2, 3, 4}) fixture::fullGame(image, game, "Game " + std::to_string(game));
    return image;
}

// Offsets at which two files differ, for a readable failure.
std::string differences(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::string out;
    // Runs to the longer length, so bytes that one file lacks are listed too: sizes 3 and 5 give
    // at least offsets 3 and 4.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) out += std::to_string(i) + " ";
    return out;
}

// What a run left behind, copied out so that tests can look at it after runWith's TempDir has gone
// out of scope.
struct Saved {
    std::vector<std::uint8_t> backup, save;
    std::vector<std::string> entries;
    int status;
    std::string output;
};

Saved runWith(const SaveImage& image, const std::string& keys) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    auto run = runQuelm(dir.path(), {}, keys);
    Saved out;
    out.status = run.status;
    out.output = run.output;
    out.entries = dir.entries();
    out.save = fixture::readFile(dir / "SAVEGAME.WLD");
    out.backup = fixture::readFile(dir / "SAVEGAME.WBK");
    return out;
}

TEST(PilotDisplayRun, FieldEditsAreSavedWithTheFileAsReadInTheBackup) {
    SaveImage image = sampleImage();
    // Enter opens game 0. Right reaches the bronze stars, two downs the gold stars, right the
    // first ace. The next right and down reach pilot 1, one more right the sorties, and four more
    // the status column. The first ESC goes back to the summary, the second saves and ends the
    // run.
    std::string keys = "\r" + kRight + "++" + kDown + kDown + "*" + kRight + "+" + kRight + kDown +
                       kRight + "/" + kRight + kRight + kRight + kRight + "+" + kEsc + kEsc;
    Saved run = runWith(image, keys);
    ASSERT_EQ(run.status, 0) << run.output;
    // The whole listing is compared, so a leftover temporary file would fail here too.
    EXPECT_EQ(run.entries, (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));
    EXPECT_EQ(run.backup, fixture::bytesOf(image));
    SaveImage expected = image;
    GameSlot slot = expected.slot(0);
    slot.set(Slot::bronzeStars, 1);             // -1, twice +1
    slot.set(Slot::goldStars, 13);              // 3 + 10
    slot.set(Slot::ace(0), 10);                 // section 2 keeps its own row 0: 1 toggles to 10
    slot.set(Pilot::of(1, Pilot::sorties), 1);  // 11 - 10
    slot.set(Slot::lost(1), 10);                // active to KIA
    EXPECT_EQ(run.save, fixture::bytesOf(expected))
        << differences(run.save, fixture::bytesOf(expected));
}

TEST(PilotDisplayRun, CampaignChangeOnOneGameAndF6OnAnother) {
    SaveImage image = sampleImage();
    // The first digit opens game 2 from the summary; the second is read by the display and moves
    // it to game 4. Both games' changes must therefore survive until the one save at the end.
    Saved run = runWith(image, "2+" + std::string("4") + kF6 + kEsc + kEsc);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.backup, fixture::bytesOf(image));
    SaveImage expected = image;
    GameSlot two = expected.slot(2);
    two.set(Slot::campaign, 1);  // series 3 and mission 0 exist in campaign 1
    two.set(Slot::seriesEntry(0), 0);
    two.set(Slot::seriesEntry(1), 0);
    two.set(Slot::seriesCount, 0);
    two.set(Slot::victory, 0);
    // F6 empties the list but leaves victory at 120, unlike the campaign change on game 2.
    GameSlot four = expected.slot(4);
    four.set(Slot::seriesEntry(0), 0);
    four.set(Slot::seriesEntry(1), 0);
    four.set(Slot::seriesCount, 0);
    EXPECT_EQ(run.save, fixture::bytesOf(expected))
        << differences(run.save, fixture::bytesOf(expected));
}

TEST(PilotDisplayRun, PagingInTheLastMissionViewMovesTheEditsToGameFour) {
    SaveImage image = sampleImage();
    // The view opens on game 2 and pages to 4, and its ESC returns to the display on game 4. Down
    // and plus then raise that game's series from 3 to 4, which also clears its list and victory;
    // game 2 must stay as it was.
    Saved run = runWith(image, "2" + kF2 + kPgDn + kPgDn + kEsc + kDown + "+" + kEsc + kEsc);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.backup, fixture::bytesOf(image));
    SaveImage expected = image;
    GameSlot four = expected.slot(4);
    four.set(Slot::series, 4);
    four.set(Slot::seriesEntry(0), 0);
    four.set(Slot::seriesEntry(1), 0);
    four.set(Slot::seriesCount, 0);
    four.set(Slot::victory, 0);
    EXPECT_EQ(run.save, fixture::bytesOf(expected))
        << differences(run.save, fixture::bytesOf(expected));
    // Back on the summary, game 4 came back from the pilot display.
    EXPECT_NE(run.output.find("│  4     Game 4               Vega                4          1"),
              std::string::npos)
        << run.output;
}

TEST(PilotDisplayRun, RefusedEditsAndQuittingWriteNothing) {
    struct Case {
        const char* label;
        std::string keys;
    };
    // The first script tries bronze stars at -1, campaign 0 and the status of pilot row 8, which
    // has no status word. The second makes a real edit, then drops it by leaving through F10.
    const Case cases[] = {
        {"refused edits, ESC", "\r" + kRight + "/-" + kLeft + "-" + kRight + kRight + kRight +
                                   repeat(kDown, 8) + kRight + kRight + kRight + kRight + kRight +
                                   "+" + kEsc + kEsc},
        {"an edit, then F10 and yes", "\r" + kRight + "+" + kEsc + kF10 + "Y"},
        {"edits on an empty game", "1+" + kRight + "+" + kEsc + kEsc},
    };
    for (const Case& c : cases) {
        SaveImage image = sampleImage();
        Saved run = runWith(image, c.keys);
        EXPECT_EQ(run.status, 0) << c.label << run.output;
        // A single entry shows that not even a backup was made.
        EXPECT_EQ(run.entries, std::vector<std::string>{"SAVEGAME.WLD"}) << c.label;
        EXPECT_EQ(run.save, fixture::bytesOf(image)) << c.label;
    }
}

}  // namespace
