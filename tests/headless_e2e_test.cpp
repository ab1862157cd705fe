// The built binary, driven headless: keys on standard input, the final
// screen on standard output, the files and the exit status checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "key_input.h"
#include "run_quelm.h"
#include "save_builder.h"

namespace {

namespace fs = std::filesystem;
using fixture::occupy;
using fixture::runQuelm;
using fixture::TempDir;

// Loading trims this image, so a run on it has a change to save or discard although no key edits a
// field.
SaveImage sampleImage() {
    return fixture::trimmedOnLoadImage();
}

// A screen row inside the frame, from the text of its window row.
std::string framed(const std::string& windowText) {
    // Frame, blank, 76 columns, blank, frame: 80 in all. The padding is counted in bytes, so the
    // text must be ASCII to line up, and at most 76 long, since a longer one would wrap the
    // unsigned subtraction to a huge count.
    return "│ " + windowText + std::string(76 - windowText.size(), ' ') + " │";
}

using fixture::lines;

TEST(HeadlessRun, SummaryScreenAsText) {
    TempDir dir;
    // Loading leaves this image as it is, so ESC has nothing to save and the folder ends without a
    // backup.
    SaveImage image = fixture::oneGameImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    auto run = runQuelm(dir.path(), {}, kDown + kEsc);
    EXPECT_EQ(run.status, 0);
    auto rows = lines(run.output);
    // An ASSERT, because the rows are indexed up to 24 below.
    ASSERT_EQ(rows.size(), 25u) << run.output;
    EXPECT_EQ(rows[0],
              "┌───── QUELM Ver 1.41 ──────────────────────────────────── Ormond T. Vesk ─────┐");
    EXPECT_EQ(rows[3], framed("                           Saved Game Summary"));
    EXPECT_EQ(rows[5], framed("Game   Game Name            Campaign         Series     Mission"));
    EXPECT_EQ(rows[7], framed(" 0     Vega run             Vega                3          2"));
    EXPECT_EQ(rows[8], framed(" 1     g                    Empty Game"));
    EXPECT_EQ(rows[21], framed("Press 0-7      to view data for corresponding game"));
    EXPECT_EQ(rows[24],
              "└──────── SAVEGAME.WLD ────────────────────────────────────────────────────────┘");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
}

TEST(HeadlessRun, EscSavesNormalisedListsWithBackupAsRead) {
    TempDir dir;
    SaveImage image = sampleImage();
    fixture::writeImage(dir / "savegame.wld", image);
    ::chmod((dir / "savegame.wld").c_str(), 0604);
    auto run = runQuelm(dir.path(), {"savegame"}, kEsc);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "savegame.wld"}));
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(image));
    EXPECT_EQ(fixture::readFile(dir / "savegame.wld"),
              fixture::bytesOf(fixture::afterLoadTrim(image)));
    struct stat st;
    ASSERT_EQ(::stat((dir / "savegame.wld").c_str(), &st), 0);
    // Umasks such as 022 or 077 would leave a new file 0644 or 0600, so 0604 shows that the save
    // carried the old mode over.
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}

TEST(HeadlessRun, F10AsksWhenChangedAndYesLeavesFilesAlone) {
    TempDir dir;
    SaveImage image = sampleImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    // The trim at load is the change that makes F10 ask. The n turns the first question down, so
    // the second F10 has to ask again before Y ends the run.
    auto run = runQuelm(dir.path(), {}, kF10 + "xnP" + kF10 + "Y");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
    auto rows = lines(run.output);
    ASSERT_EQ(rows.size(), 25u);
    EXPECT_EQ(rows[23], "│" + std::string(78, ' ') + "│") << "the question is gone";
}

TEST(HeadlessRun, FatalEndsAndKeyboardEnd) {
    struct Case {
        const char* label;
        bool withFile;
        std::vector<std::string> args;
        std::string keys;
        std::string firstLine;
    };
    // The first two cases stop before the frame is drawn, so the report is the first line, with
    // the switch shown in upper case. When the keys run out the screen is already up, and its top
    // border stays first.
    const Case cases[] = {
        {"missing file", false, {}, kEsc, "FATAL ERROR:  Unable to open SAVEGAME.WLD"},
        {"bad switch", true, {"-zap"}, kEsc, "FATAL ERROR:  Invalid input supplied:  -ZAP"},
        {"keys run out",
         true,
         {},
         "",
         "┌───── QUELM Ver 1.41 ──────────────────────────────────── Ormond T. Vesk ─────┐"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        if (c.withFile) fixture::writeImage(dir / "SAVEGAME.WLD", sampleImage());
        auto run = runQuelm(dir.path(), c.args, c.keys);
        EXPECT_EQ(run.status, 1) << c.label;
        EXPECT_EQ(lines(run.output).at(0), c.firstLine) << c.label;
        // The sample image has an unsaved trim in the last case, yet an end with status 1 must not
        // write it or leave a backup.
        EXPECT_EQ(dir.entries().size(), c.withFile ? 1u : 0u) << c.label;
    }
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", sampleImage());
    auto run = runQuelm(dir.path(), {}, "PP");
    EXPECT_EQ(run.status, 1);
    // Written at the cursor, after the highlighted line, and wrapped.
    EXPECT_NE(run.output.find("FATAL ERROR:  │\n│  Keyboard input ended"), std::string::npos)
        << run.output;
}

// Losing the screen makes the status 1 even when the save itself succeeded, so standard error has
// to tell the caller what became of the file.
TEST(HeadlessRun, AScreenThatCannotBeWrittenEndsWith1AfterWhatTheRunDid) {
    enum class Output { full, closed, closedPipe };
    struct Case {
        const char* label;
        Output output;
        bool withFile;
        std::string keys;
        std::string errors;  // standard error, whole
        // Picks the expected folder and bytes: the trimmed image beside its .WBK, or the untouched
        // image alone. Not looked at when withFile is false.
        bool saved;
    };
    const std::string cannot = "quelm: the final screen could not be written\n";
    const Case cases[] = {
        {"a full disk, after a save", Output::full, true, kEsc,
         cannot + "quelm: saved SAVEGAME.WLD; the file as it was read is in SAVEGAME.WBK\n", true},
        {"a closed output, after a save", Output::closed, true, kEsc,
         cannot + "quelm: saved SAVEGAME.WLD; the file as it was read is in SAVEGAME.WBK\n", true},
        {"a pipe closed under it, changes discarded", Output::closedPipe, true, kF10 + "Y",
         cannot + "quelm: changes discarded (F10); no file written\n", false},
        {"a full disk after a fatal error", Output::full, false, kEsc, cannot, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SaveImage image = sampleImage();
        if (c.withFile) fixture::writeImage(dir / "SAVEGAME.WLD", image);
        auto run = fixture::runQuelmWith(dir.path(), {}, c.keys, [&c] {
            switch (c.output) {
                case Output::full: {
                    // This device opens normally and fails each write with "no space left", so the
                    // error appears only once the screen is written.
                    int full = ::open("/dev/full", O_WRONLY);
                    return full >= 0 && ::dup2(full, 1) == 1;
                }
                case Output::closed:
                    return ::close(1) == 0;
                case Output::closedPipe: {
                    int ends[2];
                    // With the reading end closed, a write raises SIGPIPE, which kills a process
                    // by default, so status 1 needs a program that outlives the signal. Were the
                    // reading end left open, the pipe would simply take the output.
                    if (::pipe(ends) != 0 || ::dup2(ends[1], 1) != 1) return false;
                    return ::close(ends[0]) == 0;
                }
            }
            // Each enumerator returns inside the switch; this gives the lambda a value on the path
            // after it.
            return false;
        });
        EXPECT_EQ(run.status, 1) << c.label;
        // Without a file, the reason it could not be opened comes first.
        const std::string missing = "quelm: Unable to open SAVEGAME.WLD: no such file (looked in " +
                                    std::filesystem::canonical(dir.path()).string() + ")\n";
        EXPECT_EQ(run.errors, (c.withFile ? "" : missing) + c.errors) << c.label;
        if (!c.withFile) continue;
        const std::vector<std::string> files =
            c.saved ? std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}
                    : std::vector<std::string>{"SAVEGAME.WLD"};
        EXPECT_EQ(dir.entries(), files) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"),
                  fixture::bytesOf(c.saved ? fixture::afterLoadTrim(image) : image))
            << c.label;
    }
}

TEST(HeadlessRun, AssumeAndManyArgumentsAndNonAsciiNames) {
    TempDir dir;
    // The name on disk has T and the argument t, so the match ignores ASCII case while the bytes
    // of é are the same in both. A hex escape runs on through hex digits; T and the dot end it
    // here.
    fixture::writeImage(dir / "\xC3\xA9T\xC3\xA9.WLD", sampleImage());
    // The name and /a come after 10,000 switches, so the backup found below shows that the run
    // read on to the end of the list.
    std::vector<std::string> args(10000, "/help");
    args.push_back("\xC3\xA9t\xC3\xA9");
    args.push_back("/a");
    auto run = runQuelm(dir.path(), args, kEsc);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"\xC3\xA9T\xC3\xA9.WBK", "\xC3\xA9T\xC3\xA9.WLD"}))
        << "normalisation made a save, with its backup";
}

// The output with its line breaks taken out, for reports that wrap at the
// screen's edge before the frame is drawn.
std::string unwrapped(const std::string& output) {
    std::string text;
    for (char c : output)
        if (c != '\n') text += c;
    return text;
}

TEST(HeadlessRun, HostileCommandLines) {
    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string file;  // the save file in the folder, or empty for none
        int status;
        std::string shown;  // found in the unwrapped output; all of it after a fatal start
    };
    // Linux limits a single argument to 128 KiB, so this length still reaches the program.
    const std::string huge(100000, 'q');
    std::vector<std::string> manyFiles;
    // None of these exists, and opening any of them would end with status 1; status 0 therefore
    // shows that the last name won.
    for (int i = 0; i < 10000; ++i) manyFiles.push_back("missing" + std::to_string(i));
    manyFiles.push_back("found");
    // With ".wld" it is 204 bytes, within the 255 that common file systems allow for a name.
    const std::string longName(200, 'l');
    // The 199 characters start after "FATAL ERROR:  ". "Unable to open " takes 15 of them, which
    // leaves 184 Q's and no room for ".WLD". High bytes are shown as code page 437 has them: 0xE9
    // is Θ, 0xFF a no-break space, 0x80 Ç.
    const Case cases[] = {
        // Carried whole, cut only by the 199 characters of the report (a
        // switch as long is in the command-line unit tests).
        {"100,000-character file name",
         {huge},
         "",
         1,
         "FATAL ERROR:  Unable to open " + std::string(199 - 15, 'Q')},
        {"10,000 file names, the last counts", manyFiles, "found.wld", 0, " FOUND.WLD "},
        {"a 200-character name that exists",
         {longName},
         longName + ".wld",
         0,
         " ..." + std::string(32, 'L') + ".WLD "},
        {"bytes above 0x7F in a switch",
         {"/\xE9\xFF"},
         "SAVEGAME.WLD",
         1,
         "FATAL ERROR:  Invalid input supplied:  /Θ\u00A0"},
        {"bytes above 0x7F in a name", {"\xFF\x80z"}, "\xFF\x80z.wld", 0, " \u00A0ÇZ.WLD "},
        {"only /", {"/"}, "SAVEGAME.WLD", 0, " SAVEGAME.WLD "},
        {"only -", {"-"}, "SAVEGAME.WLD", 0, " SAVEGAME.WLD "},
        // Not a switch, so a file name: the empty name with ".WLD" appended.
        {"an empty argument", {""}, "SAVEGAME.WLD", 1, "FATAL ERROR:  Unable to open .WLD"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Needs no trim at load, so ESC saves nothing and the folder keeps its one file.
        SaveImage image = fixture::oneGameImage();
        if (!c.file.empty()) fixture::writeImage(dir / c.file, image);
        auto run = runQuelm(dir.path(), c.args, kEsc);
        EXPECT_EQ(run.status, c.status) << c.label << "\n" << run.output;
        if (c.status == 1) {
            EXPECT_EQ(unwrapped(run.output), c.shown) << c.label;
        } else {
            EXPECT_NE(unwrapped(run.output).find(c.shown), std::string::npos)
                << c.label << ": expected " << c.shown << "\n"
                << run.output;
        }
        EXPECT_EQ(dir.entries().size(), c.file.empty() ? 0u : 1u) << c.label << ": nothing written";
    }
}

}  // namespace
