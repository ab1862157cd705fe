/*
 * Checks how the words of a command line become the state of a run: which are switches, which name
 * the save file, what its backup is called, and what is said about a refused word.
 * parseCommandLine fills a RunState and writes to a MemoryConsole, or throws FatalExit.
 * locateFiles then reads that same state to find the names on the disk, so it has to come second.
 * The helpers for switches, paths and close words are also tested on their own, without a
 * RunState.
 */
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "console/console_io.h"
#include "driver/word_match.h"
#include "files/posix_files.h"
#include "platform/screen_console.h"
#include "save_builder.h"

namespace {

// The result is 0 for /ASSUME, 1 for /HELP and /?, -1 for a switch that matches neither, and -2
// for a word that is no switch at all. A shortened name and one with extra letters both match:
// "/AS=5" and "/ASSUMEXYZ" give 0.
TEST(MatchSwitch, TableOfArguments) {
    struct Case {
        std::string argument;
        int result;
        // What follows '=', or "NO" for a negated switch, or the whole word when it is no switch;
        // upper-cased, so "/=x" gives "X".
        std::string valueText;
        std::string upperCased;
    };
    // An empty name matches the first entry, which is why "/", "-" and "/=x" give 0. "/NO" with
    // nothing after it is not a negation of that entry but an unknown switch. Bytes outside ASCII,
    // such as \xE9, stay as they are while the letters around them are upper-cased.
    const Case cases[] = {
        {"/ASSUME", 0, "", "/ASSUME"},
        {"-a", 0, "", "-A"},
        {"/ASSUMEXYZ", 0, "", "/ASSUMEXYZ"},
        {"/AS=5", 0, "5", "/AS=5"},
        {"/", 0, "", "/"},
        {"-", 0, "", "-"},
        {"/help", 1, "", "/HELP"},
        {"/H=1", 1, "1", "/H=1"},
        {"/?", 1, "", "/?"},
        {"/NOASSUME", 0, "NO", "/NOASSUME"},
        {"/NOH", 1, "NO", "/NOH"},
        {"/NO", -1, "", "/NO"},
        {"/X", -1, "", "/X"},
        {"/x=3", -1, "", "/X=3"},
        {"old.sav", -2, "OLD.SAV", "OLD.SAV"},
        {"", -2, "", ""},
        {"\xE9t\xE9.wld", -2, "\xE9T\xE9.WLD", "\xE9T\xE9.WLD"},
        {"/=x", 0, "X", "/=X"},
    };
    for (const Case& c : cases) {
        // The argument is copied because matchSwitch upper-cases it in place. "stale" shows that
        // valueText is overwritten even when the switch has no value: "/X" must leave it empty.
        std::string argument = c.argument, valueText = "stale";
        EXPECT_EQ(matchSwitch(argument, SwitchTable, valueText), c.result) << c.argument;
        EXPECT_EQ(valueText, c.valueText) << c.argument;
        EXPECT_EQ(argument, c.upperCased) << c.argument;
    }
}

// The fields of RunState the table compares, copied out so that the state and its console can end
// with parse().
struct Parsed {
    std::string savePath, backupPath;
    int assumeVideo;
};

// Parses the words as a fresh run would, with the program's name in front because the first word
// is not taken as an argument. A refused word leaves here as FatalExit, so only command lines that
// are accepted belong in the table below.
Parsed parse(const std::vector<std::string>& args) {
    std::vector<std::string> words{"quelm"};
    words.insert(words.end(), args.begin(), args.end());
    RunState state;
    // No case expects 7, so a result of 0 proves that parseCommandLine sets the field itself when
    // no /ASSUME is given.
    state.assumeVideo = 7;
    MemoryConsole con;
    parseCommandLine(state, con, words);
    return {state.savePath, state.backupPath, state.assumeVideo};
}

TEST(ParseCommandLine, PathsAndSwitches) {
    struct Case {
        std::vector<std::string> args;
        std::string savePath, backupPath;
        int assumeVideo;
    };
    // Longer than the 199 characters a console message may have: a path must come through whole,
    // with only the extension added.
    const std::string longName(300, 'q');
    // The last name given wins, and switches may stand between names until "--". A second "--" is
    // a file name like any other, so {"--", "--"} opens "--.WLD". A save named "game.wbk" is its
    // own backup path. The help switches are accepted and change neither the paths nor
    // assumeVideo.
    const Case cases[] = {
        {{}, "SAVEGAME.WLD", "SAVEGAME.WBK", 0},
        {{"save1"}, "SAVE1.WLD", "SAVE1.WBK", 0},
        {{"e:\\games\\save1"}, "E:\\GAMES\\SAVE1.WLD", "E:\\GAMES\\SAVE1.WBK", 0},
        {{"a:old.sav"}, "A:OLD.SAV", "A:OLD.WBK", 0},
        {{"d:\\old.dir\\save"}, "D:\\OLD.DIR\\SAVE", "D:\\OLD.DIR\\SAVE.WBK", 0},
        {{"save.one.two"}, "SAVE.ONE.TWO", "SAVE.WBK", 0},
        {{"game.wbk"}, "GAME.WBK", "GAME.WBK", 0},
        {{"games/old.dir/save"}, "GAMES/OLD.DIR/SAVE", "GAMES/OLD.DIR/SAVE.WBK", 0},
        {{"./games/save"}, "./GAMES/SAVE", "./GAMES/SAVE.WBK", 0},
        {{"first", "-assume", "second"}, "SECOND.WLD", "SECOND.WBK", 1},
        {{"/a"}, "SAVEGAME.WLD", "SAVEGAME.WBK", 1},
        {{"/ASSUMEX"}, "SAVEGAME.WLD", "SAVEGAME.WBK", 1},
        {{"/NOASSUME"}, "SAVEGAME.WLD", "SAVEGAME.WBK", 1},
        {{"/HELP", "/h", "/?", "/H=1"}, "SAVEGAME.WLD", "SAVEGAME.WBK", 0},
        {{longName}, std::string(300, 'Q') + ".WLD", std::string(300, 'Q') + ".WBK", 0},
        {{"-", "/"}, "SAVEGAME.WLD", "SAVEGAME.WBK", 1},
        // '\' separates folders as on DOS, so a leading one starts at the root.
        {{"\\home\\me\\game1"}, "\\HOME\\ME\\GAME1.WLD", "\\HOME\\ME\\GAME1.WBK", 0},
        // A lone "--" ends the switches: every later word names the file.
        {{"--", "/home/me/saves/game1"}, "/HOME/ME/SAVES/GAME1.WLD", "/HOME/ME/SAVES/GAME1.WBK", 0},
        // After "--" a '.' in a folder's name does not keep ".WLD" away,
        // and the backup replaces the last extension only.
        {{"--", "/home/me/saves.old/game1"},
         "/HOME/ME/SAVES.OLD/GAME1.WLD",
         "/HOME/ME/SAVES.OLD/GAME1.WBK",
         0},
        {{"--", "save.one.two"}, "SAVE.ONE.TWO", "SAVE.ONE.WBK", 0},
        {{"--", "e:\\games\\save1"}, "E:\\GAMES\\SAVE1.WLD", "E:\\GAMES\\SAVE1.WBK", 0},
        {{"--", "a.wld", "b"}, "B.WLD", "B.WBK", 0},
        {{"--", "a.wld", "--", "b.v1"}, "B.V1", "B.WBK", 0},
        {{"--", "-a"}, "-A.WLD", "-A.WBK", 0},
        {{"/a", "--", "game.wbk"}, "GAME.WBK", "GAME.WBK", 1},
        {{"--", "first", "--", "/x"}, "/X.WLD", "/X.WBK", 0},
        {{"--", "--"}, "--.WLD", "--.WBK", 0},
        {{"--"}, "SAVEGAME.WLD", "SAVEGAME.WBK", 0},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        // The first case has no words, so args[0] would read outside the vector.
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(p.savePath, c.savePath) << label;
        EXPECT_EQ(p.backupPath, c.backupPath) << label;
        EXPECT_EQ(p.assumeVideo, c.assumeVideo) << label;
    }
}

// Words take effect from left to right and nothing is rolled back on a refusal: whoever catches
// FatalExit holds a partly filled state.
TEST(ParseCommandLine, UnknownSwitchIsFatalWithTheUpperCasedWord) {
    RunState state;
    MemoryConsole con;
    EXPECT_THROW(parseCommandLine(state, con, {"quelm", "/assume", "/x"}), FatalExit);
    EXPECT_EQ(con.screen().dumpText(), "FATAL ERROR:  Invalid input supplied:  /X\n");
    EXPECT_EQ(state.assumeVideo, 1) << "the words before it were taken";
}

// The screen shows the refused word upper-cased, while the hints keep it as typed and wait in
// state.afterRunNotes. A path copied from a hint therefore still has its own case.
TEST(ParseCommandLine, RefusedWordsAreFatalWithHintsAfterTheRun) {
    struct Case {
        std::string word;
        std::string shown;               // after "Invalid input supplied:  "; empty: not looked at
        std::vector<std::string> hints;  // the lines for after the run, before the --help one
    };
    // The two halves of the path hint; a case puts the path to be shown between them.
    const std::string path =
        "quelm: a word beginning with '/' is a switch; to open a file by its absolute path write: "
        "quelm -- ";
    const std::string relative = " (or give its path relative to this folder)";
    // The path hint needs a leading '/' and another one after it: "//game1" gets it, "/home" and
    // "-games/save" do not. Within it an escape byte is written as \033, and a path too long to
    // repeat becomes "/the/path".
    const Case cases[] = {
        {"--bogus", "--BOGUS", {}},
        // Reached only when the program entry has not taken it as a mode.
        {"--Help", "--HELP", {"quelm: did you mean '--help'?"}},
        {"--chek", "--CHEK", {"quelm: did you mean '--check'?"}},
        {"--exprot", "--EXPROT", {"quelm: did you mean '--export'?"}},
        {"-check", "-CHECK", {"quelm: did you mean '--check'?"}},
        {"--dif", "--DIF", {"quelm: did you mean '--diff'?"}},
        {"/asume", "/ASUME", {"quelm: did you mean '/ASSUME'?"}},
        {"-V", "-V", {}},
        {"/home/me/saves/game1",
         "/HOME/ME/SAVES/GAME1",
         {path + "/home/me/saves/game1" + relative}},
        {"//game1", "//GAME1", {path + "//game1" + relative}},
        {"/a/\x1b[2J", "", {path + "/a/\\033[2J" + relative}},
        {"/" + std::string(300, 'd') + "/x", "", {path + "/the/path" + relative}},
        {"/home", "/HOME", {}},
        {"/x", "/X", {}},
        {"-games/save", "-GAMES/SAVE", {}},
        {"/NO", "/NO", {}},
    };
    for (const Case& c : cases) {
        RunState state;
        // The long words a hint may offer; "/ASSUME" is offered without being listed here. "--dif"
        // begins only "--diff" and is still refused, since parseCommandLine suggests long words
        // but does not complete them.
        state.longWords = {"--help", "--version", "--export", "--check", "--diff", "--dry"};
        MemoryConsole con;
        EXPECT_THROW(parseCommandLine(state, con, {"quelm", c.word}), FatalExit) << c.word;
        if (!c.shown.empty()) {
            EXPECT_EQ(con.screen().dumpText(),
                      "FATAL ERROR:  Invalid input supplied:  " + c.shown + "\n")
                << c.word;
        }
        std::vector<std::string> notes = c.hints;
        // The pointer to --help comes last, and it comes even when there is no other hint. The
        // whole list is compared, so an extra hint or another order fails too.
        notes.push_back("quelm: try 'quelm --help' for the switches and options");
        EXPECT_EQ(state.afterRunNotes, notes) << c.word;
    }
}

// A long word shortened as getopt_long takes it: an exact name wins, a
// prefix names the one name it begins, a prefix of several names none.
TEST(WordMatch, PrefixesAndCloseWords) {
    // "--d" is a name itself and also begins "--dry-run" and "--diff", so it tests that an exact
    // name beats a tie.
    const std::vector<std::string> names = {"--dry-run", "--diff", "--json", "--d"};
    struct Case {
        const char* word;
        std::string name;
        std::vector<std::string> candidates;
    };
    // A bare "--" begins every name, yet it gives neither a name nor candidates. "--json2" is
    // longer than the name it resembles, and "-j" lacks a dash; neither is a prefix.
    const Case cases[] = {
        {"--json", "--json", {}},  {"--j", "--json", {}},  {"--d", "--d", {}},
        {"--dr", "--dry-run", {}}, {"--di", "--diff", {}}, {"--", "", {}},
        {"--x", "", {}},           {"--json2", "", {}},    {"-j", "", {}},
    };
    for (const Case& c : cases) {
        const WordMatch match = matchWord(c.word, names);
        EXPECT_EQ(match.name, c.name) << c.word;
        EXPECT_EQ(match.candidates, c.candidates) << c.word;
    }
    // "--e" begins "--export" and "--ex", so the name stays empty and both come back as
    // candidates, in the order of the list.
    const std::vector<std::string> tied = {"--export", "--import", "--ex"};
    EXPECT_EQ(matchWord("--e", tied).candidates, (std::vector<std::string>{"--export", "--ex"}));
    EXPECT_EQ(matchWord("--e", tied).name, "");
    // One slip is close enough: two neighbours swapped (--exprot), a letter left out (--xport,
    // --mport) or a letter changed. "--emport" is one change from both "--export" and "--import",
    // so both are offered.
    EXPECT_EQ(closeWords("--exprot", tied), (std::vector<std::string>{"--export"}));
    EXPECT_EQ(closeWords("--xport", tied), (std::vector<std::string>{"--export"}));
    EXPECT_EQ(closeWords("--mport", tied), (std::vector<std::string>{"--import"}));
    EXPECT_EQ(closeWords("--emport", tied), (std::vector<std::string>{"--export", "--import"}));
    // Three letters differ from either long name, which is too far.
    EXPECT_EQ(closeWords("--zzzort", tied), std::vector<std::string>{});
    // A word that is already a name gets no suggestion, not even itself.
    EXPECT_EQ(closeWords("--export", tied), std::vector<std::string>{});
    EXPECT_EQ(closeWords("--e", tied), std::vector<std::string>{});  // "--ex" is too short
    EXPECT_EQ(wordList(tied), "'--export', '--import' or '--ex'");
}

// An overlong word must shorten the message, not break the report. The 26 below is the length of
// "Invalid input supplied:  -", which leaves room for 199 - 26 = 173 of the letters.
TEST(ParseCommandLine, AHugeBadSwitchIsReportedCutToFit) {
    RunState state;
    MemoryConsole con;
    std::string huge = "-" + std::string(100000, 'z');
    EXPECT_THROW(parseCommandLine(state, con, {"quelm", huge}), FatalExit);
    // "FATAL ERROR:  " (14) then a message cut at 199 characters, then the line break.
    std::string expected = "FATAL ERROR:  Invalid input supplied:  -" + std::string(199 - 26, 'Z');
    std::string dump = con.screen().dumpText();
    // The report is 14 + 199 = 213 characters, so it wraps over three rows of 80. Dropping the
    // line breaks lets it be compared as one text.
    std::string joined;
    for (char c : dump)
        if (c != '\n') joined += c;
    EXPECT_EQ(joined, expected);
}

// The directory runs to the last separator of either kind and keeps it, and the extension starts
// at the first '.' after that: "SAVE.ONE.TWO" splits into "SAVE" and ".ONE.TWO". Only a colon in
// second place ends a drive, so "C:D:X" has the name "D:X".
TEST(SplitPath, PartsAndJoin) {
    struct Case {
        std::string path, drive, directory, name, extension;
    };
    const Case cases[] = {
        {"E:\\GAMES\\SAVE1.WLD", "E:", "\\GAMES\\", "SAVE1", ".WLD"},
        {"A:OLD.SAV", "A:", "", "OLD", ".SAV"},
        {"D:\\OLD.DIR\\SAVE", "D:", "\\OLD.DIR\\", "SAVE", ""},
        {"SAVE.ONE.TWO", "", "", "SAVE", ".ONE.TWO"},
        {"GAMES/SUB\\X.WLD", "", "GAMES/SUB\\", "X", ".WLD"},
        {"C:D:X", "C:", "", "D:X", ""},
        {"", "", "", "", ""},
        {"DIR/", "", "DIR/", "", ""},
    };
    for (const Case& c : cases) {
        PathParts parts = splitPath(c.path);
        EXPECT_EQ(parts.drive, c.drive) << c.path;
        EXPECT_EQ(parts.directory, c.directory) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.extension, c.extension) << c.path;
        // The parts keep their separators, so joining them must give back the path exactly, an
        // empty one included.
        EXPECT_EQ(joinPath(parts), c.path) << c.path;
    }
}

// The case follows the old extension: ".wld" gives ".wbk", ".Wld" gives ".WBK". A '.' that starts
// the name is no extension, so ".hidden" keeps its name and gains one, in the case of its letters.
// "own.wbk" comes back unchanged, which makes save and backup the same file.
TEST(PosixBackupName, ReplacesTheLastExtensionInItsCase) {
    const std::pair<std::string, std::string> cases[] = {
        {"GAME.WLD", "GAME.WBK"},
        {"a.v1.wld", "a.v1.wbk"},
        {"a.v1", "a.wbk"},
        {"Game1.Wld", "Game1.WBK"},
        {"dir.d/game1.WLD", "dir.d/game1.WBK"},
        {"dir.d/.hidden", "dir.d/.hidden.wbk"},
        {"sub/.HIDDEN", "sub/.HIDDEN.WBK"},
        {"x.12", "x.wbk"},
        {"own.wbk", "own.wbk"},
    };
    for (const auto& [save, backup] : cases) EXPECT_EQ(posixBackupName(save), backup) << save;
}

// The files a command line names, found on a real disk: after "--" the
// word is a POSIX path, before it a DOS name.
TEST(LocateFiles, PosixPathsAfterDoubleDashDosNamesBefore) {
    fixture::TempDir dir;
    const std::filesystem::path d = dir.path();
    // Needs a file system that tells case apart, since Mixed.WLD and mixed.wld have to be two
    // files. Only names are compared below, so the contents do not matter.
    std::filesystem::create_directories(d / "sub.d");
    std::filesystem::create_directories(d / ".hidden/Saves");
    for (const char* name : {"sub.d/GAME1.WLD", ".hidden/Saves/x.wld", "a.v1.wld", "a.v1",
                             "Mixed.WLD", "mixed.wld", "back\\slash.wld", "old.wbk"})
        fixture::writeFile(d / name, {1});
    // Relative names, as a DOS name beginning with '/' would be a switch.
    struct InFolder {
        // Initialised before the constructor's body runs, so it holds the old folder. The
        // destructor goes back there however the test ends, and as inFolder is declared after dir,
        // it does so before dir is destroyed.
        std::filesystem::path before = std::filesystem::current_path();
        explicit InFolder(const std::filesystem::path& to) { std::filesystem::current_path(to); }
        ~InFolder() { std::filesystem::current_path(before); }
    } inFolder(d);
    // The temporary folder's name is known only at run time, and the case that goes through "../"
    // expects it upper-cased in savePath.
    auto upper = [](std::string text) {
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return text;
    };
    struct Case {
        std::vector<std::string> args;
        // The names used on the disk, in the case of the files and folders found there.
        std::string saveFile, backupFile;
        std::string savePath;  // as the screens show it
    };
    // The backup is named after the file that was found: "A.V1" finds a.v1, so its backup is
    // a.wbk. A name that is not found keeps its case after "--" and gains ".WLD", as "new/thing"
    // does. In a DOS name the parts that are not found stay upper-cased: "sub.d/game1" finds the
    // folder but no file GAME1.
    const Case cases[] = {
        {{"--", "sub.d/game1"}, "sub.d/GAME1.WLD", "sub.d/GAME1.WBK", "SUB.D/GAME1.WLD"},
        {{"--", "./sub.d/game1"}, "./sub.d/GAME1.WLD", "./sub.d/GAME1.WBK", "./SUB.D/GAME1.WLD"},
        {{"--", "../" + d.filename().string() + "/sub.d/Game1.wld"},
         "../" + d.filename().string() + "/sub.d/GAME1.WLD",
         "../" + d.filename().string() + "/sub.d/GAME1.WBK",
         "../" + upper(d.filename().string()) + "/SUB.D/GAME1.WLD"},
        {{"--", ".HIDDEN/saves/X"},
         ".hidden/Saves/x.wld",
         ".hidden/Saves/x.wbk",
         ".HIDDEN/SAVES/X.WLD"},
        {{"--", "a.v1.wld"}, "a.v1.wld", "a.v1.wbk", "A.V1.WLD"},
        {{"--", "A.V1"}, "a.v1", "a.wbk", "A.V1"},
        // An exact match first; among other matches the first in byte order.
        {{"--", "mixed.wld"}, "mixed.wld", "mixed.wbk", "MIXED.WLD"},
        {{"--", "MIXED"}, "Mixed.WLD", "Mixed.WBK", "MIXED.WLD"},
        {{"--", "back\\slash"}, "back\\slash.wld", "back\\slash.wbk", "BACK\\SLASH.WLD"},
        {{"--", "new/thing"}, "new/thing.WLD", "new/thing.WBK", "NEW/THING.WLD"},
        {{"--", "old.WBK"}, "old.wbk", "old.wbk", "OLD.WBK"},
        // The DOS form as it always was: a '.' anywhere keeps ".WLD" away,
        // the backup's name ends at the first '.', '\\' separates folders.
        {{"sub.d/game1"}, "sub.d/GAME1", "sub.d/GAME1.WBK", "SUB.D/GAME1"},
        {{"a.v1"}, "a.v1", "A.WBK", "A.V1"},
        {{"sub.d\\game1.wld"}, "sub.d/GAME1.WLD", "sub.d/GAME1.WBK", "SUB.D\\GAME1.WLD"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"quelm"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        RunState state;
        MemoryConsole con;
        PosixFileAccess files;
        parseCommandLine(state, con, words);
        // Gets no words, only the state, so whether the name came after "--" has to be recorded
        // there by parseCommandLine.
        locateFiles(state, files);
        // The last word is the file name; the first is often just "--".
        const std::string& label = c.args.back();
        EXPECT_EQ(state.saveFile, c.saveFile) << label;
        EXPECT_EQ(state.backupFile, c.backupFile) << label;
        EXPECT_EQ(state.savePath, c.savePath) << label;
    }
}

}  // namespace
