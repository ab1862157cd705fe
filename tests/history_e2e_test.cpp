// The history of replaced files through the built program, each test with a
// state folder of its own: the saves that keep generations, --history,
// FILE@{N}, --restore, the edits kept when a run ends early, the bound, the
// modes, a history that cannot be written, links planted in it, and saves
// of one file at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <thread>

#include "files/history.h"
#include "run_quelm.h"
#include "save_builder.h"
#include "tmux_session.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using fixture::ProgramRun;
using fixture::TempDir;
// In the order the program writes the keys.
using Json = nlohmann::ordered_json;

// Game 0's bronze stars +1, then ESC twice: the summary, and the save.
const std::string kEditAndSave = std::string("0") + '\0' + "M+\x1b\x1b";

SaveImage bronzeStarsUp(SaveImage image, int by = 1) {
    image.slot(0).set(Slot::bronzeStars, image.slot(0).get(Slot::bronzeStars) + by);
    return image;
}

// A patch of game 2's first pilot's kills, for --import.
std::string killsPatch(int kills) {
    return R"({"games": [{"slot": 2, "pilots": [{"row": 0, "kills": )" + std::to_string(kills) +
           "}]}]}";
}

// A save file's folder and a state folder of its own, and runs of the
// program with that state folder (or with `environment` changed as given:
// a name with an empty value is unset).
struct HistoryFolder {
    TempDir dir;
    TempDir state;
    std::vector<std::pair<std::string, std::string>> environment;

    HistoryFolder() { environment = {{"XDG_STATE_HOME", state.path().string()}}; }

    ProgramRun run(const std::vector<std::string>& args, const std::string& keys = "",
                   const std::function<bool()>& more = {}) const {
        return fixture::runQuelmWith(dir.path().string(), args, keys, [&] {
            ::unsetenv("QUELM_HISTORY");
            for (const auto& [name, value] : environment) {
                if (value.empty())
                    ::unsetenv(name.c_str());
                else
                    ::setenv(name.c_str(), value.c_str(), 1);
            }
            return !more || more();
        });
    }
    void write(const std::string& name, const std::string& text) const {
        fixture::writeFile(dir / name, Bytes(text.begin(), text.end()));
    }
    Bytes save() const { return fixture::readFile(dir / "SAVEGAME.WLD"); }
    // The generations as --history --json gives them, newest first.
    std::vector<Json> generations() const {
        ProgramRun listed = run({"--history", "--json"});
        EXPECT_EQ(listed.status, 0) << listed.errors;
        std::vector<Json> rows;
        std::istringstream lines(listed.output);
        for (std::string line; std::getline(lines, line);) rows.push_back(Json::parse(line));
        return rows;
    }
    // Every file under the state folder, by its path there.
    std::vector<fs::path> stateFiles() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(state.path()))
            found.push_back(fs::relative(entry.path(), state.path()));
        std::sort(found.begin(), found.end());
        return found;
    }
    // The stored contents: files named by a digest in the save file's folder.
    std::size_t contentCount() const {
        std::size_t count = 0;
        for (const fs::path& file : stateFiles())
            if (file.filename().string().size() == 64 && fs::is_regular_file(state / file)) ++count;
        return count;
    }
};

std::string digestOf(const Bytes& bytes) {
    return sha256Hex(bytes);
}

// Generation N's bytes, through --restore's own reader: --export of
// FILE@{N} gives its source record, whose digest names the bytes.
std::string exportedDigest(const HistoryFolder& folder, const std::string& word) {
    ProgramRun run = folder.run({"--export", word});
    EXPECT_EQ(run.status, 0) << word << ": " << run.errors;
    if (run.status != 0) return {};
    return Json::parse(run.output)["source"]["sha256"];
}

TEST(History, SavesAndAnImportAreListedComparedAndTheOriginalComesBackWhole) {
    // The original as the player has it: of the proper length, longer (bytes
    // after the games) and shorter (the last game cut).
    for (std::size_t length : {kImageSize, kImageSize + 77, std::size_t{6000}}) {
        SCOPED_TRACE("a file of " + std::to_string(length) + " bytes");
        HistoryFolder folder;
        Bytes original = fixture::bytesOf(fixture::threeGameImage());
        original.resize(length, 0xA5);
        fixture::writeFile(folder.dir / "SAVEGAME.WLD", original);

        EXPECT_EQ(folder.run({}, kEditAndSave).status, 0);
        const Bytes afterFirst = folder.save();
        EXPECT_EQ(folder.run({}, kEditAndSave).status, 0);
        const Bytes afterSecond = folder.save();
        folder.write("kills.json", killsPatch(321));
        ProgramRun imported = folder.run({"--import", "kills.json"});
        ASSERT_EQ(imported.status, 0) << imported.errors;
        EXPECT_EQ(imported.errors, "");

        // Newest first: the file each save replaced, by what, and the games
        // that differ from the file now (the import changed game 2, the
        // editor game 0).
        ProgramRun listed = folder.run({"--history"});
        EXPECT_EQ(listed.status, 0) << listed.errors;
        const std::regex row(R"( *(\d+)  \d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (\w+) +(\d+) bytes  )"
                             R"(games differing: (.*))");
        std::vector<std::string> seen;
        for (const std::string& line : fixture::lines(listed.output)) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(line, match, row)) << line;
            seen.push_back(match[1].str() + " " + match[2].str() + " " + match[3].str() + " " +
                           match[4].str());
        }
        const std::string lengthText = std::to_string(length);
        EXPECT_EQ(seen, (std::vector<std::string>{"1 import 6624 2", "2 editor 6624 0, 2",
                                                  "3 editor " + lengthText + " 0, 2"}));
        const std::vector<Json> rows = folder.generations();
        ASSERT_EQ(rows.size(), 3u);
        const Bytes* replaced[] = {&afterSecond, &afterFirst, &original};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]["sha256"], digestOf(*replaced[i])) << "generation " << i + 1;
            EXPECT_EQ(rows[i]["merged"], false);
            EXPECT_TRUE(std::regex_match(rows[i]["time"].get<std::string>(),
                                         std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
        }
        std::vector<std::string> keys;
        for (const auto& [key, value] : rows[0].items()) keys.push_back(key);
        EXPECT_EQ(keys, (std::vector<std::string>{"number", "time", "madeBy", "merged", "length",
                                                  "sha256", "gamesDiffering"}));
        EXPECT_EQ(rows[0]["gamesDiffering"], Json::array({2}));

        // A generation is a file word: the last edit, and generation 3 is
        // the original byte for byte.
        ProgramRun diff = folder.run({"--diff", "SAVEGAME@{1}", "SAVEGAME"});
        EXPECT_EQ(diff.status, 1) << diff.errors;
        EXPECT_NE(diff.output.find("game 2 pilots[0].kills: 0 -> 321"), std::string::npos)
            << diff.output;
        EXPECT_EQ(folder.run({"--diff", "SAVEGAME@{1}"}).output, diff.output);
        EXPECT_EQ(exportedDigest(folder, "SAVEGAME@{3}"), digestOf(original));

        const Bytes afterImport = folder.save();
        ProgramRun restored = folder.run({"--restore", "3"});
        EXPECT_EQ(restored.status, 0) << restored.errors;
        EXPECT_NE(restored.output.find("SAVEGAME.WLD: generation 3 ("), std::string::npos)
            << restored.output;
        EXPECT_NE(restored.output.find(", editor) restored; the file it replaced is in "
                                       "SAVEGAME.WBK and is generation 1"),
                  std::string::npos)
            << restored.output;
        EXPECT_EQ(folder.save(), original);
        EXPECT_EQ(fixture::readFile(folder.dir / "SAVEGAME.WBK"), afterImport);
        // The restore is a save like any other: it can itself be undone.
        const std::vector<Json> after = folder.generations();
        ASSERT_EQ(after.size(), 4u);
        EXPECT_EQ(after[0]["madeBy"], "restore");
        EXPECT_EQ(after[0]["sha256"], digestOf(afterImport));
        EXPECT_EQ(folder.run({"--restore", "1"}).status, 0);
        EXPECT_EQ(digestOf(folder.save()), after[0]["sha256"]);
    }
}

TEST(History, WordsNumbersAndFilesWithoutAHistory) {
    HistoryFolder folder;
    fixture::writeImage(folder.dir / "SAVEGAME.WLD", fixture::threeGameImage());
    // No generations yet: nothing listed, status 0.
    ProgramRun empty = folder.run({"--history"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.output, "");
    EXPECT_EQ(empty.errors, "");
    EXPECT_EQ(folder.run({}, kEditAndSave).status, 0);

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string errors;
    };
    const Case cases[] = {
        {{"--restore", "2"}, 2, "quelm: --restore: SAVEGAME.WLD: no generation 2: there is 1\n"},
        {{"--export", "SAVEGAME@{4}"}, 2, "quelm: SAVEGAME.WLD@{4}: no generation 4: there is 1\n"},
        {{"--restore", "0"},
         2,
         "quelm: usage: quelm --restore N [SAVE]: N is a generation's number, 1 to 100, as quelm "
         "--history lists them\n"},
        {{"--restore", "101"}, 2, ""},
        // A word that holds a generation's form is no number, whatever it ends in.
        {{"--restore", "1}@{1"},
         2,
         "quelm: usage: quelm --restore N [SAVE]: N is a generation's number, 1 to 100, as quelm "
         "--history lists them\n"},
        {{"--import", "p.json", "SAVEGAME@{1}"},
         2,
         "quelm: usage: quelm --import [--dry-run | --output OUT] [--force] [--json] JSON [SAVE]: "
         "a generation of the history is "
         "read-only; quelm --restore N SAVE puts one back\n"},
        // Not a generation's number: a file's name, which is not there.
        {{"--check", "SAVEGAME@{0}"}, 2, ""},
    };
    for (const Case& c : cases) {
        ProgramRun run = folder.run(c.args);
        EXPECT_EQ(run.status, c.status) << c.args.back() << run.errors;
        if (!c.errors.empty()) {
            EXPECT_EQ(run.errors, c.errors) << c.args.back();
        }
    }
    // A file that has the exact name wins over the generation it spells.
    fixture::writeImage(folder.dir / "SAVEGAME@{1}.WLD", fixture::oneGameImage());
    EXPECT_EQ(exportedDigest(folder, "SAVEGAME@{1}"),
              digestOf(fixture::bytesOf(fixture::oneGameImage())));
    EXPECT_EQ(exportedDigest(folder, "SAVEGAME.WLD@{1}"),
              digestOf(fixture::bytesOf(fixture::threeGameImage())));
}

TEST(History, OneFileHasOneHistoryHoweverItIsNamedInTheStateFolderOfTheHome) {
    HistoryFolder folder;
    // A relative XDG_STATE_HOME is ignored, as the XDG rules say: the home's.
    folder.environment = {{"XDG_STATE_HOME", "relative/state"},
                          {"HOME", folder.state.path().string()}};
    fs::create_directory(folder.dir / "saves");
    fixture::writeImage(folder.dir / "saves/SAVEGAME.WLD", fixture::threeGameImage());
    fs::create_directory_symlink(folder.dir / "saves", folder.dir / "link");
    EXPECT_EQ(folder.run({"saves\\savegame"}, kEditAndSave).status, 0);
    folder.write("kills.json", killsPatch(7));
    EXPECT_EQ(
        folder.run({"--import", "kills.json", (folder.dir / "link/SAVEGAME.WLD").string()}).status,
        0);
    EXPECT_FALSE(fs::exists(folder.dir / "relative"));
    ASSERT_TRUE(fs::is_directory(folder.state / ".local/state/quelm/history"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.state / ".local/state/quelm/history"),
                            fs::directory_iterator()),
              1);
    ProgramRun listed = folder.run({"--history", "--json", "link/SAVEGAME.WLD"});
    EXPECT_EQ(fixture::lines(listed.output).size(), 2u) << listed.output << listed.errors;
}

TEST(History, AHundredAndOneSavesKeepAHundredAndIdenticalContentsOnce) {
    HistoryFolder folder;
    fixture::writeImage(folder.dir / "SAVEGAME.WLD", fixture::threeGameImage());
    const std::string first = digestOf(folder.save());
    for (int i = 1; i <= 101; ++i) {
        folder.write("kills.json", killsPatch(i));
        ASSERT_EQ(folder.run({"--import", "kills.json"}).status, 0) << i;
    }
    const std::vector<Json> rows = folder.generations();
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows.back()["number"], 100);
    // The oldest (the original) is gone, with its bytes.
    for (const Json& row : rows) EXPECT_NE(row["sha256"], first);
    EXPECT_EQ(folder.contentCount(), 100u);

    // Two saves that replace the same bytes keep them once, under two rows.
    folder.write("kills.json", killsPatch(100));
    ASSERT_EQ(folder.run({"--import", "kills.json"}).status, 0);
    folder.write("kills.json", killsPatch(101));
    ASSERT_EQ(folder.run({"--import", "kills.json"}).status, 0);
    const std::vector<Json> now = folder.generations();
    ASSERT_EQ(now.size(), 100u);
    EXPECT_EQ(now[0]["sha256"], now[2]["sha256"]);
    EXPECT_EQ(folder.contentCount(), 99u);
}

TEST(History, TurnedOffNothingIsWrittenAndAHistoryThatCannotBeWrittenLetsTheSaveThrough) {
    {
        HistoryFolder folder;
        folder.environment.push_back({"QUELM_HISTORY", "0"});
        fixture::writeImage(folder.dir / "SAVEGAME.WLD", fixture::threeGameImage());
        ProgramRun run = folder.run({}, kEditAndSave);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(folder.save(), fixture::bytesOf(bronzeStarsUp(fixture::threeGameImage())));
        EXPECT_TRUE(folder.stateFiles().empty());
        ProgramRun listed = folder.run({"--history"});
        EXPECT_EQ(listed.status, 2);
        EXPECT_EQ(listed.errors,
                  "quelm: --history: SAVEGAME.WLD: the history is off (QUELM_HISTORY=0)\n");
    }
    struct Case {
        const char* label;
        std::function<void(HistoryFolder&)> arrange;
        std::string note;  // a part of the note the save leaves
    };
    const Case cases[] = {
        {"a state folder that is a file",
         [](HistoryFolder& f) {
             fixture::writeFile(f.state / "file", {});
             f.environment = {{"XDG_STATE_HOME", (f.state / "file").string()}};
         },
         "Not a directory"},
        {"no HOME",
         [](HistoryFolder& f) {
             f.environment = {{"XDG_STATE_HOME", ""}, {"HOME", ""}};
         },
         "HOME is not set to a folder, so there is no history folder"},
        {"a planted link where the history's folder goes",
         [](HistoryFolder& f) {
             fs::create_directories(f.state / "elsewhere");
             fs::create_directory_symlink(f.state / "elsewhere", f.state / "quelm");
         },
         "/quelm: a link, which the history does not follow"},
    };
    for (const Case& c : cases) {
        HistoryFolder folder;
        c.arrange(folder);
        fixture::writeImage(folder.dir / "SAVEGAME.WLD", fixture::threeGameImage());
        ProgramRun run = folder.run({}, kEditAndSave);
        EXPECT_EQ(run.status, 0) << c.label;
        EXPECT_EQ(folder.save(), fixture::bytesOf(bronzeStarsUp(fixture::threeGameImage())))
            << c.label;
        EXPECT_EQ(fixture::readFile(folder.dir / "SAVEGAME.WBK"),
                  fixture::bytesOf(fixture::threeGameImage()))
            << c.label;
        EXPECT_EQ(run.errors.rfind("quelm: no generation of SAVEGAME.WLD was kept (the history "
                                   "could not be written: ",
                                   0),
                  0u)
            << c.label << ": " << run.errors;
        EXPECT_NE(run.errors.find(c.note), std::string::npos) << c.label << ": " << run.errors;
        if (fs::exists(folder.state / "elsewhere")) {
            EXPECT_TRUE(fs::is_empty(folder.state / "elsewhere")) << c.label;
        }
    }
}

TEST(History, AReadOnlyStateFolderLetsTheSaveThroughWithItsNote) {
    if (::geteuid() != 0) GTEST_SKIP() << "runs the editor as another user, which needs root";
    HistoryFolder folder;
    fs::permissions(folder.dir.path(), fs::perms::all);
    fixture::writeImage(folder.dir / "SAVEGAME.WLD", fixture::threeGameImage());
    ::chown((folder.dir / "SAVEGAME.WLD").c_str(), fixture::kNobody, fixture::kNobody);
    // The state folder is root's: the other user may not write it.
    fs::permissions(folder.state.path(), fs::perms::owner_all | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read |
                                             fs::perms::others_exec);
    fixture::ReachableBinary binary;
    ProgramRun run = fixture::runQuelmWith(
        folder.dir.path().string(), {}, kEditAndSave,
        [&] {
            ::setenv("XDG_STATE_HOME", folder.state.path().c_str(), 1);
            return fixture::becomeUser(fixture::kNobody);
        },
        binary.path());
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(folder.save(), fixture::bytesOf(bronzeStarsUp(fixture::threeGameImage())));
    EXPECT_NE(run.errors.find("quelm: no generation of SAVEGAME.WLD was kept (the history could "
                              "not be written: " +
                              folder.state.path().string() + "/quelm: Permission denied)"),
              std::string::npos)
        << run.errors;
}

TEST(History, ItsFoldersAndFilesAreTheUsersAloneWhateverTheUmaskAndNoLinkIsFollowed) {
    for (mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}}) {
        HistoryFolder folder;
        fixture::writeImage(folder.dir / "SAVEGAME.WLD", fixture::threeGameImage());
        ::chmod((folder.dir / "SAVEGAME.WLD").c_str(), 0666);
        // The state folder itself is made too, as the XDG rules ask: 0700.
        folder.environment = {{"XDG_STATE_HOME", (folder.state / "made/state").string()}};
        ProgramRun run = folder.run({}, kEditAndSave, [mask] {
            ::umask(mask);
            return true;
        });
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");
        ASSERT_EQ(folder.generations().size(), 1u);
        for (const fs::path& file : folder.stateFiles()) {
            struct stat st {};
            ASSERT_EQ(::lstat((folder.state / file).c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, S_ISDIR(st.st_mode) ? 0700u : 0600u)
                << file << " with umask " << mask;
        }
    }
    // Links planted inside the history: its index and a generation's name.
    HistoryFolder folder;
    fixture::writeImage(folder.dir / "SAVEGAME.WLD", fixture::threeGameImage());
    ASSERT_EQ(folder.run({}, kEditAndSave).status, 0);
    fs::path index;
    for (const fs::path& file : folder.stateFiles())
        if (file.filename() == "index") index = folder.state / file;
    ASSERT_FALSE(index.empty());
    const Bytes outside = {'k', 'e', 'e', 'p'};
    fixture::writeFile(folder.state / "outside", outside);
    fs::remove(index);
    fs::create_symlink(folder.state / "outside", index);
    ProgramRun run = folder.run({}, kEditAndSave);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.errors.find("/index: a link, which the history does not follow)"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(fixture::readFile(folder.state / "outside"), outside);
    ProgramRun listed = folder.run({"--history"});
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(fixture::readFile(folder.state / "outside"), outside);
}

// Two editors and an import save one file at once, a few times over: every
// save that replaced the file has its row, each holding the file it
// replaced, and the history reads whole. No save fails: each waits for the
// one under way to end. An editor whose keys run out at a second question
// (the file changed again while it merged) keeps its edits as an unsaved
// generation.
TEST(History, TwoEditorsAndAnImportAtOnceKeepEveryGeneration) {
    HistoryFolder folder;
    fixture::writeImage(folder.dir / "SAVEGAME.WLD", fixture::threeGameImage());
    int replaced = 0, unsaved = 0;
    for (int round = 0; round < 5; ++round) {
        folder.write("kills.json", killsPatch(round + 1));
        std::vector<std::thread> threads;
        ProgramRun runs[3];
        // The editors answer yes when asked to merge the other's save.
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] { runs[i] = folder.run({}, kEditAndSave + "y"); });
        threads.emplace_back([&] { runs[2] = folder.run({"--import", "kills.json"}); });
        for (std::thread& thread : threads) thread.join();
        for (int i = 0; i < 3; ++i) {
            const ProgramRun& run = runs[i];
            // 1: an editor's keys ran out; 2: the import found the file
            // changed since it read it.
            const int other = i < 2 ? 1 : 2;
            EXPECT_TRUE(run.status == 0 || run.status == other) << i << ": " << run.status;
            EXPECT_EQ(run.errors.find("the save failed"), std::string::npos)
                << i << ": " << run.errors;
            replaced += run.status == 0 ? 1 : 0;
            if (run.status == 1) {
                EXPECT_NE(run.errors.find("they are kept as generation 1"), std::string::npos)
                    << run.errors;
                ++unsaved;
            }
        }
    }
    const std::vector<Json> rows = folder.generations();
    // Each round replaced the file at least once.
    EXPECT_GE(replaced, 5);
    EXPECT_EQ(static_cast<int>(rows.size()), replaced + unsaved);
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(),
                            [](const Json& row) { return row["madeBy"] == "unsaved"; }),
              unsaved);
    std::set<std::string> digests;
    for (const Json& row : rows) digests.insert(row["sha256"].get<std::string>());
    EXPECT_EQ(folder.contentCount(), digests.size());
    for (std::size_t n = 1; n <= rows.size(); ++n)
        EXPECT_EQ(exportedDigest(folder, "SAVEGAME@{" + std::to_string(n) + "}"),
                  rows[n - 1]["sha256"]);
}

// Sets an environment variable for the test's own process (a tmux server
// started now takes it), and puts it back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(History, SignalsAndAClosedPaneKeepTheEditsAsAnUnsavedGeneration) {
    struct Case {
        const char* label;
        int signal;  // 0: the pane is closed
        std::string closing;
    };
    const std::string kept =
        "the changes were not saved: they are kept as generation 1 (quelm --restore 1 -- "
        "SAVEGAME.WLD)";
    const Case cases[] = {
        {"SIGHUP", SIGHUP, "quelm: ended by SIGHUP; " + kept},
        {"SIGTERM", SIGTERM, "quelm: ended by SIGTERM; " + kept},
        {"a closed pane", 0, ""},
    };
    for (const Case& c : cases) {
        HistoryFolder folder;
        const ScopedVariable state("XDG_STATE_HOME", folder.state.path().string());
        const Bytes original = fixture::bytesOf(fixture::threeGameImage());
        fixture::writeFile(folder.dir / "SAVEGAME.WLD", original);
        {
            fixture::TmuxSession term(folder.dir.path(), {});
            ASSERT_TRUE(term.waitForText("Saved Game Summary")) << c.label << term.text();
            term.keys({"0"});
            ASSERT_TRUE(term.waitForText("Alpha")) << c.label << term.text();
            term.keys({"Right"});
            const std::string before = term.text();
            term.keys({"+"});
            ASSERT_TRUE(term.waitFor([&](const std::string& now) { return now != before; }))
                << c.label;
            std::optional<pid_t> pid = term.editorPid();
            ASSERT_TRUE(pid) << c.label;
            if (c.signal != 0) {
                ::kill(*pid, c.signal);
                EXPECT_EQ(term.exitStatus(), 128 + c.signal) << c.label << term.history();
                EXPECT_NE(term.joinedHistory().find(c.closing), std::string::npos)
                    << c.label << term.joinedHistory();
            } else {
                term.tmux({"kill-pane"});
            }
            // Gone, and so done with the history.
            for (int i = 0; i < 1000 && ::kill(*pid, 0) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_NE(::kill(*pid, 0), 0) << c.label;
        }
        EXPECT_EQ(folder.save(), original) << c.label << ": the save file is not touched";
        EXPECT_EQ(folder.dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << c.label;
        const std::vector<Json> rows = folder.generations();
        ASSERT_EQ(rows.size(), 1u) << c.label;
        EXPECT_EQ(rows[0]["madeBy"], "unsaved") << c.label;
        EXPECT_EQ(rows[0]["sha256"],
                  digestOf(fixture::bytesOf(bronzeStarsUp(fixture::threeGameImage()))))
            << c.label;
        EXPECT_EQ(rows[0]["gamesDiffering"], Json::array({0})) << c.label;
        // Put back as any other generation.
        ProgramRun restored = folder.run({"--restore", "1"});
        EXPECT_EQ(restored.status, 0) << c.label << restored.errors;
        EXPECT_EQ(folder.save(), fixture::bytesOf(bronzeStarsUp(fixture::threeGameImage())))
            << c.label;
    }
}

TEST(History, F10AfterARefusedSaveKeepsTheEditsAndAPlainF10DoesNot) {
    for (bool refused : {true, false}) {
        HistoryFolder folder;
        const ScopedVariable state("XDG_STATE_HOME", folder.state.path().string());
        // One byte more than a save keeps: ESC is refused, the edits stay.
        Bytes original = fixture::bytesOf(fixture::threeGameImage());
        if (refused) original.resize((std::size_t{1} << 20) + 1, 0xE7);
        fixture::writeFile(folder.dir / "SAVEGAME.WLD", original);
        fixture::TmuxSession term(folder.dir.path(), {});
        ASSERT_TRUE(term.waitForText("Saved Game Summary")) << term.text();
        term.keys({"0", "Right", "+"});
        ASSERT_TRUE(term.waitForText("Bronze Star       1")) << term.text();
        term.keys({"Escape"});
        ASSERT_TRUE(term.waitForText("Saved Game Summary")) << term.text();
        if (refused) {
            term.keys({"Escape"});
            ASSERT_TRUE(term.waitForText("Unable to save changes")) << term.text();
            term.keys({"x"});
            ASSERT_TRUE(term.waitFor([](const std::string& text) {
                return text.find("Unable to save changes") == std::string::npos;
            }));
        }
        term.keys({"F10"});
        ASSERT_TRUE(term.waitForText("Changes will be lost, Exit?")) << term.text();
        term.keys({"y"});
        EXPECT_EQ(term.exitStatus(), 0) << term.text();
        EXPECT_EQ(folder.save(), original) << refused;
        const std::string after = term.joinedHistory();
        if (!refused) {
            EXPECT_NE(after.find("quelm: changes discarded (F10); no file written"),
                      std::string::npos)
                << after;
            EXPECT_TRUE(folder.generations().empty());
            continue;
        }
        EXPECT_NE(after.find("quelm: F10 after the save failed; the changes were not saved: they "
                             "are kept as generation 1 (quelm --restore 1 -- SAVEGAME.WLD)"),
                  std::string::npos)
            << after;
        const std::vector<Json> rows = folder.generations();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["madeBy"], "unsaved");
        EXPECT_EQ(rows[0]["sha256"],
                  digestOf(fixture::bytesOf(bronzeStarsUp(fixture::threeGameImage()))));
    }
}

}  // namespace
