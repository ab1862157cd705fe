// The page's file layer (web/page_files.cpp) on a host of the test's own:
// the folder in memory, and any read or write made to fail with the
// browser's reason. What the save checks, in which order it writes, and
// what it reports.
#include "web/page_files.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "web/page_host.h"

namespace {

// Stands in for the browser's side of the file calls. PageFiles reaches its host through plain C
// functions that carry no context, so the state lives in one global that those functions and the
// tests share. Each test, and each case of a loop, starts with `host = {}`; otherwise files,
// failures and recorded writes of the case before would still count.
struct FakeHost {
    std::map<std::string, std::vector<std::uint8_t>> files;
    // Looked up before `files`, so a read of a name can fail whether or not a file is held under
    // it.
    std::map<std::string, std::string> readFails;   // name -> the host's reason
    std::map<std::string, std::string> writeFails;  // name -> the host's reason
    std::vector<std::string> writes;                // names written, in order
    // The reason of the latest failure. A call that succeeds leaves it as it was, so it means
    // something only right after a call returned -1.
    std::string error;
} host;

// strncpy writes no NUL when the text fills the room it is given, so the last byte is set by hand.
// With a capacity of 5, "Games" arrives as "Game". The capacity must be at least 1.
void copyText(const std::string& text, char* out, int capacity) {
    std::strncpy(out, text.c_str(), static_cast<std::size_t>(capacity) - 1);
    out[capacity - 1] = 0;
}

}  // namespace

// The calls the page's JavaScript answers in the browser.
extern "C" {
// The tests here draw nothing and wait for no key, so the calls for glyphs, runs, the screen and
// keys only have to exist.
void quelm_host_glyphs(const std::uint32_t*) {}
int quelm_host_next_run(char*, int) {
    return 0;
}
void quelm_host_show(const std::uint8_t*, int, int) {}
int quelm_host_next_key() {
    return -1;
}
// The first held name in map order that matches without regard to case wins, even if a later one
// matches exactly. With no match the wanted name comes back unchanged, so the caller always gets a
// name to use.
void quelm_host_locate(const char* name, char* found, int capacity) {
    const std::string wanted = name;
    for (const auto& [held, data] : host.files)
        if (strcasecmp(held.c_str(), name) == 0) return copyText(held, found, capacity);
    copyText(wanted, found, capacity);
}
int quelm_host_read(const char* name, std::uint8_t* into, int capacity) {
    if (auto fail = host.readFails.find(name); fail != host.readFails.end()) {
        host.error = fail->second;
        return -1;
    }
    auto file = host.files.find(name);
    if (file == host.files.end()) {
        host.error = "no such file";
        return -1;
    }
    // A file longer than the capacity is cut without an error: 7000 bytes read into 6625 give
    // 6625. The caller learns that a file is too long only by asking for a byte more than it
    // expects.
    const int count = std::min<int>(capacity, static_cast<int>(file->second.size()));
    std::copy_n(file->second.begin(), count, into);
    return count;
}
int quelm_host_write(const char* name, const std::uint8_t* data, int length) {
    // A failing write returns before the file and the record are touched, so `writes` lists only
    // writes that succeeded.
    if (auto fail = host.writeFails.find(name); fail != host.writeFails.end()) {
        host.error = fail->second;
        return -1;
    }
    host.files[name].assign(data, data + length);
    host.writes.push_back(name);
    return 0;
}
void quelm_host_error(char* reason, int capacity) {
    copyText(host.error, reason, capacity);
}
void quelm_host_folder(char* name, int capacity) {
    copyText("Games", name, capacity);
}
void quelm_host_text_modes(const char*, const char*, int, const char*, const char*, int) {}
void quelm_host_end(int, const char*, const char*, const char*) {}
}

namespace {

// Each version is filled with a byte of its own, so comparing a file's contents tells which
// version it holds.
const std::vector<std::uint8_t> kAsRead(6624, 0x11);
const std::vector<std::uint8_t> kEdited(6624, 0x22);
const std::vector<std::uint8_t> kOldBackup(6624, 0x33);

SaveRequest request() {
    SaveRequest r;
    r.savePath = "SAVEGAME.WLD";
    r.backupPath = "SAVEGAME.WBK";
    r.expected = kAsRead;
    // One byte more than the 6624 expected, so that a file that has grown reads as longer and not
    // as equal.
    r.readCapacity = 6625;
    r.backupData = kAsRead;
    r.saveData = kEdited;
    return r;
}

TEST(PageFiles, SavesTheBackupFirstThenTheSaveFile) {
    struct Case {
        const char* what;
        bool saveThere;  // else removed since it was read: the save puts it back
        bool backupThere;
    };
    // All three starts must end alike. A save file that is gone does not count as changed, and is
    // written anew.
    for (const Case& c : {Case{"both there", true, true}, Case{"no backup yet", true, false},
                          Case{"the save file removed meanwhile", false, true}}) {
        host = {};
        if (c.saveThere) host.files["SAVEGAME.WLD"] = kAsRead;
        if (c.backupThere) host.files["SAVEGAME.WBK"] = kOldBackup;
        PageFiles files;
        const SaveReport report = files.saveFiles(request());
        EXPECT_EQ(report.outcome, SaveOutcome::Saved) << c.what;
        EXPECT_EQ(report.backup, FileState::Replaced) << c.what;
        EXPECT_EQ(report.save, FileState::Replaced) << c.what;
        EXPECT_EQ(host.writes, (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << c.what;
        // Indexing the map adds an empty entry for a name not held, so a file that was never
        // written fails the comparison.
        EXPECT_EQ(host.files["SAVEGAME.WBK"], kAsRead) << c.what;
        EXPECT_EQ(host.files["SAVEGAME.WLD"], kEdited) << c.what;
    }
}

TEST(PageFiles, AFileChangedSinceItWasReadComesBackAsFoundAndNothingIsWritten) {
    // One length for each way to differ: a changed byte at the same length, a file that is a byte
    // short, and a longer one.
    for (std::size_t length : {6624u, 6623u, 7000u}) {
        host = {};
        std::vector<std::uint8_t> changed(length, 0x11);
        changed[100] = 0x44;
        if (length == 6623) changed[100] = 0x11;  // the same bytes, one short
        host.files["SAVEGAME.WLD"] = changed;
        PageFiles files;
        const SaveReport report = files.saveFiles(request());
        EXPECT_EQ(report.outcome, SaveOutcome::ChangedOnDisk) << length;
        // Read as far as the request says: up to one byte past a save.
        changed.resize(std::min<std::size_t>(length, 6625));
        EXPECT_EQ(report.found, changed) << length;
        EXPECT_TRUE(host.writes.empty()) << length;
    }
}

TEST(PageFiles, ARefusalComesBeforeAnyWriteAndSaysWhatEachFileHolds) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> readFails, writeFails;
        bool backupThere;
        std::string reason;
        FileState backup;
        bool backupMissing;
        std::vector<std::string> writes;
    };
    // The cases follow the save's steps: reading, writing the backup, writing the save file. A
    // host's reason is passed on behind the file's name, except that "a folder" becomes "not a
    // regular file". `backupMissing` is true only where no backup existed and its write failed; a
    // folder at that name is not a missing backup. In the last case the backup is already replaced
    // when the save file fails, so it is reported as Replaced.
    const Case cases[] = {
        {"a folder at the backup's name",
         {{"SAVEGAME.WBK", "a folder"}},
         {},
         false,
         "SAVEGAME.WBK: not a regular file",
         FileState::AsBefore,
         false,
         {}},
        {"the save file unreadable",
         {{"SAVEGAME.WLD", "permission denied"}},
         {},
         true,
         "SAVEGAME.WLD: permission denied",
         FileState::AsBefore,
         false,
         {}},
        {"the backup not written, none before",
         {},
         {{"SAVEGAME.WBK", "no space left"}},
         false,
         "SAVEGAME.WBK: no space left",
         FileState::AsBefore,
         true,
         {}},
        {"the save file not written after the backup",
         {},
         {{"SAVEGAME.WLD", "the file is in use or read-only"}},
         true,
         "SAVEGAME.WLD: the file is in use or read-only",
         FileState::Replaced,
         false,
         {"SAVEGAME.WBK"}},
    };
    for (const Case& c : cases) {
        host = {};
        host.files["SAVEGAME.WLD"] = kAsRead;
        if (c.backupThere) host.files["SAVEGAME.WBK"] = kOldBackup;
        // Set after the reset above, which would clear them.
        host.readFails = c.readFails;
        host.writeFails = c.writeFails;
        PageFiles files;
        const SaveReport report = files.saveFiles(request());
        EXPECT_EQ(report.outcome, SaveOutcome::NotSaved) << c.what;
        EXPECT_EQ(report.reason, c.reason) << c.what;
        EXPECT_EQ(report.backup, c.backup) << c.what;
        EXPECT_EQ(report.save, FileState::AsBefore) << c.what;
        EXPECT_EQ(report.backupMissing, c.backupMissing) << c.what;
        EXPECT_EQ(host.writes, c.writes) << c.what;
        EXPECT_EQ(host.files["SAVEGAME.WLD"], kAsRead) << c.what;
    }
}

TEST(PageFiles, ReadsLocateAndSayWhyAReadFailed) {
    host = {};
    host.files["savegame.wld"] = kAsRead;
    PageFiles files;
    EXPECT_EQ(files.locate("SAVEGAME.WLD", NameRule::Posix), "savegame.wld");
    EXPECT_EQ(files.locate("OTHER.WLD", NameRule::Posix), "OTHER.WLD");
    std::vector<std::uint8_t> into(10);
    EXPECT_EQ(files.readFile("savegame.wld", into.data(), into.size()), 10u);
    EXPECT_EQ(files.readFile("OTHER.WLD", into.data(), into.size()), std::nullopt);
    // The failure asked for here is that of the read just before, so these checks have to follow
    // it directly.
    EXPECT_EQ(files.lastReadFailure().reason, "no such file");
    EXPECT_EQ(files.lastReadFailure().folder, "Games");
    EXPECT_EQ(files.readStandardInput(into.data(), into.size()), std::nullopt);
}

}  // namespace
