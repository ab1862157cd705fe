/*
 * Checks the lines a run ends with: how it ended, which files were written, and the command that
 * restores kept edits. Each test fills a RunState by hand and compares the text that closingLine
 * or keptLine makes of it, so a change of wording there has to be made here too. Where real files
 * matter, they are put in a temporary folder and the state goes through locateFiles before
 * closingLine, as the names would otherwise not match the disk. A real shell reads the quoted
 * names back.
 */
#include "driver/after_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "driver/command_line.h"
#include "files/posix_files.h"
#include "save_builder.h"

namespace {

// Changes only ASCII a to z. Whole paths go through it, folder included, so that a name spelled as
// on disk can only come from locateFiles looking it up.
std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

TEST(ClosingLine, SaysWhatBecameOfTheFiles) {
    struct Case {
        const char* label;
        bool saved;
        int fieldsChanged, seriesChanged, signal;
        std::string line;
    };
    // Signal 0 stands for an end by key. A change in either count is enough for "changes
    // discarded". Signal 40 has no name to show, so its number is printed.
    const Case cases[] = {
        {"ESC, nothing changed", false, 0, 0, 0, "quelm: nothing changed; no file written"},
        {"F10 after an edit", false, 1, 0, 0, "quelm: changes discarded (F10); no file written"},
        {"F10 after the load trimmed a list", false, 0, 1, 0,
         "quelm: changes discarded (F10); no file written"},
        {"Ctrl-C after an edit", false, 1, 0, SIGINT,
         "quelm: ended by Ctrl-C; changes discarded, no file written"},
        {"Ctrl-\\ after an edit", false, 1, 0, SIGQUIT,
         "quelm: ended by Ctrl-\\; changes discarded, no file written"},
        {"SIGTERM, nothing changed", false, 0, 0, SIGTERM,
         "quelm: ended by SIGTERM; nothing changed, no file written"},
        {"SIGHUP after an edit", false, 0, 1, SIGHUP,
         "quelm: ended by SIGHUP; changes discarded, no file written"},
        {"another signal", false, 1, 1, 40,
         "quelm: ended by signal 40; changes discarded, no file written"},
    };
    for (const Case& c : cases) {
        RunState state;
        if (c.saved) state.saved = Saved{};
        state.fieldsChanged = static_cast<std::int16_t>(c.fieldsChanged);
        state.seriesChanged = static_cast<std::int16_t>(c.seriesChanged);
        EXPECT_EQ(closingLine(state, c.signal), c.line) << c.label;
    }
}

TEST(ClosingLine, AfterARefusedSaveSaysWhatItWrote) {
    struct Case {
        const char* label;
        FileState backup;  // what the refused save left the backup
        std::string backupFile;
        int signal;
        std::string line;
    };
    // Replaced and NotDurable give the same wording, since in both the backup was written;
    // AsBefore gives the plain line. In the last row the backup has the save file's own name,
    // which turns the text to "written again as it was".
    const Case cases[] = {
        {"refused before any byte, F10", FileState::AsBefore, "SAVEGAME.WBK", 0,
         "quelm: changes discarded (F10); no file written"},
        {"the backup in place before the save file failed, F10", FileState::Replaced,
         "SAVEGAME.WBK", 0,
         "quelm: changes discarded (F10); only SAVEGAME.WBK was written, by the save that "
         "failed: it holds SAVEGAME.WLD as it was"},
        {"the same, then SIGTERM", FileState::NotDurable, "SAVEGAME.WBK", SIGTERM,
         "quelm: ended by SIGTERM; changes discarded, only SAVEGAME.WBK was written, by the save "
         "that failed: it holds SAVEGAME.WLD as it was"},
        {"its own backup", FileState::Replaced, "SAVEGAME.WLD", 0,
         "quelm: changes discarded (F10); only SAVEGAME.WLD was written again as it was, by the "
         "save that failed"},
    };
    for (const Case& c : cases) {
        RunState state;
        state.saveFile = "SAVEGAME.WLD";
        state.backupFile = c.backupFile;
        state.fieldsChanged = 1;
        // The reason is filled in but appears in none of the expected lines, which tell only what
        // became of the files.
        state.refused = NotSaved{.reason = "SAVEGAME.WLD: refused", .backup = c.backup};
        EXPECT_EQ(closingLine(state, c.signal), c.line) << c.label;
    }
}

TEST(ClosingLine, ASaveNamesBothFilesAsTheyAreOnDisk) {
    fixture::TempDir dir;
    std::filesystem::create_directory(dir / "Saves");
    fixture::writeFile(dir / "Saves/game1.wld", {1});
    fixture::writeFile(dir / "Saves/GAME1.WBK", {1});
    fixture::writeFile(dir / "Saves/own.wbk", {1});
    const std::string folder = (dir / "Saves").string();
    // This one state is carried through the rest of the test: new paths need locateFiles again,
    // and what over holds stays until it is replaced or reset.
    RunState state;
    state.saved = Saved{};
    state.fieldsChanged = 1;
    PosixFileAccess files;
    // The expected line has the folder in its real case, game1.wld in lower case and GAME1.WBK in
    // upper, so each part must have been matched against the disk.
    state.savePath = upper(folder + "/GAME1.WLD");
    state.backupPath = upper(folder + "/GAME1.WBK");
    locateFiles(state, files);
    EXPECT_EQ(closingLine(state, 0), "quelm: saved " + folder +
                                         "/game1.wld; the file as it was read is in " + folder +
                                         "/GAME1.WBK");
    // After a yes to save over a file changed on disk, the backup holds that
    // file as it was found, not as it was read; the games say what was merged.
    struct Newer {
        const char* label;
        bool byGame;
        std::vector<int> merged, lost;
        std::string middle;
    };
    // Games are printed by the numbers held, 0 included, and joined as a list: {3} gives "game 3",
    // {0, 6} "games 0 and 6", {1, 3, 5} "games 1, 3 and 5". An empty list adds no words.
    const Newer newer[] = {
        {"replaced whole", false, {}, {}, ""},
        {"merged, one game from disk",
         true,
         {3},
         {},
         " with the changes made on disk to game 3 merged in"},
        {"merged, three games from disk",
         true,
         {1, 3, 5},
         {},
         " with the changes made on disk to games 1, 3 and 5 merged in"},
        {"merged, the disk's changes already in the edits", true, {}, {}, ""},
        {"overwritten where both changed",
         true,
         {2},
         {0, 6},
         " with the changes made on disk to game 2 merged in; the edits replaced the changes "
         "made on disk to games 0 and 6"},
        {"overwritten, nothing else from disk",
         true,
         {},
         {4},
         "; the edits replaced the changes made on disk to game 4"},
    };
    for (const Newer& c : newer) {
        state.saved->over = OverChangedFile{c.byGame, c.merged, c.lost};
        EXPECT_EQ(closingLine(state, 0), "quelm: saved " + folder + "/game1.wld" + c.middle +
                                             "; the file as changed on disk is in " + folder +
                                             "/GAME1.WBK")
            << c.label;
    }
    // Without this the next line would speak of the file as changed on disk instead of as it was
    // read.
    state.saved->over.reset();
    // A name holding a terminal's control sequences is shown escaped.
    fixture::writeFile(dir / "Saves/t\x1b]0;x\x07.wld", {1});
    state.savePath = upper(folder + "/T\x1b]0;X\x07.WLD");
    // No such backup is on disk, so its name stays in the upper case given, while the folder
    // before it is still found in its real case.
    state.backupPath = upper(folder + "/T\x1b]0;X\x07.WBK");
    locateFiles(state, files);
    EXPECT_EQ(closingLine(state, 0), "quelm: saved " + folder +
                                         "/t\\033]0;x\\007.wld; the file as it was read is in " +
                                         folder + "/T\\033]0;X\\007.WBK");
    state.savePath = state.backupPath = upper(folder + "/OWN.WBK");
    locateFiles(state, files);
    EXPECT_EQ(closingLine(state, 0),
              "quelm: saved " + folder +
                  "/own.wbk; it is its own backup, so the file as it was read is not kept");
    state.saved->over = OverChangedFile{true, {5}, {}};
    EXPECT_EQ(closingLine(state, 0),
              "quelm: saved " + folder +
                  "/own.wbk with the changes made on disk to game 5 merged in; it is its own "
                  "backup, so the file as changed on disk is not kept");
}

// What a shell makes of `word`: the one argument it gives printf.
std::string shellReads(const std::string& word) {
    // The word goes in as it is, so the shell splits and expands it as if typed. Bare, saves/game
    // 1.wld would be two arguments, and printf, using its format again for the second, would give
    // saves/game1.wld, which does not match.
    const std::string command = "printf '%s' " + word;
    std::FILE* out = ::popen(command.c_str(), "r");
    if (out == nullptr) return "no shell";
    std::string read;
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        read.append(buffer, n);
    ::pclose(out);
    return read;
}

// The command that restores kept edits names the save file as a shell takes
// it back, whatever the name holds but for what a terminal could act on,
// which is escaped as every name on standard error is.
TEST(KeptLine, TheRestoreCommandNamesTheFileAsAShellTakesIt) {
    struct Case {
        std::string name;
        std::string word;  // as the line gives it
        bool exact;        // a shell reads it back as the name
    };
    // A plain name stays bare; a space, quote, backslash or dollar brings single quotes. A quote
    // inside has to close them, stand escaped and open them again: 'Bob' then \' then 's
    // game.WLD'.
    const Case cases[] = {
        {"SAVEGAME.WLD", "SAVEGAME.WLD", true},
        {"saves/game 1.wld", "'saves/game 1.wld'", true},
        {"Bob's game.WLD", R"('Bob'\''s game.WLD')", true},
        {R"(a\b.wld)", R"('a\b.wld')", true},
        {"$HOME;rm.wld", "'$HOME;rm.wld'", true},
        // Shown safely, so that no byte of it acts on the terminal; a shell
        // reads the escape as it stands.
        {"a\x1b]0;x\x07.wld", R"('a\033]0;x\007.wld')", false},
    };
    const std::string start =
        "the changes were not saved: they are kept as generation 2 (quelm --restore 2 -- ";
    for (const Case& c : cases) {
        RunState state;
        state.saveFile = c.name;
        state.keptGeneration = 2;
        const std::string line = keptLine(state);
        // Has to stop the test on a mismatch: the lengths below count on both ends being there,
        // and on a shorter line substr could throw.
        ASSERT_TRUE(line.starts_with(start) && line.ends_with(")")) << line;
        const std::string word = line.substr(start.size(), line.size() - start.size() - 1);
        EXPECT_EQ(word, c.word) << c.name;
        if (c.exact) {
            EXPECT_EQ(shellReads(word), c.name) << c.name;
        }
    }
}

}  // namespace
