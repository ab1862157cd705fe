// The built binary's command line as a user meets it: the "--" modes, the
// end of the switches, the hints after a refused word, and the closing line
// a terminal run leaves below its final screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>

#include "run_quelm.h"
#include "save_builder.h"
#include "tmux_session.h"
#include "tools/demo_save.h"

namespace {

namespace fs = std::filesystem;
using fixture::occupy;
using fixture::runQuelm;
using fixture::TempDir;
using fixture::TmuxSession;

const std::string kEsc = "\x1b";

using fixture::oneGameImage;
// Game 4's series list is trimmed on load, so ESC writes and F10 asks.
using fixture::trimmedOnLoadImage;

std::string lastRow(const std::string& screen) {
    auto rows = fixture::lines(screen);
    return rows.empty() ? std::string() : rows.back();
}

TEST(CommandLineRun, HelpAndVersionPrintAndTouchNothing) {
    struct Case {
        std::vector<std::string> args;
        std::string starts;  // the start of standard output
    };
    const Case cases[] = {
        {{"--help"}, "Usage: quelm [switches] [save file]\n"},
        {{"/a", "save1", "--help"}, "Usage: quelm [switches] [save file]\n"},
        {{"--version"}, "quelm 1.41\n"},
    };
    for (const Case& c : cases) {
        const std::string label = c.args.back();
        for (bool withFile : {true, false}) {
            TempDir dir;
            SaveImage image = trimmedOnLoadImage();
            if (withFile) fixture::writeImage(dir / "SAVEGAME.WLD", image);
            // ESC would save the trimmed list if the editor ran.
            auto run = runQuelm(dir.path(), c.args, kEsc);
            EXPECT_EQ(run.status, 0) << label;
            EXPECT_EQ(run.output.rfind(c.starts, 0), 0u) << label << "\n" << run.output;
            EXPECT_EQ(run.errors, "") << label;
            EXPECT_EQ(dir.entries(), withFile ? std::vector<std::string>{"SAVEGAME.WLD"}
                                              : std::vector<std::string>{})
                << label;
            if (withFile) {
                EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image))
                    << label;
            }
        }
    }
    TempDir dir;
    auto help = runQuelm(dir.path(), {"--help"}, "");
    EXPECT_NE(help.output.find("\n  --version "), std::string::npos) << help.output;
    EXPECT_NE(help.output.find("man quelm"), std::string::npos) << help.output;
}

TEST(CommandLineRun, APathOpensAfterDoubleDashOrWithBackslashes) {
    TempDir dir, elsewhere;
    const SaveImage image = trimmedOnLoadImage();
    struct Case {
        const char* label;
        std::vector<std::string> args;
        fs::path from;           // the folder the editor runs in
        const char* backupName;  // in dir/Saves.d
    };
    const std::string absolute = (dir / "saves.d/game1").string();
    std::string backslashed = absolute;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // A folder with a '.' in its name, as mktemp makes them.
    const Case cases[] = {
        {"-- /abs/path", {"--", absolute}, elsewhere.path(), "Game1.wbk"},
        {"a switch, then -- /abs/path", {"/a", "--", absolute}, elsewhere.path(), "Game1.wbk"},
        {"-- ./relative/path", {"--", "./SAVES.D/game1"}, dir.path(), "Game1.wbk"},
        {"\\abs\\path", {backslashed + ".wld"}, elsewhere.path(), "GAME1.WBK"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "Saves.d");
        fs::create_directory(dir / "Saves.d");
        fixture::writeImage(dir / "Saves.d/Game1.wld", image);
        auto run = runQuelm(c.from.string(), c.args, kEsc);
        EXPECT_EQ(run.status, 0) << c.label << "\n" << run.output;
        EXPECT_NE(lastRow(run.output).find("GAME1.WLD "), std::string::npos) << run.output;
        EXPECT_EQ(run.errors, "") << c.label << ": a headless run has no closing line";
        // The save went to the file, and the backup beside it.
        EXPECT_EQ(fixture::readFile(dir / "Saves.d/Game1.wld"),
                  fixture::bytesOf(fixture::afterLoadTrim(image)))
            << c.label;
        EXPECT_EQ(fixture::readFile(dir / "Saves.d" / c.backupName), fixture::bytesOf(image))
            << c.label;
        EXPECT_TRUE(elsewhere.entries().empty()) << c.label;
    }
}

// A save file that cannot be opened: the screen says what DOS said, and
// standard error adds the system's reason and the folder looked in, the same
// line for the editor and for a text mode. The unreadable file is tried as a
// user without root's right to read everything.
TEST(CommandLineRun, UnableToOpenSaysWhyAndWhereAfterTheRun) {
    struct Case {
        const char* label;
        std::vector<std::string> args;  // after the mode word, if any
        std::string shown;              // the name on the screen
        std::string named;              // the name in the line: as located on the disk
        std::function<void(const TempDir&)> make;
        std::string reason;
        std::string under;  // the folder looked in, below the test's folder
    };
    const SaveImage image = oneGameImage();
    const Case cases[] = {
        {"missing", {}, "SAVEGAME.WLD", "SAVEGAME.WLD", [](const TempDir&) {}, "no such file", ""},
        {"missing in a missing folder",
         {"--", "sub/game1"},
         "SUB/GAME1.WLD",
         "sub/game1.WLD",
         [](const TempDir&) {},
         "no such file",
         "/sub"},
        {"unreadable",
         {},
         "SAVEGAME.WLD",
         "SAVEGAME.WLD",
         [&](const TempDir& dir) {
             fixture::writeImage(dir / "SAVEGAME.WLD", image);
             fs::permissions(dir / "SAVEGAME.WLD", fs::perms::owner_write);
         },
         "permission denied",
         ""},
        {"a folder",
         {},
         "SAVEGAME.WLD",
         "SAVEGAME.WLD",
         [](const TempDir& dir) { fs::create_directory(dir / "SAVEGAME.WLD"); },
         "a folder",
         ""},
        {"a FIFO",
         {},
         "SAVEGAME.WLD",
         "SAVEGAME.WLD",
         [](const TempDir& dir) { ASSERT_EQ(::mkfifo((dir / "SAVEGAME.WLD").c_str(), 0600), 0); },
         "not a regular file",
         ""},
    };
    fixture::ReachableBinary binary;
    for (const Case& c : cases) {
        TempDir dir;
        fs::permissions(dir.path(),
                        fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
        c.make(dir);
        const std::string line = "quelm: Unable to open " + c.named + ": " + c.reason +
                                 " (looked in " + fs::canonical(dir.path()).string() + c.under +
                                 ")\n";
        for (bool editor : {true, false}) {
            // How a text mode finds a name after "--" is the text modes' own,
            // and a mode that only reads a file reads a FIFO, as cat does.
            if (!editor && (!c.args.empty() || std::string(c.label) == "a FIFO")) continue;
            std::vector<std::string> args = c.args;
            if (!editor) args.insert(args.begin(), "--export");
            auto run = fixture::runQuelmWith(
                dir.path(), args, kEsc, [] { return fixture::becomeUser(fixture::kNobody); },
                binary.path());
            if (run.status == fixture::kChildSetupFailed)
                GTEST_SKIP() << "cannot run as a user without root's rights";
            const std::string label = std::string(c.label) + (editor ? ", editor" : ", --export");
            EXPECT_EQ(run.status, editor ? 1 : 2) << label;
            EXPECT_EQ(run.output, editor ? "FATAL ERROR:  Unable to open " + c.shown + "\n" : "")
                << label;
            // A mode adds which file it took when none was named.
            EXPECT_EQ(run.errors.substr(0, line.size()), line) << label;
            if (editor) {
                EXPECT_EQ(run.errors, line) << label;
            }
        }
    }
}

// The words of the command line as the GNU tools take them: a long option
// by any prefix that begins no other; a refused word answered after the
// described fatal error (or a mode's refusal) with what it may have meant,
// and every refused switch with the pointer to --help.
TEST(CommandLineRun, PrefixesHintsAndRefusedWords) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output;  // ending in "..." when only its start is compared
        std::string errors;
    };
    const std::string help = "quelm: try 'quelm --help' for the switches and options\n";
    const std::string invalid = "FATAL ERROR:  Invalid input supplied:  ";
    const Case cases[] = {
        {{"--ver"}, 0, "quelm 1....", ""},
        {{"--he"}, 0, "Usage: quelm [switches] [save file]\n...", ""},
        {{"--check", "--qu"}, 0, "", ""},
        {{"--check", "--j", "--qui", "SAVEGAME.WLD"}, 0, "", ""},
        {{"--ch", "--j"}, 0, "{\"file\":\"SAVEGAME.WLD\",\"findings\":[]}\n", ""},
        // A prefix of several: refused, naming them.
        {{"--h"}, 1, invalid + "--H\n", "quelm: --h could be '--help' or '--history'\n" + help},
        {{"--chek"}, 1, invalid + "--CHEK\n", "quelm: did you mean '--check'?\n" + help},
        {{"--exprot", "x"}, 1, invalid + "--EXPROT\n", "quelm: did you mean '--export'?\n" + help},
        {{"--Help"}, 1, invalid + "--HELP\n", "quelm: did you mean '--help'?\n" + help},
        {{"-check"}, 1, invalid + "-CHECK\n", "quelm: did you mean '--check'?\n" + help},
        {{"/asume"}, 1, invalid + "/ASUME\n", "quelm: did you mean '/ASSUME'?\n" + help},
        {{"-V"}, 1, invalid + "-V\n", help},
        {{"--bogus"}, 1, invalid + "--BOGUS\n", help},
        {{"/x"}, 1, invalid + "/X\n", help},
        {{"/tmp/saves/game1"},
         1,
         invalid + "/TMP/SAVES/GAME1\n",
         "quelm: a word beginning with '/' is a switch; to open a file by its absolute path write: "
         "quelm -- /tmp/saves/game1 (or give its path relative to this folder)\n" +
             help},
        {{"--check", "--jsn", "SAVEGAME.WLD"},
         2,
         "",
         "quelm: --check has no switch --jsn (-- before a file name that begins with '-')\n"
         "quelm: did you mean '--json'?\n" +
             help},
        {{"--diff", "-x"},
         2,
         "",
         "quelm: --diff has no switch -x (-- before a file name that begins with '-')\n" + help},
        {{"--import", "--dry-run=yes", "a.json"},
         2,
         "",
         "quelm: --import: --dry-run takes no value\n"},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& word : c.args) label += word + " ";
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", demo::demoImage());  // --check finds nothing
        auto run = runQuelm(dir.path(), c.args, kEsc);
        EXPECT_EQ(run.status, c.status) << label;
        if (c.output.ends_with("...")) {
            const std::string start = c.output.substr(0, c.output.size() - 3);
            EXPECT_EQ(run.output.substr(0, start.size()), start) << label;
        } else {
            EXPECT_EQ(run.output, c.output) << label;
        }
        EXPECT_EQ(run.errors, c.errors) << label;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << label;
    }
}

// The rows from the final screen's bottom border to the shell's "exit=".
std::vector<std::string> rowsAfterTheScreen(const std::string& history) {
    auto rows = fixture::lines(history);
    std::vector<std::string> after;
    bool below = false;
    for (const std::string& row : rows) {
        if (row.rfind("exit=", 0) == 0) break;
        if (below) after.push_back(row);
        if (row.rfind("└", 0) == 0) below = true;
    }
    return after;
}

TEST(CommandLineTerminal, TheClosingLineSaysWhatBecameOfTheFiles) {
    struct Case {
        const char* label;
        SaveImage image;
        std::vector<std::vector<std::string>> keys;  // each batch sent when the last was seen
        std::vector<std::string> waits;              // what to see before each batch
        int status;
        std::string line;
        std::vector<std::string> entries;
    };
    const std::string summary = "Saved Game Summary", question = "Changes will be lost, Exit?";
    const Case cases[] = {
        {"save",
         trimmedOnLoadImage(),
         {{"Escape"}},
         {summary},
         0,
         "quelm: saved SAVEGAME.WLD; the file as it was read is in SAVEGAME.WBK",
         {"SAVEGAME.WBK", "SAVEGAME.WLD"}},
        {"no change",
         oneGameImage(),
         {{"Escape"}},
         {summary},
         0,
         "quelm: nothing changed; no file written",
         {"SAVEGAME.WLD"}},
        {"F10",
         trimmedOnLoadImage(),
         {{"F10"}, {"y"}},
         {summary, question},
         0,
         "quelm: changes discarded (F10); no file written",
         {"SAVEGAME.WLD"}},
        {"Ctrl-C",
         trimmedOnLoadImage(),
         {{"C-c"}},
         {summary},
         130,
         "quelm: ended by Ctrl-C; the changes were not saved: they are kept as generation 1 "
         "(quelm --restore 1 -- SAVEGAME.WLD)",
         {"SAVEGAME.WLD"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", c.image);
        TmuxSession term(dir.path(), {});
        for (std::size_t i = 0; i < c.keys.size(); ++i) {
            ASSERT_TRUE(term.waitForText(c.waits[i])) << c.label << "\n" << term.text();
            term.keys(c.keys[i]);
        }
        EXPECT_EQ(term.exitStatus(), c.status) << c.label << "\n" << term.text();
        EXPECT_EQ(rowsAfterTheScreen(term.joinedHistory()), std::vector<std::string>{c.line})
            << c.label << "\n"
            << term.history();
        EXPECT_EQ(dir.entries(), c.entries) << c.label;
    }
}

TEST(CommandLineTerminal, AFileNameHoldingEscapeSequencesIsShownEscaped) {
    // Would set the window title, ring and clear the screen if printed raw.
    const std::string evil = "\x1b]2;owned\x07\x1b[2J";
    TempDir dir;
    fixture::writeImage(dir / ("g" + evil + ".wld"), trimmedOnLoadImage());
    TmuxSession term(dir.path(), {"g" + evil});
    ASSERT_TRUE(term.waitForText("Saved Game Summary")) << term.text();
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    // The line is longer than the pane is wide: its rows joined.
    std::string closing;
    for (const std::string& row : rowsAfterTheScreen(term.history())) closing += row;
    EXPECT_EQ(closing,
              R"(quelm: saved g\033]2;owned\007\033[2J.wld; the file as it was read is in )"
              R"(G\033]2;OWNED\007\033[2J.WBK)")
        << term.history();
    EXPECT_EQ(term.tmux({"display-message", "-p", "#{pane_title}"}).find("owned"),
              std::string::npos);
}

}  // namespace
