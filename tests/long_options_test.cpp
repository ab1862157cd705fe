#include "driver/long_options.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "memory_files.h"
#include "save_builder.h"

namespace {

struct ModeRun {
    int status;
    std::string out, err;
    int fileCalls;
};

ModeRun runMode(const std::vector<std::string>& args) {
    std::vector<std::string> words{"quelm"};
    words.insert(words.end(), args.begin(), args.end());
    std::size_t at = 0;
    const LongOption* option = findLongOption(words, at);
    if (option == nullptr) return {-1, "", "", 0};
    std::ostringstream out, err;
    // An empty disk, which no mode of the command line may touch unless it names a file.
    fixture::MemoryFiles files;
    int status = runLongOption(*option, {words, at, out, err, files});
    return {status, out.str(), err.str(),
            int(files.reads.size() + files.writes.size()) + files.saves};
}

TEST(LongOptions, TheFirstDoubleDashWordBeforeALoneDoubleDashDecides) {
    struct Case {
        std::vector<std::string> words;  // after the program's name
        const char* mode;                // the mode found, or nullptr for the editor
        std::size_t at;
    };
    const Case cases[] = {
        {{"--help"}, "--help", 1},
        {{"--version"}, "--version", 1},
        {{"save1", "/a", "--version"}, "--version", 3},
        {{"/x", "--help"}, "--help", 2},
        {{"--help", "--version"}, "--help", 1},
        // After a lone "--" every word is a file name.
        {{"--", "--help"}, nullptr, 0},
        {{"save1", "--", "--version"}, nullptr, 0},
        // An unknown "--" word is left to the editor, which refuses it.
        {{"--bogus", "--help"}, nullptr, 0},
        {{"--HELP"}, nullptr, 0},
        {{"--hel"}, nullptr, 0},
        {{"--help=yes"}, nullptr, 0},
        {{"---help"}, nullptr, 0},
        // The DOS switches are not modes.
        {{"-help"}, nullptr, 0},
        {{"/help"}, nullptr, 0},
        {{"-h"}, nullptr, 0},
        {{"/?"}, nullptr, 0},
        {{"-"}, nullptr, 0},
        {{}, nullptr, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words{"quelm"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        std::string label;
        for (const std::string& w : c.words) label += w + " ";
        std::size_t at = 0;
        const LongOption* found = findLongOption(words, at);
        if (c.mode == nullptr) {
            EXPECT_EQ(found, nullptr) << label << "found " << found->name;
        } else {
            ASSERT_NE(found, nullptr) << label;
            EXPECT_STREQ(found->name, c.mode) << label;
            EXPECT_EQ(at, c.at) << label;
        }
    }
    std::size_t at = 0;
    EXPECT_EQ(findLongOption({"--help"}, at), nullptr) << "the program's own name is not looked at";
}

TEST(LongOptions, HelpPrintsTheUsageAndTouchesNoFile) {
    ModeRun run = runMode({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, usageText());
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.fileCalls, 0);

    const std::string& text = run.out;
    EXPECT_EQ(text.rfind("Usage: quelm [switches] [save file]\n", 0), 0u) << text;
    const char* parts[] = {
        "quelm [switches] -- [save file]",
        "/ASSUME, -a",
        "/HELP, /?",
        "  --   ",
        "quelm -- /home/me/saves/game1",
        "SAVEGAME.WLD",
        "SAVEGAME.WBK",
        "Saved Game Summary keys:",
        "Pilot display keys:",
        "F10",
        "F6",
        "Exit status: 0 after ESC or F10, 1 after a fatal error",
        "man quelm",
    };
    for (const char* part : parts) EXPECT_NE(text.find(part), std::string::npos) << part;
    // Every mode of the table is in the synopsis and in the list.
    for (const LongOption& option : longOptionTable()) {
        EXPECT_NE(text.find(std::string("       quelm ") + option.name), std::string::npos)
            << option.name;
        EXPECT_NE(text.find(std::string("\n  ") + option.name), std::string::npos) << option.name;
    }
    for (const std::string& line : fixture::lines(text))
        EXPECT_LE(line.size(), 80u) << "too wide for the terminal the editor needs: " << line;
}

TEST(LongOptions, VersionPrintsTheNameAndVersion) {
    ModeRun run = runMode({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "quelm 1.41\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.fileCalls, 0);
}

TEST(LongOptions, OutputThatCannotBeWrittenFailsTheMode) {
    std::vector<std::string> words{"quelm", "--help"};
    std::size_t at = 0;
    const LongOption* help = findLongOption(words, at);
    ASSERT_NE(help, nullptr);
    std::ostream closed(nullptr);  // every write fails, as on a closed standard output
    std::ostringstream err;
    fixture::MemoryFiles files;
    EXPECT_EQ(runLongOption(*help, {words, at, closed, err, files}), 2);
    EXPECT_EQ(err.str(), "quelm: --help: the output could not be written\n");
}

TEST(LongOptions, TableRowsAreWellFormed) {
    std::set<std::string> names;
    for (const LongOption& option : longOptionTable()) {
        std::string name = option.name;
        EXPECT_EQ(name.rfind("--", 0), 0u) << name;
        EXPECT_GT(name.size(), 2u) << "a lone -- ends the switches";
        EXPECT_NE(option.handler, nullptr) << name;
        EXPECT_NE(std::string(option.usage), "") << name;
        EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
    }
}

}  // namespace
