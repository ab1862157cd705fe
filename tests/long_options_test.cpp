#include "driver/long_options.h"

#include <gtest/gtest.h>

#include <fstream>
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
        // A prefix names the one mode it begins, as getopt_long takes it.
        {{"--hel"}, "--help", 1},
        {{"--ver"}, "--version", 1},
        {{"--e", "save1"}, "--export", 1},
        {{"save1", "--ch"}, "--check", 2},
        {{"--versions"}, nullptr, 0},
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

std::string sourceFile(const std::string& name) {
    std::ifstream file(std::string(QUELM_SOURCE_DIR) + "/" + name);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_TRUE(file) << name;
    return text.str();
}

std::string firstLineWith(const std::string& text, const std::string& part) {
    for (const std::string& line : fixture::lines(text))
        if (line.find(part) != std::string::npos) return line;
    return "";
}

// --version as GNU programs print it: the name and version alone on the
// first line, then the copyright, the licence and the lack of warranty; the
// copyright holder is the one the licence file names.
TEST(LongOptions, VersionNamesTheProgramTheCopyrightTheLicenceAndNoWarranty) {
    ModeRun run = runMode({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.fileCalls, 0);

    const std::vector<std::string> lines = fixture::lines(run.out);
    ASSERT_GE(lines.size(), 4u) << run.out;
    struct Case {
        std::size_t line;
        const char* starts;
        const char* holds;
    };
    const Case cases[] = {
        {0, "quelm 1.41", "quelm 1.41"},
        {1, "Copyright (C) ", "the QUELM developers"},
        {2, "License MIT", "MIT"},
        {lines.size() - 1, "There is NO WARRANTY", "NO WARRANTY"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lines[c.line].rfind(c.starts, 0), 0u)
            << "line " << c.line << ": " << lines[c.line];
        EXPECT_NE(lines[c.line].find(c.holds), std::string::npos) << lines[c.line];
    }
    EXPECT_EQ(lines[0], "quelm 1.41") << "the first line holds the name and the version only";
    for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;

    const std::string text = sourceFile("LICENSE");
    EXPECT_EQ(text.rfind("MIT License\n", 0), 0u);
    const std::string holder = firstLineWith(text, "Copyright (c) ");
    ASSERT_FALSE(holder.empty());
    EXPECT_EQ(lines[1], "Copyright (C) " + holder.substr(std::string("Copyright (c) ").size()));
}

// --help ends, as GNU programs' usage does, with where problems are
// reported: in the manual, which the package ships (it ships no README).
TEST(LongOptions, HelpEndsWithTheManualAndWhereToReportProblems) {
    const std::vector<std::string> lines = fixture::lines(runMode({"--help"}).out);
    ASSERT_GE(lines.size(), 3u);
    struct Case {
        std::size_t fromEnd;
        const char* holds;
    };
    const Case cases[] = {
        {3, "man quelm"},
        {2, "Report problems where you obtained QUELM from; man quelm says under BUGS"},
        {1, "what a report needs"},
    };
    for (const Case& c : cases) {
        const std::string& line = lines[lines.size() - c.fromEnd];
        EXPECT_NE(line.find(c.holds), std::string::npos) << line;
    }
    // The manual's BUGS section holds the README's "Reporting problems" in
    // full: where to report, and what a report needs.
    const std::string manual = sourceFile("doc/quelm.1");
    const std::size_t bugs = manual.find("\n.SH BUGS\n");
    ASSERT_NE(bugs, std::string::npos);
    const std::string section = manual.substr(bugs, manual.find("\n.SH ", bugs + 1) - bugs);
    for (const char* holds : {"the issue tracker of the", "developers@quelm.invalid",
                              "quelm \\-\\-version", "echo $TERM", "a copy of\nthe save file"})
        EXPECT_NE(section.find(holds), std::string::npos) << holds;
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
