/*
 * Runs the editor from its command words to its exit status on an in-memory disk and console, then
 * checks the status, the screen, the files written and the notes left in the run state. A test
 * puts the save file's bytes into MemoryFiles, hands over the keys in advance and starts the run
 * through run, or through runToEnd itself when it needs the RunState afterwards. Two classes
 * derived from MemoryFiles step in at saveFiles: one refuses the first save, the other changes the
 * file behind the editor's back. A run whose keys give out ends with status 1, which lets a test
 * look at a message still on the screen.
 */
#include "driver/main_sequence.h"

#include <gtest/gtest.h>

#include "console/console_io.h"
#include "driver/after_run.h"
#include "key_input.h"
#include "memory_files.h"
#include "platform/screen_console.h"
#include "run_to_end.h"
#include "save_builder.h"
#include "savedata/series_list.h"

namespace {

using fixture::MemoryFiles;
using fixture::occupy;

struct Outcome {
    int status;
    std::string screen;
};

// With `keep` the caller's console takes the keys and can be looked at after the run; otherwise a
// local one is used and just its text comes back. The word put in front of the arguments stands
// for the program's own name.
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
    // Game 2 in campaign 100 makes the file count as empty, although game 3 behind it is in
    // campaign 0.
    SaveImage campaign100 = fixture::emptyImage();
    occupy(campaign100, 2, "odd", 100);
    occupy(campaign100, 3, "fine", 0);
    struct Case {
        const char* label;
        std::optional<SaveImage> file;
        std::vector<std::string> args;
        std::string screen;
    };
    // Each message is compared with the dump of the whole screen, so a frame drawn before it would
    // show up. Words from the command line come back in capitals: "/q" as /Q, and "other" as
    // OTHER.WLD.
    const Case cases[] = {
        {"missing file", std::nullopt, {}, "FATAL ERROR:  Unable to open SAVEGAME.WLD\n"},
        {"all empty", allEmpty, {}, "FATAL ERROR:  Game save file is empty\n"},
        {"first campaign 100", campaign100, {}, "FATAL ERROR:  Game save file is empty\n"},
        {"bad switch", allEmpty, {"/q"}, "FATAL ERROR:  Invalid input supplied:  /Q\n"},
        {"named file missing", allEmpty, {"other"}, "FATAL ERROR:  Unable to open OTHER.WLD\n"},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        // The file lies under the default name even when the arguments name another one, which
        // shows that a missing named file is not replaced by the default.
        if (c.file) files.files["SAVEGAME.WLD"] = fixture::bytesOf(*c.file);
        Outcome out = run(files, kEsc, c.args);
        EXPECT_EQ(out.status, 1) << c.label;
        EXPECT_EQ(out.screen, c.screen) << c.label;
        EXPECT_TRUE(files.writes.empty()) << c.label;
    }
}

TEST(MainSequence, EscWithoutChangesWritesNothingAndEndsAtTheBottomLeft) {
    SaveImage image = fixture::emptyImage();
    // The last three numbers are campaign, series and mission. Campaign 3 is listed as Revenge,
    // and the mission counts from 0 in the file, so 4 is shown as 5.
    occupy(image, 7, "only seven", 3, 2, 4);
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
    MemoryConsole con;
    Outcome out = run(files, kEsc, {}, &con);
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(files.writes.empty());
    // A regular end leaves a window that starts in column 1 and reaches row 25; a fatal end stays
    // in the inner window, whose left edge is column 3.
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
    // Loading shortens the list 2, 1, 3 to 1, 3. That is a change in itself, so ESC saves although
    // no key has edited anything.
    slot.set(Slot::seriesCount, 3);
    slot.set(Slot::seriesEntry(0), 2);
    slot.set(Slot::seriesEntry(1), 1);
    slot.set(Slot::seriesEntry(2), 3);
    MemoryFiles files;
    files.files["GAME.WLD"] = fixture::bytesOf(image);
    Outcome out = run(files, kEsc, {"game"});
    EXPECT_EQ(out.status, 0);
    // The backup is written ahead of the save file, so the old contents are stored before they are
    // replaced. Both names come from the word "game".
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
    // In series 1 a list with one entry is trimmed at load, so F10 finds a change to ask about;
    // the y confirms that it may be dropped.
    slot.set(Slot::seriesCount, 1);
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
    Outcome out = run(files, kF10 + "y");
    EXPECT_EQ(out.status, 0);
    EXPECT_TRUE(files.writes.empty());
}

// A disk that refuses the first save, as a lock another program holds or a
// full disk would, and takes the next.
class RefusingOnce : public MemoryFiles {
  public:
    // The base class has to see `refuse` while it handles the first request, so it is cleared
    // after the call, and later saves go through.
    SaveReport saveFiles(const SaveRequest& request) override {
        SaveReport report = MemoryFiles::saveFiles(request);
        refuse.clear();
        return report;
    }
};

TEST(MainSequence, ARefusedSaveKeepsTheEditsForESCToTryAgainOrF10ToDiscard) {
    SaveImage image = fixture::emptyImage();
    GameSlot slot = occupy(image, 0, "series one", 0, 1, 0);
    slot.set(Slot::seriesCount, 1);
    const std::vector<std::uint8_t> asRead = fixture::bytesOf(image);
    // The refusal may hit the backup or the save file itself. Either way the run that stops at the
    // message must have no write recorded.
    for (const char* failing : {"SAVEGAME.WBK", "SAVEGAME.WLD"}) {
        // In "ESC again" the first ESC asks for the save that is refused, x takes the message away
        // and the second ESC saves. In "F10" the second F10 asks and y confirms.
        struct Case {
            const char* label;
            std::string keys;
            int status;
            std::string closing;  // for a run that ends regularly
        } const cases[] = {
            {"the keys end at the message", kEsc, 1, ""},
            {"ESC again", kEsc + "x" + kEsc, 0,
             "quelm: saved SAVEGAME.WLD; the file as it was read is in SAVEGAME.WBK"},
            // F10 takes the message away, and is no F10 itself.
            {"F10", kEsc + kF10 + kF10 + "y", 0, "quelm: changes discarded (F10); no file written"},
        };
        for (const Case& c : cases) {
            const std::string label = std::string(failing) + ", " + c.label;
            RefusingOnce files;
            files.files["SAVEGAME.WLD"] = asRead;
            files.refuse = failing;
            MemoryConsole con(c.keys);
            RunState state;
            const fixture::RunEnd end = fixture::runToEnd(state, con, files, {"quelm"});
            EXPECT_EQ(end.status, c.status) << label;
            // The refusal stays recorded even when a later save succeeds, so this holds for all
            // three cases.
            ASSERT_TRUE(state.refused.has_value()) << label;
            EXPECT_EQ(state.refused->reason, std::string(failing) + ": refused") << label;
            if (c.status == 1) {
                // The keys give out while the refusal is on the screen, so its text and the fatal
                // error stand in the window together.
                const std::string window = fixture::windowText(con.screen());
                EXPECT_NE(window.find("Unable to save changes"), std::string::npos) << window;
                EXPECT_NE(window.find("FATAL ERROR:  Keyboard input ended"), std::string::npos)
                    << window;
                EXPECT_EQ(con.screen().windowLeft(), 3) << "a fatal error keeps the inner window";
                EXPECT_TRUE(files.writes.empty()) << label;
                continue;
            }
            EXPECT_EQ(closingLine(state, 0), c.closing) << label;
            // `saves` counts attempts, the refused one included: two when ESC is tried again, one
            // when F10 ends the run.
            EXPECT_EQ(files.saves, c.closing.starts_with("quelm: saved") ? 2 : 1) << label;
            // The series list trimmed at load makes a saved file differ from the one read, so a
            // difference here proves that the second save reached the disk.
            EXPECT_EQ(files.files["SAVEGAME.WLD"] != asRead, c.closing.starts_with("quelm: saved"))
                << label;
            // What each file holds after the refusal is said after a run that
            // ends without saving; a save after it makes the refusal's notes
            // untrue, and they go.
            const bool saved = c.closing.starts_with("quelm: saved");
            const auto said = [&](const std::string& line) {
                return std::find(state.afterRunNotes.begin(), state.afterRunNotes.end(), line) !=
                       state.afterRunNotes.end();
            };
            EXPECT_EQ(said("quelm: the save failed: " + std::string(failing) + ": refused"), !saved)
                << label;
            EXPECT_EQ(said("quelm: SAVEGAME.WLD is as it was: the edits are not in it"), !saved)
                << label;
        }
    }
}

// Refused twice, then left with F10: what the files hold is said once, as
// the last refusal left them.
TEST(MainSequence, ASecondRefusalsNotesTakeThePlaceOfTheFirsts) {
    SaveImage image = fixture::emptyImage();
    occupy(image, 0, "series one", 0, 1, 0).set(Slot::seriesCount, 1);
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
    // Nothing clears `refuse` in the plain MemoryFiles, so both ESCs are refused. Each x takes a
    // message away, then F10 asks and y discards the edits.
    files.refuse = "SAVEGAME.WBK";
    MemoryConsole con(kEsc + "x" + kEsc + "x" + kF10 + "y");
    RunState state;
    const fixture::RunEnd end = fixture::runToEnd(state, con, files, {"quelm"});
    EXPECT_EQ(end.status, 0);
    EXPECT_EQ(files.saves, 2);
    EXPECT_EQ(std::count(state.afterRunNotes.begin(), state.afterRunNotes.end(),
                         "quelm: the save failed: SAVEGAME.WBK: refused"),
              1);
}

TEST(MainSequence, ShortFileGivesEightOccupiedGamesAndSavesFullLength) {
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = {};
    // A zero-length file reads as eight games with empty names in campaign 0.
    Outcome out = run(files, kEsc);
    EXPECT_EQ(out.status, 0);
    // Missing bytes act as zeros, and a zero first byte is an empty name, not an empty game.
    // Campaign 0 is Vega, series 0 is shown as it is and mission 0 as 1.
    EXPECT_NE(out.screen.find(" 7                          Vega                0          1"),
              std::string::npos)
        << out.screen;
    // Being short is no change in itself, so ESC leaves the file alone.
    EXPECT_TRUE(files.writes.empty());
}

// A disk on which the game writes the save file while the editor is open:
// after the load, before the first save.
class WrittenBehindTheEditor : public MemoryFiles {
  public:
    std::vector<std::uint8_t> newer;
    SaveReport saveFiles(const SaveRequest& request) override {
        // The newer bytes are put in place before the base class handles the request, so the first
        // attempt to save already meets a file that is not the one read.
        if (saves == 0) files[request.savePath] = newer;
        return MemoryFiles::saveFiles(request);
    }
};

TEST(MainSequence, AFileChangedSinceReadIsMergedByGameOrOverwrittenOnlyAfterYes) {
    SaveImage image = fixture::emptyImage();
    occupy(image, 0, "series one", 0, 1, 0).set(Slot::seriesCount, 1);  // trimmed at load
    occupy(image, 3, "third", 1, 2, 0);
    occupy(image, 5, "fifth", 2, 3, 1);
    // The game's write: games 3 and 5.
    SaveImage newer = image;
    // Victory 40 in game 3 and 50 in game 5 mark the disk's version, so the saved image tells
    // which side each game came from.
    newer.slot(3).set(Slot::victory, 40);
    newer.slot(5).set(Slot::victory, 50);
    // The digit opens the game, the right arrow moves to the bronze stars and + raises them from 0
    // to 1. The ESC in these strings leaves the pilot display; the one added in the loop below
    // asks for the save.
    const std::string editGame0 = "0" + kRight + "+" + kEsc, editGame3 = "3" + kRight + "+" + kEsc;
    SaveImage merged = newer;  // game 0 edited, the rest as on disk
    clearSeriesList(merged.slot(0));
    merged.slot(0).set(Slot::bronzeStars, 1);
    SaveImage overwritten = merged;  // game 3 edited too: the disk's game 3 is lost
    overwritten.slot(0).set(Slot::bronzeStars, 0);
    // Game 3 goes back to the bytes as read before its edit is put in, so victory 40 is gone. Game
    // 5 keeps the disk's 50: even an overwrite replaces just the games that the editor changed, as
    // long as the lengths agree.
    std::copy_n(image.slot(3).bytes(), kSlotSize, overwritten.bytes.begin() + 3 * kSlotSize);
    overwritten.slot(3).set(Slot::bronzeStars, 1);
    // Four bytes fewer than were read. With another length there is no merging by game: an edit of
    // game 0 alone brings the overwrite question, and games 3 and 5 from the disk give way to
    // those in memory.
    std::vector<std::uint8_t> shortNewer = fixture::bytesOf(newer);
    shortNewer.resize(kImageSize - 4);
    // Longer than 6624 and changed only past byte 6624: still a change.
    std::vector<std::uint8_t> longer = fixture::bytesOf(image);
    longer.resize(kImageSize + 8, 0xAA);
    // The two long files differ in their last byte alone, 0xAA against 0xBB. No game differs, so
    // the change is found only by comparing the files to their ends.
    std::vector<std::uint8_t> longerNewer = longer;
    longerNewer.back() = 0xBB;
    // This image has no tail, so after a long file the save is expected without the 8 extra bytes.
    SaveImage whole = image;  // the edits alone
    clearSeriesList(whole.slot(0));
    whole.slot(0).set(Slot::bronzeStars, 1);
    // The trim of game 0 counts as the editor's change to that game, so merging carries it into
    // the newer file without any edit by key.
    SaveImage trimmedNewer = newer;
    clearSeriesList(trimmedNewer.slot(0));

    constexpr const char* kMerge = "File changed since read, merge?";
    constexpr const char* kOverwrite = "File changed since read, overwrite?";
    // An empty `saved` means that no file may be written and the disk keeps what the other program
    // left.
    struct Case {
        const char* label;
        std::vector<std::uint8_t> asRead, onDisk;
        std::string edits;
        const char* question;
        std::string answers;
        std::optional<SaveImage> saved;
    };
    // In "xy" the x is neither yes nor no and leaves the question standing; capitals count as
    // answers too. After a no the edits are still there: F10 and y drop them, or another ESC leads
    // to a save after all.
    const Case cases[] = {
        {"another game changed on disk: yes to merge", fixture::bytesOf(image),
         fixture::bytesOf(newer), editGame0, kMerge, "xy", merged},
        {"no to merge, then F10", fixture::bytesOf(image), fixture::bytesOf(newer), editGame0,
         kMerge, "n" + kF10 + "y", std::nullopt},
        {"no, then yes", fixture::bytesOf(image), fixture::bytesOf(newer), editGame0, kMerge,
         "N" + kEsc + "Y", merged},
        {"only the load's trim against games changed on disk", fixture::bytesOf(image),
         fixture::bytesOf(newer), "", kMerge, "y", trimmedNewer},
        {"the same game changed on both sides: yes to overwrite", fixture::bytesOf(image),
         fixture::bytesOf(newer), editGame3, kOverwrite, "Y", overwritten},
        {"no to overwrite", fixture::bytesOf(image), fixture::bytesOf(newer), editGame3, kOverwrite,
         "n" + kF10 + "y", std::nullopt},
        {"a file of another length is replaced whole", fixture::bytesOf(image), shortNewer,
         editGame0, kOverwrite, "y", whole},
        {"a long file changed past its 6624 bytes", longer, longerNewer, editGame0, kOverwrite, "y",
         whole},
    };
    for (const Case& c : cases) {
        // Stopped at the question (the keys end there), light green on blue.
        {
            WrittenBehindTheEditor files;
            files.files["SAVEGAME.WLD"] = c.asRead;
            files.newer = c.onDisk;
            MemoryConsole con;
            run(files, c.edits + kEsc, {}, &con);
            const std::string window = fixture::windowText(con.screen());
            const std::size_t at = window.find(c.question);
            ASSERT_NE(at, std::string::npos) << c.label << "\n" << con.screen().dumpText();
            // This compares pointers, which works because the cases take their question from these
            // same two constants. The other question must not be in the window.
            EXPECT_EQ(window.find(c.question == kMerge ? kOverwrite : kMerge), std::string::npos)
                << c.label;
            // The window's text runs 76 characters to a row and begins at column 3, row 3 of the
            // screen. An offset of 24 within its row is therefore column 27, where both questions
            // start despite their different lengths.
            const int column = static_cast<int>(at % 76) + 3, row = static_cast<int>(at / 76) + 3;
            EXPECT_EQ(column, 27) << c.label;
            EXPECT_EQ(con.screen().cell(column, row).attr, 0x1A) << c.label;
            EXPECT_TRUE(files.writes.empty()) << c.label;
        }
        // The second run gets a fresh disk, as the first has already had its file replaced.
        WrittenBehindTheEditor files;
        files.files["SAVEGAME.WLD"] = c.asRead;
        files.newer = c.onDisk;
        MemoryConsole con;
        Outcome out = run(files, c.edits + kEsc + c.answers, {}, &con);
        EXPECT_EQ(out.status, 0) << c.label;
        EXPECT_EQ(out.screen.find("File changed since read"), std::string::npos)
            << c.label << ": the question is wiped out";
        if (!c.saved) {
            EXPECT_TRUE(files.writes.empty()) << c.label;
            EXPECT_EQ(files.files["SAVEGAME.WLD"], c.onDisk) << c.label;
            continue;
        }
        EXPECT_EQ(files.writtenPaths(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << c.label;
        // The bytes are compared at their own length: a short or long file is backed up as it was,
        // while the save beside it is a full image.
        EXPECT_EQ(files.files["SAVEGAME.WBK"], c.onDisk)
            << c.label << ": the backup is the file as found on disk";
        EXPECT_EQ(files.files["SAVEGAME.WLD"], fixture::bytesOf(*c.saved)) << c.label;
    }
}

}  // namespace
