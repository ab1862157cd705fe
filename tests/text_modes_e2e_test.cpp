// The text modes through the built program, on files in a folder: what each
// prints and returns, and which files it leaves as they were.
#include <gtest/gtest.h>
#include <spawn.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "key_input.h"
#include "latin1_locale.h"
#include "run_quelm.h"
#include "save_builder.h"
#include "savedata/field_catalogue.h"
#include "tools/demo_save.h"

namespace {

namespace fs = std::filesystem;
using fixture::runQuelm;

// A folder holding the demo save under a lower-case name, as a user's disk may.
struct DemoFolder {
    // A new directory for each DemoFolder, so what one test writes can't be seen by another.
    fixture::TempDir dir;
    // Stays as it was written to disk: tests copy this image, make the expected edit on the copy
    // and compare its bytes with the file the program left.
    SaveImage demo = demo::demoImage();
    // The save is on disk as soon as the object exists, and it is the one file there, which the
    // directory listings below count on.
    DemoFolder() { fixture::writeImage(dir / "demo.wld", demo); }
    std::vector<std::uint8_t> read(const std::string& name) const {
        return fixture::readFile(dir / name);
    }
    // Copies the text byte for byte, adding no newline and keeping a NUL inside it; the documents
    // that are not quite JSON depend on that.
    void write(const std::string& name, const std::string& text) const {
        fixture::writeFile(dir / name, {text.begin(), text.end()});
    }
};

TEST(TextModesRun, ExportPrintsTheWholeFileAndWritesNothing) {
    DemoFolder folder;
    fixture::ProgramRun run = runQuelm(folder.dir.path().string(), {"--export", "demo"}, "");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    // parse throws on anything but one complete document, so a stray line before or after the JSON
    // on standard output fails the test.
    nlohmann::json doc = nlohmann::json::parse(run.output);
    EXPECT_EQ(doc["format"], "quelm-save");
    // One record for each of the slots 0 to 7, in slot order, which is why index 6 below is game
    // 6.
    ASSERT_EQ(doc["games"].size(), 8u);
    EXPECT_EQ(doc["games"][6]["gameName"], "Last Stand");
    EXPECT_EQ(folder.dir.entries(), (std::vector<std::string>{"demo.wld"}));

    // Without a file word the mode falls back on SAVEGAME.WLD, which this folder lacks. The second
    // line of the message tells the user where that name came from.
    fixture::ProgramRun missing = runQuelm(folder.dir.path().string(), {"--export"}, "");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.output, "");
    // The path is made canonical because the program names the folder it resolved, and a temporary
    // directory may be reached through a symbolic link.
    EXPECT_EQ(missing.errors,
              "quelm: Unable to open SAVEGAME.WLD: no such file (looked in " +
                  std::filesystem::canonical(folder.dir.path()).string() +
                  ")\n"
                  "quelm: --export named no file, so it took SAVEGAME.WLD as the save file\n");
}

TEST(TextModesRun, ImportSavesAsEscDoesAndAnUnchangedDocumentWritesNothing) {
    // The steps below share this folder and depend on their order: the first import makes the
    // backup that --diff reads, and the later runs expect the save as that import left it.
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    // A pilot is chosen by its "row", not by its position in the array: this single element
    // changes pilots[6], the other pilots keep their values.
    folder.write("patch.json", R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})");
    fixture::ProgramRun run = runQuelm(at, {"--import", "patch.json", "demo"}, "");
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.output,
              "game 0 pilots[6].kills: 1 -> 30\n"
              "demo.wld: saved; the file as read is in demo.wbk\n");
    // The same edit made on the image in memory. Comparing whole files shows that the import
    // changed the two bytes of that number at most and nothing around them.
    SaveImage expected = folder.demo;
    expected.slot(0).set(Pilot::of(6, Pilot::kills), 30);
    EXPECT_EQ(folder.read("demo.wld"), fixture::bytesOf(expected));
    // The backup follows the case of the file found.
    EXPECT_EQ(folder.read("demo.wbk"), fixture::bytesOf(folder.demo));
    // The listing would also show a temporary file left over from the save.
    EXPECT_EQ(folder.dir.entries(),
              (std::vector<std::string>{"demo.wbk", "demo.wld", "patch.json"}));

    // The backup against the save: that one edit.
    fixture::ProgramRun diff = runQuelm(at, {"--diff", "demo"}, "");
    // Status 1 means that differences were found, as with diff itself; 2 is kept for errors. A
    // script can tell the two apart without reading the output.
    EXPECT_EQ(diff.status, 1) << diff.errors;
    EXPECT_EQ(diff.output, "game 0 pilots[6].kills: 1 -> 30\n");

    // Again: nothing left to change, so neither file is touched.
    fixture::writeImage(folder.dir / "demo.wbk", fixture::patternImage());
    fixture::ProgramRun again = runQuelm(at, {"--import", "patch.json", "demo"}, "");
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.output, "demo.wld: no change; nothing written\n");
    // The backup was filled with a pattern before this run. Had the import written a backup
    // anyway, the save's bytes would stand in place of the pattern.
    EXPECT_EQ(folder.read("demo.wbk"), fixture::bytesOf(fixture::patternImage()));

    // A refused document: status 2, the place named, both files as they were.
    folder.write("bad.json", R"({"games": [{"slot": 0, "gameName": "gone"}]})");
    // The document is well-formed JSON with a known key, so it gets past the reader and is refused
    // for its value: a name beginning with 'g' would make an occupied slot read as empty.
    fixture::ProgramRun bad = runQuelm(at, {"--import", "bad.json", "demo"}, "");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.output, "");
    EXPECT_EQ(bad.errors,
              "quelm: bad.json: /games/0/gameName, game 0 gameName: begins with 'g', which "
              "marks an empty slot\nquelm: nothing written\n");
    // The save still carries the edit of the first import and the backup still the pattern, so a
    // refusal comes before either file is opened for change.
    EXPECT_EQ(folder.read("demo.wld"), fixture::bytesOf(expected));
    EXPECT_EQ(folder.read("demo.wbk"), fixture::bytesOf(fixture::patternImage()));
}

// A number is the value it denotes, whatever form a tool wrote it in (jq
// and Python may write 30.0); only one that is no integer is refused.
TEST(TextModesRun, ImportTakesNumbersThatDenoteIntegersAsThoseIntegers) {
    // One folder serves all the cases, which works because they are dry runs: each number is
    // compared with the same stored value, 1.
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    struct Case {
        // Kept as text and spliced into the document as it stands. Built with a JSON library, 3e1
        // or 300E-1 would be written out again in that library's own form.
        const char* number;
        int status;
        std::string output, errors;
    };
    // 3e1 and 300E-1 both denote 30, and 1.0e0 is the 1 already stored, so that case has no change
    // and status 0. The two refusals come from different stages: 30.5 is a readable number that
    // the field rejects, so its pointer is given, while 1e400 stops the reader, which knows the
    // line and column only. The text before the number is 54 characters long, hence column 55.
    const Case cases[] = {
        {"30.0", 1, "game 0 pilots[6].kills: 1 -> 30\n", ""},
        {"3e1", 1, "game 0 pilots[6].kills: 1 -> 30\n", ""},
        {"300E-1", 1, "game 0 pilots[6].kills: 1 -> 30\n", ""},
        {"-0", 1, "game 0 pilots[6].kills: 1 -> 0\n", ""},
        {"1.0e0", 0, "", ""},
        {"30.5", 2, "",
         "quelm: -: /games/0/pilots/0/kills, game 0 pilots[6].kills: 30.5 is not a whole number "
         "(int16, -32768 to 32767)\nquelm: nothing written\n"},
        {"1e400", 2, "",
         "quelm: -:1:55: expected a number within the range of a double (up to about 1.8e308), "
         "found '1e400'\nquelm: nothing written\n"},
    };
    for (const Case& c : cases) {
        const std::string doc =
            std::string(R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": )") + c.number +
            "}]}]}";
        // The "-" takes the document from standard input, so the cases need no file of their own.
        fixture::ProgramRun run = runQuelm(at, {"--import", "--dry-run", "-", "demo"}, doc);
        EXPECT_EQ(run.status, c.status) << c.number << "\n" << run.errors;
        // The closing line follows from the status: none on standard output for a refusal, "would
        // change" for 1, "no change" for 0.
        const std::string last = c.status == 2   ? ""
                                 : c.status == 1 ? "demo.wld: would change as listed; nothing "
                                                   "written (dry run)\n"
                                                 : "demo.wld: no change; nothing written\n";
        EXPECT_EQ(run.output, c.output + last) << c.number;
        EXPECT_EQ(run.errors, c.errors) << c.number;
    }
}

TEST(TextModesRun, DiffAfterAnEditSavedWithEscListsThatEdit) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    // Game 3, the first ace status toggled (section 2), then ESC twice.
    const std::string keys = "3" + kRight + kRight + "+" + kEsc + kEsc;
    // With no mode switch the word opens the editor, and the keys are fed to it as its standard
    // input.
    fixture::ProgramRun edit = runQuelm(at, {"demo"}, keys);
    // A failed editor run ends the test here, as the comparison below needs the backup that the
    // editor writes when it saves.
    ASSERT_EQ(edit.status, 0);
    // With one file word, --diff compares the backup with the save: the old value, 3, is from
    // demo.wbk and the new one, 1, from demo.wld.
    fixture::ProgramRun diff = runQuelm(at, {"--diff", "demo"}, "");
    EXPECT_EQ(diff.status, 1) << diff.errors;
    EXPECT_EQ(diff.output, "game 3 aceStatus[0]: 3 -> 1\n");
    // Naming the backup twice compares it with itself, the plain case of two equal files: no
    // output and status 0.
    fixture::ProgramRun both = runQuelm(at, {"--diff", "demo.wbk", "demo.wbk"}, "");
    EXPECT_EQ(both.status, 0) << both.errors;
    EXPECT_EQ(both.output, "");
}

TEST(TextModesRun, CheckStatusesAndWordsTheModesRefuse) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    // A file without findings gives no line at all, so the status and the empty output say the
    // same thing.
    fixture::ProgramRun clean = runQuelm(at, {"--check", "demo"}, "");
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.output, "");

    SaveImage damaged = folder.demo;
    // The ranks run from 0 to 5, so 9 has no entry in the table. The value is written straight
    // into the image, since an import would refuse it.
    damaged.slot(1).set(Pilot::of(2, Pilot::rank), 9);
    fixture::writeImage(folder.dir / "odd.wld", damaged);
    // The "--" ends the switches, and the word after it is still completed with the extension,
    // finding odd.wld.
    fixture::ProgramRun found = runQuelm(at, {"--check", "--", "odd"}, "");
    EXPECT_EQ(found.status, 1);
    EXPECT_EQ(found.output,
              "game 1 pilots[2].rank: 9: outside its table (0 to 5); the screens show ????\n");

    struct Case {
        std::vector<std::string> args;
        std::string errors;
    };
    // Four ways to be refused: a file that is not there, a file word before the switch, an unknown
    // switch, and too many files. The names in the first message show the default extension in
    // upper case, since no file was found whose case could be used.
    const Case cases[] = {
        {{"--check", "nothere"},
         "quelm: Unable to open nothere.WLD: no such file (looked in " +
             std::filesystem::canonical(at).string() + ")\n"},
        {{"demo", "--check"}, "quelm: --check takes its files after it, not demo\n"},
        {{"--export", "-x"},
         "quelm: --export has no switch -x (-- before a file name that begins with '-')\n"
         "quelm: try 'quelm --help' for the switches and options\n"},
        {{"--diff", "a", "b", "c"},
         "quelm: usage: quelm --diff [--json] [SAVE] | quelm --diff [--json] A B\n"},
    };
    for (const Case& c : cases) {
        fixture::ProgramRun run = runQuelm(at, c.args, "");
        EXPECT_EQ(run.status, 2) << c.args[0];
        EXPECT_EQ(run.errors, c.errors);
    }
    std::vector<std::uint8_t> longer = fixture::bytesOf(folder.demo);
    // 6624 + 8 bytes. The games themselves are the demo's, which has no findings, so the length is
    // the one thing left to report.
    longer.resize(6632, 0);
    fixture::writeFile(folder.dir / "long.wld", longer);
    fixture::ProgramRun length = runQuelm(at, {"--check", "long"}, "");
    // A wrong length counts as a finding, status 1, not as a file that can't be read, which would
    // be 2.
    EXPECT_EQ(length.status, 1);
    EXPECT_EQ(length.output, "length: 6632 bytes: long by 8 (a save file has 6624)\n");
    // No .wbk has appeared beside the saves: checking and refusing leave the folder alone.
    EXPECT_EQ(folder.dir.entries(), (std::vector<std::string>{"demo.wld", "long.wld", "odd.wld"}));
}

// A script that trusts "no difference" (a git diff driver) must not be told
// that two files are the same that cmp tells apart: the games alone read
// alike when a file is cut short or has bytes after them.
TEST(TextModesRun, DiffComparesTheLengthsAndTheBytesAfterTheGames) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    const std::vector<std::uint8_t> demo = fixture::bytesOf(folder.demo);
    std::vector<std::uint8_t> longer = demo;
    // 6624 + 13 = 6637, the new length in the first case. The filler is not zero, so it can't be
    // mistaken for padding.
    longer.resize(demo.size() + 13, 0x2a);
    fixture::writeFile(folder.dir / "long.wld", longer);
    std::vector<std::uint8_t> otherTail = longer;
    // One bit changed in the sixth byte after the games. Offsets count from the start of the file,
    // so this is 6624 + 5 = 6629.
    otherTail[demo.size() + 5] ^= 1;
    fixture::writeFile(folder.dir / "tail.wld", otherTail);
    // A slot is 6624 / 8 = 828 bytes, so game 6 begins at 4968 and the cut at 5500 falls 532 bytes
    // into it. Games 0 to 5 are whole and equal, which makes game 6 the first to differ.
    std::vector<std::uint8_t> cut(demo.begin(), demo.begin() + 5500);
    fixture::writeFile(folder.dir / "cut.wld", cut);

    struct Case {
        const char* label;
        std::vector<std::string> args;
        int status;
        std::string output;
    };
    // "long" and "long.wld" lead to the same file, once by way of the added extension. The third
    // case has equal lengths and equal games, so the tail is its sole difference.
    const Case cases[] = {
        {"13 bytes appended", {"--diff", "demo", "long"}, 1, "length: 6624 -> 6637\n"},
        {"the same bytes appended", {"--diff", "long", "long.wld"}, 0, ""},
        {"one length, other bytes after the games",
         {"--diff", "long", "tail"},
         1,
         "bytes after the games: differ from file byte 6629 on\n"},
        // Game 6 (occupied) reads as zeros from its byte 532 on: its fields differ too.
        {"cut short", {"--diff", "demo", "cut"}, 1, "length: 6624 -> 5500\ngame 6 "},
    };
    for (const Case& c : cases) {
        fixture::ProgramRun run = runQuelm(at, c.args, "");
        EXPECT_EQ(run.status, c.status) << c.label << "\n" << run.errors;
        // Compares as much of the output as the case gives. For the file cut short that is the
        // length line and the start of the next, since many fields follow.
        EXPECT_EQ(run.output.substr(0, c.output.size()), c.output) << c.label;
        // A trailing space in the expected text marks a prefix; the other cases must match to the
        // end, so that an extra line can't slip through.
        if (!c.output.ends_with(' ')) {
            EXPECT_EQ(run.output, c.output) << c.label;
        }
        EXPECT_EQ(run.errors, "") << c.label;
    }

    auto firstDifference = [&](const std::string& a, const std::string& b) {
        fixture::ProgramRun run = runQuelm(at, {"--diff", "--json", a, b}, "");
        EXPECT_EQ(run.status, 1) << run.errors;
        // at(0) throws if the list is empty, so a missing difference fails the test instead of
        // being compared as null.
        return nlohmann::json::parse(run.output)["differences"].at(0);
    };
    // The length is reported as a field of the export's source record, and comes first even though
    // the games are equal here.
    EXPECT_EQ(firstDifference("demo", "long"), nlohmann::json::parse(R"({"pointer":
        "/source/length", "field": "length", "old": 6624, "new": 6637,
        "message": "6624 -> 6637"})"));
    // The bytes after the games have no place in the export but its digest.
    const nlohmann::json tail = firstDifference("long", "tail");
    // The expected digests are taken from the program's own export, so this checks that --diff and
    // --export agree on them, not how the digest is computed.
    auto digest = [&](const char* name) {
        return nlohmann::json::parse(
            runQuelm(at, {"--export", name}, "").output)["source"]["sha256"];
    };
    EXPECT_EQ(tail["pointer"], "/source/sha256");
    // The digest says that the tails differ, the offset says where: the byte changed above.
    EXPECT_EQ(tail["offset"], 6629);
    EXPECT_EQ(tail["field"], "bytes after the games");
    EXPECT_EQ(tail["old"], digest("long"));
    EXPECT_EQ(tail["new"], digest("tail"));
}

// An export edited (as with jq) and imported after the game wrote the file:
// refused, whichever game the edit is in, until it is exported again or its
// record removed; a rank changed alone takes its label along.
TEST(TextModesRun, AStaleExportIsRefusedAndLabelsFollowTheirValues) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    // Taken before the save is changed below. Its source record keeps the length and digest of the
    // demo, and those are what the import compares with the file it finds.
    fixture::ProgramRun exported = runQuelm(at, {"--export", "demo"}, "");
    ASSERT_EQ(exported.status, 0) << exported.errors;
    SaveImage byTheGame = folder.demo;
    // Stands for the game writing its save after the export: game 3 gets a value the export does
    // not know.
    byTheGame.slot(3).set(Slot::victory, 210);
    fixture::writeImage(folder.dir / "demo.wld", byTheGame);
    // Game 3 is the one that changed on disk, game 0 is not. Both edits must be refused, because
    // the digest covers the whole file and can't tell which game is out of date. Without that,
    // importing the full export would put the old game 3 back.
    for (int game : {0, 3}) {
        // Parsed anew for each game so that the second document has one edit, not two.
        // ordered_json keeps the keys in the order of the export, as an edit by a tool would.
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(exported.output);
        doc["games"][static_cast<std::size_t>(game)]["victory"] = 130;
        folder.write("edited.json", doc.dump(2));
        fixture::ProgramRun run = runQuelm(at, {"--import", "edited.json", "demo"}, "");
        EXPECT_EQ(run.status, 2) << game;
        EXPECT_EQ(run.output, "") << game;
        // Searches for the fixed part of the message and leaves out the digests, which depend on
        // the demo's contents.
        EXPECT_NE(run.errors.find("quelm: demo.wld changed since edited.json was exported from "
                                  "it: the export's \"source\" says 6624 bytes, SHA-256 "),
                  std::string::npos)
            << run.errors;
        EXPECT_NE(run.errors.find("quelm: export it again and make the changes in the new export, "
                                  "or remove \"source\" from edited.json to apply the document "
                                  "to the file as it is now\nquelm: nothing written\n"),
                  std::string::npos)
            << run.errors;
        // The file still holds the value written by the game, and the listing below shows that no
        // backup was made either.
        EXPECT_EQ(folder.read("demo.wld"), fixture::bytesOf(byTheGame));
    }
    EXPECT_EQ(folder.dir.entries(), (std::vector<std::string>{"demo.wld", "edited.json"}));

    // Exported again: a rank changed alone, its label left as exported; a
    // label changed to the new value's; a label given as null.
    fixture::ProgramRun again = runQuelm(at, {"--export", "demo"}, "");
    // This export was made from the changed file, so its source record matches and the edits go
    // through to the field checks.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(again.output);
    // Three ways a label may stand beside a changed rank: left at the old value's text, set to the
    // new value's, or null. In each the number decides.
    doc["games"][0]["pilots"][0]["rank"] = 4;
    doc["games"][0]["pilots"][1]["rank"] = 3;
    doc["games"][0]["pilots"][1]["rankLabel"] = "MAJ";
    doc["games"][0]["pilots"][2]["rank"] = 0;
    doc["games"][0]["pilots"][2]["rankLabel"] = nullptr;
    folder.write("edited.json", doc.dump(2));
    fixture::ProgramRun run = runQuelm(at, {"--import", "edited.json", "demo"}, "");
    EXPECT_EQ(run.status, 0) << run.errors;
    // The labels produce no lines of their own. The comparison of bytes below bears this out:
    // nothing but the three ranks has changed.
    EXPECT_EQ(run.output,
              "game 0 pilots[0].rank: 2 -> 4\n"
              "game 0 pilots[1].rank: 1 -> 3\n"
              "game 0 pilots[2].rank: 1 -> 0\n"
              "demo.wld: saved; the file as read is in demo.wbk\n");
    SaveImage expected = byTheGame;
    expected.slot(0).set(Pilot::of(0, Pilot::rank), 4);
    expected.slot(0).set(Pilot::of(1, Pilot::rank), 3);
    expected.slot(0).set(Pilot::of(2, Pilot::rank), 0);
    EXPECT_EQ(folder.read("demo.wld"), fixture::bytesOf(expected));
    // The backup is the file as the import found it, with the game's own change, not the demo as
    // first written.
    EXPECT_EQ(folder.read("demo.wbk"), fixture::bytesOf(byTheGame));
}

// True when `text` holds a byte that a terminal acts on: ESC, BEL, or the
// one-byte CSI in UTF-8 (U+009B) or raw.
bool holdsRawControl(const std::string& text) {
    // The byte 0x9B is also the last byte of some ordinary UTF-8 characters, such as U+011B, so
    // this test suits output that holds none of them. It looks at the raw bytes, whatever charset
    // they are meant in.
    return text.find('\x1b') != std::string::npos || text.find('\x07') != std::string::npos ||
           text.find("\xc2\x9b") != std::string::npos || text.find('\x9b') != std::string::npos;
}

TEST(TextModesRun, NamesKeysAndValuesFromOutsideAreShownEscaped) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    // Sets the window title, rings, clears the screen.
    const std::string evil = "\x1b]2;owned\x07\x1b[2J";
    // The same text as the lines must show it: a control byte becomes a backslash and three octal
    // digits, 0x1B as \033 and 0x07 as \007, and the printable characters stay.
    const std::string shownEvil = R"(\033]2;owned\007\033[2J)";
    const std::string missing =
        ": no such file (looked in " + std::filesystem::canonical(at).string() + ")";
    // The leading x keeps this file apart from the bare name, which has to stay missing for the
    // cases that fail to open it.
    fixture::writeImage(folder.dir / ("x" + evil + ".wld"), folder.demo);
    // Two unknown keys, one spelled with JSON escapes, one with the raw UTF-8 bytes of U+009B. The
    // literal is closed after \x9b because the 2 that follows is a hex digit and would be taken
    // into the escape.
    folder.write("keys.json", R"({"games": [{"slot": 0, "\u001b]2;owned\u0007\u001b[2J": 1, )"
                              "\"\xc2\x9b"
                              R"(2J": 0}]})");
    // In the raw literal the escapes reach the file as text; the control characters come into
    // being when the program decodes the JSON string.
    folder.write("value.json", R"({"games": [{"slot": "\u009b2J\u007f"}]})");
    folder.write("patch.json", R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})");
    // Here the ESC byte itself stands inside the string, which JSON forbids. The key's opening
    // quote is column 24, so the reader stops at column 25.
    folder.write("raw.json", "{\"games\": [{\"slot\": 0, \"" + evil + "\": 1}]}");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string output, errors;
    };
    const Case cases[] = {
        {{"--check", evil}, 2, "", "quelm: Unable to open " + shownEvil + ".WLD" + missing + "\n"},
        {{"--diff", evil},
         2,
         "",
         "quelm: Unable to open " + shownEvil + ".WBK" + missing + "\nquelm: " + shownEvil +
             ".WBK is the backup of " + shownEvil + ".WLD, written when the editor saves\n" +
             "quelm: Unable to open " + shownEvil + ".WLD" + missing + "\n"},
        {{"--import", evil, "demo"}, 2, "", "quelm: Unable to open " + shownEvil + missing + "\n"},
        {{evil, "--export"},
         2,
         "",
         "quelm: --export takes its files after it, not " + shownEvil + "\n"},
        {{"--export", "-" + evil},
         2,
         "",
         "quelm: --export has no switch -" + shownEvil +
             " (-- before a file name that begins with '-')\n"
             "quelm: try 'quelm --help' for the switches and options\n"},
        {{"--import", "keys.json", "demo"},
         2,
         "",
         "quelm: keys.json: /games/0/" + shownEvil + ", game 0 " + shownEvil +
             ": is no field of a game\n"
             "quelm: keys.json: /games/0/\\302\\2332J, game 0 \\302\\2332J: is no field of a game\n"
             "quelm: nothing written\n"},
        {{"--import", "value.json", "demo"},
         2,
         "",
         "quelm: value.json: /games/0/slot, a game: slot \"\\u009b2J\\u007f\" is not 0 to 7\n"
         "quelm: nothing written\n"},
        {{"--import", "raw.json", "demo"},
         2,
         "",
         "quelm: raw.json:1:25: expected a character of the string, found the control byte "
         "\\033, which JSON writes as \\u001b\nquelm: nothing written\n"},
        {{"--import", "patch.json", "x" + evil},
         0,
         "game 0 pilots[6].kills: 1 -> 30\nx" + shownEvil +
             ".wld: saved; the file as read is in x" + shownEvil + ".wbk\n",
         ""},
    };
    for (const Case& c : cases) {
        const std::string label = c.args[0] + " " + c.args[1];
        fixture::ProgramRun run = runQuelm(at, c.args, "");
        EXPECT_EQ(run.status, c.status) << label;
        EXPECT_EQ(run.output, c.output) << label;
        EXPECT_EQ(run.errors, c.errors) << label;
        // Checks the bytes apart from the expected text, so that a raw control written into an
        // expectation by mistake would still fail.
        EXPECT_FALSE(holdsRawControl(run.output)) << label;
        EXPECT_FALSE(holdsRawControl(run.errors)) << label;
    }
}

// Names from outside in the lines on standard output and standard error
// reach a terminal in its own character set: under a Latin-1 (or the C)
// locale, the bytes C3 9D of U+00DD are Ã and OSC, which would retitle an
// xterm's window, so every byte from 0x80 up is shown in octal there, as ls
// -b does; under UTF-8 the name is shown as it is. JSON is always UTF-8,
// its C1 controls written as \u0080 to \u009f.
TEST(TextModesRun, LinesFollowTheLocalesCharsetAndJsonEscapesC1Controls) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    SaveImage damaged = folder.demo;
    // The byte 0x07 in the name is a finding, so --check has a line to print with both a file name
    // and a text from inside the save.
    fixture::setText(damaged.slot(1), Slot::gameName, "A\a");  // shown as "A•"
    const std::string dd = "x\xc3\x9d";                        // U+00DD
    // Two files with awkward names: this one has findings, the other, named by the single
    // character U+009B, has none.
    fixture::writeImage(folder.dir / (dd + ".wld"), damaged);
    fixture::writeImage(folder.dir / "\xc2\x9b.wld", folder.demo);  // U+009B, CSI
    fixture::TempDir locales;
    // Empty when the locale could not be built on this machine. The locale goes into a directory
    // of its own, away from the saves.
    const std::optional<std::string> latin1 = fixture::latin1Locale(locales.path());

    struct Locale {
        const char* label;
        std::string lcAll;
        bool utf8;
    };
    // The first two are tried in any case. Latin-1 joins them if it was built, named by whatever
    // string the fixture returned.
    std::vector<Locale> tried = {{"UTF-8", "C.UTF-8", true}, {"C", "C", false}};
    if (latin1) tried.push_back({"Latin-1", *latin1, false});
    for (const Locale& locale : tried) {
        auto run = [&](const std::vector<std::string>& args) {
            return fixture::runQuelmWith(at, args, "", [&] {
                ::setenv("LOCPATH", locales.path().c_str(), 1);
                // LC_ALL outranks LANG and the other LC_ variables, so the settings of whoever
                // runs the tests don't matter. LOCPATH, set just before, is where glibc looks for
                // the locale that was built.
                return ::setenv("LC_ALL", locale.lcAll.c_str(), 1) == 0;
            });
        };
        // C3 9D in octal is 303 235. The x is ASCII and stays in either form.
        const std::string name = locale.utf8 ? dd : "x\\303\\235";
        // The bullet U+2022 is how the byte 0x07 looks in code page 437. In UTF-8 it is E2 80 A2,
        // so 342 200 242 in octal.
        const std::string dot = locale.utf8 ? "\xe2\x80\xa2" : "\\342\\200\\242";
        // Given two files, --check puts the file's name before each finding. The demo adds no line
        // of its own, so the output is the one line about the damaged save.
        fixture::ProgramRun check = run({"--check", dd, "demo"});
        EXPECT_EQ(check.status, 1) << locale.label << check.errors;
        EXPECT_EQ(check.output, name + ".wld: game 1 gameName: \"A" + dot +
                                    "\": control bytes (07) in a name; the screens show them "
                                    "as blanks or symbols\n")
            << locale.label;
        fixture::ProgramRun missing = run({"--check", dd + "y"});
        EXPECT_TRUE(missing.errors.starts_with("quelm: Unable to open " + name + "y.WLD: no such"))
            << locale.label << ": " << missing.errors;
        // The editor's lines after its run: the same.
        fixture::ProgramRun editor = run({dd + "y"});
        EXPECT_EQ(editor.status, 1) << locale.label;
        // The editor shows the name in capitals, but this changes the ASCII letters alone: x and y
        // become X and Y, and the bytes between them stay as they are.
        const std::string upper = locale.utf8 ? "X\xc3\x9dY" : "X\\303\\235Y";
        EXPECT_TRUE(editor.errors.starts_with("quelm: Unable to open " + upper + ".WLD: no such"))
            << locale.label << ": " << editor.errors;
        // JSON: UTF-8 in every locale, the CSI as \u009b.
        fixture::ProgramRun json = run({"--check", "--json", "\xc2\x9b", dd});
        EXPECT_TRUE(json.output.starts_with(R"({"file":"\u009b.wld","findings":[]})"))
            << locale.label << ": " << json.output;
        // The escaped form was found above; this makes sure that the raw one does not appear
        // elsewhere in the document.
        EXPECT_EQ(json.output.find("\xc2\x9b"), std::string::npos) << locale.label;
        EXPECT_NE(json.output.find("\"file\":\"" + dd + ".wld\""), std::string::npos)
            << locale.label;
        // (The headless editor's standard output is its screen, in UTF-8.)
        if (!locale.utf8) {
            // Outside UTF-8 no byte from 0x80 up may be left, which a test of the top bit settles.
            // The JSON output is not in the list, as it keeps UTF-8 in these locales too.
            for (const std::string* text :
                 {&check.output, &check.errors, &missing.errors, &editor.errors})
                EXPECT_TRUE(std::none_of(text->begin(), text->end(),
                                         [](char c) { return (c & 0x80) != 0; }))
                    << locale.label << ": " << *text;
        }
    }
    // Comes last so that the UTF-8 and C locales have been checked by now. The test is then
    // reported as skipped rather than passed, which shows that Latin-1 was not tried.
    if (!latin1) GTEST_SKIP() << "localedef could not build a Latin-1 locale here";
}

TEST(TextModesRun, AnImportWhoseOutputCannotBeWrittenSaysOnStandardErrorWhatItDid) {
    // Standard output on a full disk, and on a pipe whose reader is gone
    // with SIGPIPE as a shell leaves it.
    auto fullDisk = [] {
        // Opening /dev/full works, but a write to it fails with "no space left on device". The
        // failure therefore comes when the program writes its output, after it has started
        // normally.
        const int fd = ::open("/dev/full", O_WRONLY);
        // dup2 returns the new descriptor, so 1 means that standard output now leads to the
        // device. A false result tells the caller that the setup failed.
        return fd >= 0 && ::dup2(fd, 1) == 1;
    };
    auto closedPipe = [] {
        // With the read end closed, a write gives EPIPE, after a SIGPIPE whose default action ends
        // the process. The status expected below is an ordinary exit with 2, so the signal must
        // not end the program.
        int ends[2];
        if (::pipe(ends) != 0) return false;
        ::close(ends[0]);
        ::signal(SIGPIPE, SIG_DFL);
        return ::dup2(ends[1], 1) == 1;
    };
    // Each lambda has a type of its own; std::function gives both pairs one type, which the braced
    // list needs. The loop then runs the same checks for either kind of failure.
    for (const auto& [label, output] :
         {std::pair{"/dev/full", std::function<bool()>(fullDisk)},
          std::pair{"closed pipe", std::function<bool()>(closedPipe)}}) {
        // A new folder for each kind of output, since the first import changes the save and the
        // second pass must find it unchanged.
        DemoFolder folder;
        const std::string at = folder.dir.path().string();
        folder.write("patch.json",
                     R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})");
        fixture::ProgramRun run =
            fixture::runQuelmWith(at, {"--import", "patch.json", "demo"}, "", output);
        // The status is 2 although the save succeeded, because the caller did not get the list of
        // changes. The lines on standard error are then the one way to learn that the file was
        // changed.
        EXPECT_EQ(run.status, 2) << label;
        EXPECT_EQ(run.errors,
                  "quelm: demo.wld: saved; the file as read is in demo.wbk\n"
                  "quelm: --import: the output could not be written\n")
            << label;
        // The failed output does not undo the save: the file has the edit and the backup has the
        // file from before it.
        SaveImage expected = folder.demo;
        expected.slot(0).set(Pilot::of(6, Pilot::kills), 30);
        EXPECT_EQ(folder.read("demo.wld"), fixture::bytesOf(expected)) << label;
        EXPECT_EQ(folder.read("demo.wbk"), fixture::bytesOf(folder.demo)) << label;

        // Again: nothing to change, and standard error says that too.
        fixture::ProgramRun again =
            fixture::runQuelmWith(at, {"--import", "patch.json", "demo"}, "", output);
        // Without the first line below, status 2 would leave open whether this run had changed
        // anything.
        EXPECT_EQ(again.status, 2) << label;
        EXPECT_EQ(again.errors,
                  "quelm: demo.wld: no change; nothing written\n"
                  "quelm: --import: the output could not be written\n")
            << label;
    }
}

TEST(TextModesRun, ADocumentThatIsNotQuiteJsonIsRefusedAndNothingWritten) {
    // Each would change game 0 if it were read leniently.
    const std::string patch = R"({"games": [{"slot": 0, "victory": 5}]})";
    struct Case {
        const char* label;
        std::string document;
        std::string errors;
    };
    // The positions can be counted. The patch is 38 characters long, so the NUL is in column 39.
    // In the third document the first "slot" begins in column 13 and the second in column 24. The
    // last one breaks off after 14 characters of its second line, which puts the end in column 15.
    // The NUL is appended as a char, since a string literal would end at it.
    const Case cases[] = {
        {"a NUL and more after it", patch + '\0' + " not json",
         "quelm: doc.json:1:39: expected JSON text, found a NUL byte\n"},
        {"a second document after it", patch + "\n{\"games\": []}\n",
         "quelm: doc.json:2:1: expected the end of the document, found '{'\n"},
        {"a key given twice", R"({"games": [{"slot": 1, "slot": 0, "victory": 5}]})",
         "quelm: doc.json:1:24: /games/0/slot: a key given twice in one object (the first at "
         "1:13)\n"},
        {"cut short", "{\"games\": [{\"slot\": 0,\n  \"victory\": 5",
         "quelm: doc.json:2:15: expected ',' or '}', found the end of the document\n"},
    };
    for (const Case& c : cases) {
        // A new folder for each document, so that one wrongly accepted can't affect the cases
        // after it.
        DemoFolder folder;
        folder.write("doc.json", c.document);
        fixture::ProgramRun run =
            runQuelm(folder.dir.path().string(), {"--import", "doc.json", "demo"}, "");
        EXPECT_EQ(run.status, 2) << c.label;
        EXPECT_EQ(run.output, "") << c.label;
        EXPECT_EQ(run.errors, c.errors + "quelm: nothing written\n") << c.label;
        // The messages alone don't prove that nothing was written; the bytes of the save and the
        // listing without a .wbk do.
        EXPECT_EQ(folder.read("demo.wld"), fixture::bytesOf(folder.demo)) << c.label;
        EXPECT_EQ(folder.dir.entries(), (std::vector<std::string>{"demo.wld", "doc.json"}))
            << c.label;
    }
}

// A script's view: many files in folders with a '.' in their names, a
// file word "-" for standard input, a dry run.
TEST(TextModesRun, ManyFilesStandardInputAndADryRun) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    const fs::path saves = folder.dir / "saves.d";
    // The directory names differ in case from the way the cases below type them: .A must find .a,
    // and b must find B.
    fs::create_directories(saves / ".a");
    fs::create_directories(saves / "B");
    fixture::writeImage(saves / ".a/SAVEGAME.WLD", folder.demo);
    SaveImage damaged = folder.demo;
    damaged.slot(1).set(Pilot::of(2, Pilot::rank), 9);
    fixture::writeImage(saves / "B/game.v2.wld", damaged);
    // In a DOS path the backslash would separate directories. Here it belongs to the file name,
    // and the case below expects the file to be found under it.
    fixture::writeImage(folder.dir / "back\\slash.wld", damaged);
    // A save whose name is "-" plus the extension, to tell the file word "-" (standard input) from
    // "./-" (this file).
    fixture::writeImage(folder.dir / "-.wld", damaged);
    const std::vector<std::uint8_t> demoBytes = fixture::bytesOf(folder.demo);
    const std::string missing =
        ": no such file (looked in " + std::filesystem::canonical(at).string() + ")\n";
    // The save as a string, to be fed to the program as standard input; built from a range, it
    // keeps the NUL bytes.
    const std::string demoText(demoBytes.begin(), demoBytes.end());
    const std::vector<std::uint8_t> damagedBytes = fixture::bytesOf(damaged);
    const std::string damagedText(damagedBytes.begin(), damagedBytes.end());
    // The one finding of the damaged save. Cases with several files put the name in front of it.
    const std::string rank =
        "game 1 pilots[2].rank: 9: outside its table (0 to 5); the screens "
        "show ????\n";
    folder.write("patch.json", R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})");

    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string input;
        int status;
        std::string output, errors;
    };
    // Messages use the name as it is on disk: GAME.V2.WLD is reported as game.v2.wld, with the
    // leading ./ kept as typed. The name comes before a finding only when several files were
    // given. An error outweighs a finding, so one missing file gives 2 although another file had
    // findings. --quiet removes the findings but not the errors. The dry run from standard input
    // sets victory to 120, which is its value already, hence no change.
    const Case cases[] = {
        {"two files, one found damaged",
         {"--check", "saves.d/.A/savegame", "./saves.d/b/GAME.V2.WLD"},
         "",
         1,
         "./saves.d/B/game.v2.wld: " + rank,
         ""},
        {"two clean files", {"--check", "demo", "saves.d/.a/savegame"}, "", 0, "", ""},
        {"one missing: reported, the others still checked",
         {"--check", "nothere", "saves.d/b/game.v2.wld", "demo"},
         "",
         2,
         "saves.d/B/game.v2.wld: " + rank,
         "quelm: Unable to open nothere.WLD" + missing},
        {"--quiet: the status alone, and errors still on standard error",
         {"--check", "--quiet", "saves.d/b/game.v2.wld", "nothere"},
         "",
         2,
         "",
         "quelm: Unable to open nothere.WLD" + missing},
        {"--quiet with --json",
         {"--check", "--json", "--quiet", "saves.d/b/game.v2.wld"},
         "",
         1,
         "",
         ""},
        {"--quiet on a clean file", {"--check", "--quiet", "demo"}, "", 0, "", ""},
        {"a backslash is a character", {"--check", "back\\slash"}, "", 1, rank, ""},
        {"standard input", {"--check", "-"}, damagedText, 1, rank, ""},
        {"standard input among others", {"--check", "demo", "-"}, damagedText, 1, "-: " + rank, ""},
        {"a save file named - (with .WLD)", {"--check", "./-"}, "", 1, rank, ""},
        {"- after -- is still standard input", {"--check", "--", "-"}, damagedText, 1, rank, ""},
        {"diff against standard input",
         {"--diff", "demo", "-"},
         damagedText,
         1,
         "game 1 pilots[2].rank: 2 -> 9\n",
         ""},
        {"standard input has no backup",
         {"--diff", "-"},
         demoText,
         2,
         "",
         "quelm: usage: quelm --diff [--json] [SAVE]: standard input has no backup; quelm --diff "
         "A - compares it with A\n"},
        {"a save from standard input is never written",
         {"--import", "patch.json", "-"},
         demoText,
         2,
         "",
         "quelm: usage: quelm --import [--dry-run | --output OUT] [--force] [--json] JSON [SAVE]: "
         "the save file is written, so it cannot be standard input (a dry run or --output reads "
         "it from there)\n"},
        {"a dry run lists and writes nothing",
         {"--import", "--dry-run", "patch.json", "demo"},
         "",
         1,
         "game 0 pilots[6].kills: 1 -> 30\ndemo.wld: would change as listed; nothing written (dry "
         "run)\n",
         ""},
        {"a dry run of a document from standard input",
         {"--import", "--dry-run", "-", "demo"},
         R"({"games": [{"slot": 0, "victory": 120}]})",
         0,
         "demo.wld: no change; nothing written\n",
         ""},
        {"a dry run of a bad document",
         {"--import", "--dry-run", "-", "demo"},
         R"({"games": [{"slot": 9}]})",
         2,
         "",
         "quelm: -: /games/0/slot, a game: slot 9 is not 0 to 7\nquelm: nothing written\n"},
        {"the modifier after a file word",
         {"--import", "patch.json", "--dry-run", "demo"},
         "",
         2,
         "",
         "quelm: --import: --dry-run comes right after --import, before the files\n"},
        {"the document forgotten",
         {"--import", "demo"},
         "",
         2,
         "",
         "quelm: Unable to open demo" + missing +
             "quelm: --import took demo as the JSON document and "
             "SAVEGAME.WLD as the save file (usage: quelm --import [--dry-run | --output OUT] "
             "[--force] [--json] JSON [SAVE])\n"},
    };
    for (const Case& c : cases) {
        fixture::ProgramRun run = runQuelm(at, c.args, c.input);
        EXPECT_EQ(run.status, c.status) << c.label << "\n" << run.errors;
        EXPECT_EQ(run.output, c.output) << c.label;
        EXPECT_EQ(run.errors, c.errors) << c.label;
        // Nothing here writes: no backup appeared, no save changed.
        EXPECT_EQ(folder.read("demo.wld"), demoBytes) << c.label;
        // One folder and one save serve all the cases, so this is checked after each: a case that
        // wrote something is named here instead of upsetting the next one.
        EXPECT_EQ(folder.dir.entries(),
                  (std::vector<std::string>{"-.wld", "back\\slash.wld", "demo.wld", "patch.json",
                                            "saves.d"}))
            << c.label;
    }

    // --export of standard input: the same document as of the file, but for
    // the name, which standard input has none of.
    fixture::ProgramRun fromInput = runQuelm(at, {"--export", "-"}, demoText);
    EXPECT_EQ(fromInput.status, 0) << fromInput.errors;
    nlohmann::ordered_json ofFile =
        nlohmann::ordered_json::parse(runQuelm(at, {"--export", "demo"}, "").output);
    EXPECT_EQ(ofFile["source"]["name"], "demo.wld");
    // With the name taken out, the rest must be equal, including the length and digest in the
    // source record, which come from the bytes and not from the way they were read.
    ofFile["source"].erase("name");
    EXPECT_EQ(nlohmann::ordered_json::parse(fromInput.output), ofFile);

    // A real import: the last line says it saved.
    fixture::ProgramRun saved =
        runQuelm(at, {"--import", "-", "demo"}, R"({"games": [{"slot": 0, "victory": 2}]})");
    // Here standard input is the JSON document and the save is a named file, so it can be written.
    // The reverse, a save from standard input, was refused above.
    EXPECT_EQ(saved.status, 0) << saved.errors;
    EXPECT_EQ(saved.output,
              "game 0 victory: 120 -> 2\ndemo.wld: saved; the file as read is in demo.wbk\n");
}

// A shell script in `folder` with the built program as "$1", for what a
// script does with the output (jq, git).
fixture::ProgramRun runScript(const std::string& folder, const std::string& script,
                              const std::string& input = "") {
    // After -c and the script, bash takes the next words as $0 and $1, so "bash" is just the
    // shell's name and the program is "$1". pipefail gives a pipeline the status of a failing
    // part; without it, a failure of the program would be hidden by the jq or head that follows.
    return fixture::runQuelmWith(folder, {"-c", "set -o pipefail; " + script, "bash", QUELM_BINARY},
                                 input, {}, "/bin/bash");
}

// Many files in one process: JSON Lines, one compact document per file in
// the order given, a line with its reason for one that cannot be read; one
// file's document on one line with --compact.
TEST(TextModesRun, ExportOfManyFilesIsJsonLinesAndCompactIsOneLine) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    SaveImage other = folder.demo;
    // Sets b.wld apart from the demo, where the same value is 0, so a document printed out of
    // order or twice would show.
    other.slot(2).set(Slot::victory, 7);
    fixture::writeImage(folder.dir / "b.wld", other);
    // A record for an unreadable file has no source, so jq falls back on its "file" key.
    // PIPESTATUS[0] is the status of the program rather than of jq, and has to be read straight
    // after the pipeline, as the next command replaces it.
    fixture::ProgramRun many = runScript(at, R"sh("$1" --export demo nothere b |
        jq -c '[.source.name // .file, .code, .games[2].victory]'
        echo "status ${PIPESTATUS[0]}")sh");
    // The missing file has its line in the middle, where it was named, and b.wld is still exported
    // after it. The status of the whole run is 2.
    EXPECT_EQ(many.output,
              "[\"demo.wld\",null,0]\n"
              "[\"nothere.WLD\",\"unreadable\",null]\n"
              "[\"b.wld\",null,7]\n"
              "status 2\n")
        << many.errors;
    // The same documents as one file's export each, on one line.
    fixture::ProgramRun lines = runQuelm(at, {"--export", "b", "demo"}, "");
    // The files are given with b first, so that the start of this output can be compared with the
    // export of b alone.
    EXPECT_EQ(lines.status, 0) << lines.errors;
    fixture::ProgramRun one = runQuelm(at, {"--export", "b"}, "");
    fixture::ProgramRun compact = runQuelm(at, {"--export", "--compact", "b"}, "");
    EXPECT_EQ(compact.status, 0) << compact.errors;
    // One newline at the very end; a newline within a text of the save would be written as an
    // escape and not counted.
    EXPECT_EQ(std::count(compact.output.begin(), compact.output.end(), '\n'), 1);
    // Leaving out indentation and line breaks must save at least a third. A rough limit, so the
    // test does not depend on the exact layout.
    EXPECT_LT(compact.output.size(), one.output.size() * 2 / 3);
    EXPECT_EQ(nlohmann::ordered_json::parse(compact.output),
              nlohmann::ordered_json::parse(one.output));
    // The first line among many files is byte for byte what --export --compact prints for that
    // file, including its newline.
    EXPECT_EQ(lines.output.substr(0, compact.output.size()), compact.output);
    // The switches are shortened here: --exp for --export and --c for --compact.
    fixture::ProgramRun jq = runScript(at, R"("$1" --exp --c demo | jq -r '.games[6].gameName')");
    EXPECT_EQ(jq.status, 0) << jq.errors;
    EXPECT_EQ(jq.output, "Last Stand\n");
}

// A text mode's file word is taken as typed first: a file without an
// extension, /dev/null, a shell's <(...); only when nothing is there by that
// name does it get ".WLD". A file the mode only reads may be a FIFO or a
// character device, as for cat; one that is written stays a regular file.
TEST(TextModesRun, FileWordsAsTypedFirstAndStreamsForWhatIsOnlyRead) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    SaveImage other = folder.demo;
    // This one value tells which file was opened: a comparison with the demo gives the victory
    // line for this image and nothing for a copy of the demo.
    other.slot(2).set(Slot::victory, 7);
    fixture::writeImage(folder.dir / "save1", other);            // no extension
    // Its contents differ from those of save1. Had the extension been tried first, the first case
    // would compare two equal files and print no difference.
    fixture::writeImage(folder.dir / "save1.WLD", folder.demo);  // beside it, with one
    fixture::writeImage(folder.dir / "noext", other);
    folder.write("patch.json", R"({"games": [{"slot": 0, "victory": 5}]})");
    const std::string victory = "game 2 victory: 0 -> 7\n";
    struct Case {
        const char* label;
        std::string script;
        std::string output;  // ending in "..." when only its start is compared
    };
    // Where the status matters the script prints it, as part of the output compared. In the dry
    // run the writer of the FIFO is put in the background, because opening a FIFO for writing
    // waits for a reader. In the last case there is no writer, so the program has to refuse the
    // FIFO without waiting on it. Its message is trimmed by sed, since the folder differs from run
    // to run.
    const Case cases[] = {
        {"the exact name wins over NAME.WLD", R"("$1" --diff demo save1; echo "status $?")",
         victory + "status 1\n"},
        {"with .WLD when nothing is there as typed", R"("$1" --diff demo SAVE1.wld; echo $?)",
         "0\n"},
        {"a file without an extension", R"("$1" --diff demo noext; echo "status $?")",
         victory + "status 1\n"},
        {"a process substitution", R"("$1" --diff demo <(cat noext); echo "status $?")",
         victory + "status 1\n"},
        {"the same bytes through a pipe", R"("$1" --diff demo <(cat demo.wld); echo $?)", "0\n"},
        {"/dev/null is an empty file", R"("$1" --diff /dev/null demo | head -n 1)",
         "length: 0 -> 6624\n"},
        {"/dev/null checked", R"("$1" --check /dev/null | head -n 1)",
         "length: 0 bytes: empty (a save file has 6624)\n"},
        {"/dev/null exported", R"("$1" --export /dev/null | jq -c .source)",
         R"({"length":0,"sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855","name":"null"})"
         "\n"},
        {"/dev/stdin", R"(cat noext | "$1" --check --json /dev/stdin | jq -c .findings)", "[]\n"},
        {"a dry run reads a FIFO",
         R"(mkfifo f; cat noext > f & "$1" --import --dry-run patch.json f; echo "status $?"; rm f)",
         "game 0 victory: 120 -> 5\nf: would change as listed; nothing written (dry run)\nstatus "
         "1\n"},
        {"a save that is written is never a FIFO",
         R"(mkfifo f; "$1" --import patch.json f 2>&1 | sed 's/ (looked.*//'; rm f)",
         "quelm: Unable to open f: not a regular file\n"},
    };
    for (const Case& c : cases) {
        fixture::ProgramRun run = runScript(at, c.script);
        // Standard error is printed when a case fails but is not compared; the script that needs
        // it sends it to standard output itself.
        EXPECT_EQ(run.output, c.output) << c.label << "\n" << run.errors;
    }
    // The imports in this test were a dry run and a refusal, so the saves are as written and there
    // is no backup. The FIFOs are gone because the scripts remove them.
    EXPECT_EQ(folder.read("save1"), fixture::bytesOf(other));
    EXPECT_EQ(folder.dir.entries(),
              (std::vector<std::string>{"demo.wld", "noext", "patch.json", "save1", "save1.WLD"}));
}

// The README's git set-up, as a user copies it: the lines of .gitattributes
// and the git config commands between its markers, "quelm" the built program.
std::string readmeGitSetup() {
    // Reads the README from the source tree, so a change to its commands is tested as it stands
    // there. If the file can't be opened, both texts stay empty, and the assertions of the test
    // below catch that.
    std::ifstream readme(std::string(QUELM_SOURCE_DIR) + "/README.md");
    std::string line, attributes, config;
    bool inside = false;
    while (std::getline(readme, line)) {
        if (line == "<!-- git-drivers -->") inside = true;
        if (line == "<!-- /git-drivers -->") break;
        // Between the markers, the lines indented by four spaces are the ones to copy. Prose,
        // blank lines and the markers themselves are passed over.
        if (!inside || !line.starts_with("    ")) continue;
        line = line.substr(4);
        if (line.starts_with("git config ")) {
            // Looks for the program at the start of a quoted command. The match begins at the
            // quote, so program + 1 is the q, and five characters, "quelm", give way to the path
            // of the built program. A git config line without it is kept as it is.
            const std::size_t program = line.find("'quelm ");
            if (program != std::string::npos) line.replace(program + 1, 5, QUELM_BINARY);
            config += line + "\n";
        } else if (!line.starts_with("#")) {
            // What is neither a git config command nor a comment belongs in .gitattributes.
            attributes += line + "\n";
        }
    }
    // The attributes go into single quotes, so they must not contain one. printf with %s writes
    // them as they are, without reading backslashes or percent signs in them.
    return "printf '%s' '" + attributes + "' > .gitattributes\n" + config;
}

// The README's git repository of save files: --export as the diff driver's
// textconv, --merge as the merge driver, in a real repository.
TEST(TextModesRun, AGitRepositoryOfSavesDiffsAndMergesFieldByField) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    const std::string setup = readmeGitSetup();
    // Stops early if the README's section was moved or renamed. Without the drivers git would
    // treat the saves as plain binary files, and the failures below would be hard to read.
    ASSERT_NE(setup.find("*.wld diff=quelm merge=quelm"), std::string::npos) << setup;
    ASSERT_NE(setup.find("merge.quelm.driver"), std::string::npos) << setup;
    // The edit function imports one field and commits, so each commit is one change to a game. The
    // first merge joins edits to different games. For the second, the branch starts at HEAD~1,
    // main as it was before that merge, so both sides change the same field. The || after a
    // command that may fail keeps set -e from ending the script there.
    const std::string script = R"sh(
        set -e
        git init -q -b main repo; cd repo
        git config user.email tests@quelm.invalid; git config user.name tests
        )sh" + setup + R"sh(
        echo '*.wbk' > .gitignore
        cp ../demo.wld game.wld; git add .; git commit -qm base
        edit() { echo "{\"games\": [{\"slot\": $1, \"$2\": $3}]}" |
                 "$QUELM" --import - game.wld > /dev/null; git commit -qam "$2 $3"; }
        git checkout -qb theirs; edit 0 victory 7; edit 1 killPoints 3
        git checkout -q main; edit 3 victory 9
        # A field added: the diff is the export's.
        git diff HEAD~1 -- game.wld | grep '^[-+] ' | grep -v -e sha256 -e '"bytes"' | tr -s ' '
        git merge -q theirs -m merged > /dev/null && echo "merged clean"
        "$QUELM" --export game.wld | jq -c '[.games[0,1,3] | .victory, .killPoints]'
        git checkout -qb other HEAD~1; edit 1 killPoints 5
        git checkout -q main; edit 1 killPoints 6
        git merge -q other -m again > ../merge.out 2>&1 || echo "merge stopped: $?"
        grep pilots ../merge.out || grep killPoints ../merge.out
        git status --porcelain
        "$QUELM" --export game.wld | jq -c '.games[1].killPoints'
        # A file added: git diff prints its export.
        cp game.wld new.wld; git add new.wld
        git diff --cached -- new.wld | grep -c '^+  "format": "quelm-save"'
    )sh";
    // The program goes into an exported variable because "$1" inside the edit function is the
    // function's own first argument, the slot.
    fixture::ProgramRun run = fixture::runQuelmWith(
        at, {"-c", "export QUELM=\"$1\"; " + script, "bash", QUELM_BINARY}, "", {}, "/bin/bash");
    // After the first merge, games 0 and 1 have theirs (7 and 3) and game 3 has ours (9). In the
    // second, killPoints was 40 where the branches part, main went from 3 to 6 and the other
    // branch set 5. Ours is kept in the file, which is why the export prints 6, while git marks
    // the path as unmerged (UU) and leaves the choice to the user.
    EXPECT_EQ(run.output,
              "- \"victory\": 15,\n"
              "+ \"victory\": 9,\n"
              "merged clean\n"
              "[7,85,60,3,9,12]\n"
              "merge stopped: 1\n"
              "game 1 killPoints: base 40, ours 6, theirs 5; ours kept\n"
              "UU game.wld\n"
              "6\n"
              "1\n")
        << run.errors;
}

// --import --json: every change and every error a JSON object on standard
// output with its stable code and its place, and one {"result": ...} last,
// so that a script reads the outcome without parsing English.
TEST(TextModesRun, ImportJsonGivesEachOutcomeItsCodeAndPlace) {
    // The folder is shared by all the cases. Those that would change something are dry runs, so
    // demo.wld stays the same up to the last part, where it is rewritten on purpose.
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    SaveImage other = folder.demo;
    other.slot(0).set(Slot::victory, 1);
    fixture::writeImage(folder.dir / "other.wld", other);
    // An export whose source record names other.wld, to be imported into demo.wld by mistake.
    folder.write("other.json", runQuelm(at, {"--export", "other"}, "").output);
    // Taken now, while it matches demo.wld; it becomes stale when the save is replaced near the
    // end.
    folder.write("stale.json", runQuelm(at, {"--export", "demo"}, "").output);
    // Parses line by line and throws on a line that is not JSON, so plain English among the
    // objects fails the test.
    auto lines = [](const std::string& output) {
        std::vector<nlohmann::json> parsed;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            parsed.push_back(nlohmann::json::parse(line));
        return parsed;
    };
    struct Case {
        const char* label;
        std::string document;  // for the file doc.json; empty: none written
        std::vector<std::string> args;
        std::vector<nlohmann::json> objects;  // each compared on the keys it gives
        const char* result;
        int status;
    };
    using J = nlohmann::json;
    // Errors of the reader have a line and column, later ones a pointer. That pointer leads into
    // the document for a bad value: pilots/0 is the first element, though its row is 2. For a
    // change or a new finding it leads into the export, so row 6 is pilots/6. A rank of 6 is
    // refused outright as beyond the table, whereas 1000 kills is a finding that --force lets
    // through, after which it is listed as a change.
    const Case cases[] = {
        {"syntax",
         R"({"games": [)",
         {"doc.json", "demo"},
         {J{{"code", "syntax"}, {"line", 1}, {"column", 12}}},
         "refused",
         2},
        {"a key twice",
         R"({"games": [{"slot": 1, "slot": 0}]})",
         {"doc.json", "demo"},
         {J{{"code", "duplicate-key"}, {"line", 1}, {"column", 24}}},
         "refused",
         2},
        {"a slot twice",
         R"({"games": [{"slot": 1}, {"slot": 1}]})",
         {"doc.json", "demo"},
         {J{{"code", "duplicate-key"}, {"pointer", "/games/1/slot"}, {"game", 1}}},
         "refused",
         2},
        {"an unknown key",
         R"({"games": [{"slot": 0, "kils": 3}]})",
         {"doc.json", "demo"},
         {J{{"code", "unknown-key"}, {"pointer", "/games/0/kils"}, {"game", 0}, {"field", "kils"}}},
         "refused",
         2},
        {"a bad value",
         R"({"games": [{"slot": 0, "victory": "x"}]})",
         {"doc.json", "demo"},
         {J{{"code", "bad-value"}, {"pointer", "/games/0/victory"}, {"field", "victory"}}},
         "refused",
         2},
        {"out of bounds",
         R"({"games": [{"slot": 0, "pilots": [{"row": 2, "rank": 6}]}]})",
         {"doc.json", "demo"},
         {J{{"code", "out-of-bounds"},
            {"pointer", "/games/0/pilots/0/rank"},
            {"game", 0},
            {"field", "pilots[2].rank"}}},
         "refused",
         2},
        {"a new finding",
         R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 1000}]}]})",
         {"doc.json", "demo"},
         {J{{"code", "new-finding"},
            {"pointer", "/games/0/pilots/6/kills"},
            {"finding", "outside-edit-bounds"}}},
         "refused",
         2},
        {"an export of another file",
         "",
         {"other.json", "demo"},
         {J{{"code", "other-file"}, {"pointer", "/source"}}, J{{"code", "note"}}},
         "refused",
         2},
        {"a document that is not there",
         "",
         {"nothere.json", "demo"},
         {J{{"code", "unreadable"}, {"file", "nothere.json"}, {"reason", "no such file"}}},
         "failed",
         2},
        {"no document", "", {}, {J{{"code", "usage"}}}, "failed", 2},
        {"a refused switch",
         "",
         {"--bogus", "doc.json"},
         {J{{"code", "usage"}}, J{{"code", "usage"}}},
         "failed",
         2},
        {"a new finding, forced",
         R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 1000}]}]})",
         {"--force", "--dry-run", "doc.json", "demo"},
         {J{{"code", "change"}, {"pointer", "/games/0/pilots/6/kills"}, {"new", 1000}}},
         "would-change",
         1},
        {"a change",
         R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})",
         {"--dry-run", "doc.json", "demo"},
         {J{{"code", "change"}, {"pointer", "/games/0/pilots/6/kills"}, {"old", 1}, {"new", 30}}},
         "would-change",
         1},
    };
    for (const Case& c : cases) {
        // A case without a document uses a file made above, one that does not exist, or fails over
        // its arguments, so what an earlier case left in doc.json does not matter to it.
        if (!c.document.empty()) folder.write("doc.json", c.document);
        std::vector<std::string> args{"--import", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        fixture::ProgramRun run = runQuelm(at, args, "");
        EXPECT_EQ(run.status, c.status) << c.label;
        // With --json even usage errors go to standard output, so a script has one stream to read.
        EXPECT_EQ(run.errors, "") << c.label;
        const std::vector<nlohmann::json> got = lines(run.output);
        // The objects the case lists plus the result. The count is exact, so an extra error is
        // noticed, and the loop below can index without running past the end.
        ASSERT_EQ(got.size(), c.objects.size() + 1) << c.label << "\n" << run.output;
        for (std::size_t i = 0; i < c.objects.size(); ++i) {
            // Compares just the keys given in the case. The wording of the messages is left open;
            // the line after the loop asks only that there is one.
            for (const auto& [key, value] : c.objects[i].items())
                EXPECT_EQ(got[i][key], value) << c.label << ": " << key << " of " << got[i];
            EXPECT_TRUE(got[i]["message"].is_string()) << c.label;
        }
        // The result and its status come last and repeat the exit status, so a script that has
        // just the output can still tell the outcome.
        EXPECT_EQ(got.back()["result"], c.result) << c.label;
        EXPECT_EQ(got.back()["status"], c.status) << c.label;
    }
    // An export of this file from before the game wrote it: stale.
    SaveImage byTheGame = folder.demo;
    byTheGame.slot(3).set(Slot::victory, 3);
    fixture::writeImage(folder.dir / "demo.wld", byTheGame);
    std::vector<nlohmann::json> stale =
        lines(runQuelm(at, {"--import", "--json", "stale.json", "demo"}, "").output);
    // The error, one further object, and the result.
    ASSERT_EQ(stale.size(), 3u);
    // The source record names demo.wld, the file being imported into, but its digest no longer
    // fits. The export of other.wld above got "other-file" instead.
    EXPECT_EQ(stale[0]["code"], "stale-export");
    // A save the file layer refuses: unwritable, with what each file holds.
    fs::create_directory(folder.dir / "demo.wbk");
    // This document has no source record, so it is not checked for staleness and gets as far as
    // saving. There the directory just made under the backup's name is in the way.
    folder.write("doc.json", R"({"games": [{"slot": 0, "victory": 5}]})");
    fixture::ProgramRun refused = runQuelm(at, {"--import", "--json", "doc.json", "demo"}, "");
    EXPECT_EQ(refused.status, 2);
    std::vector<nlohmann::json> notes = lines(refused.output);
    // A lower limit rather than an exact count: the error, at least one note, and the result.
    ASSERT_GE(notes.size(), 3u) << refused.output;
    EXPECT_EQ(notes[0]["code"], "unwritable");
    EXPECT_EQ(notes[1]["code"], "note");
    EXPECT_EQ(notes.back()["result"], "failed");
    // The save is not touched when its backup can't be made, otherwise the old contents would be
    // lost without a copy.
    EXPECT_EQ(folder.read("demo.wld"), fixture::bytesOf(byTheGame));
}

// The result elsewhere: --output writes the patched file whole to another
// file, or to standard output, and leaves the save and its backup as they
// were; a dry run and --output read the save from standard input.
TEST(TextModesRun, ImportOutputWritesElsewhereAndReadsTheSaveFromStandardInput) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    folder.write("patch.json", R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})");
    // The result expected from the program wherever it is written: to a file here, to standard
    // output further down.
    SaveImage patched = folder.demo;
    patched.slot(0).set(Pilot::of(6, Pilot::kills), 30);
    const std::vector<std::uint8_t> demo = fixture::bytesOf(folder.demo);
    const std::string demoText(demo.begin(), demo.end());
    const std::string change = "game 0 pilots[6].kills: 1 -> 30\n";

    fixture::ProgramRun toFile =
        runQuelm(at, {"--import", "--output", "out.wld", "patch.json", "demo"}, "");
    EXPECT_EQ(toFile.status, 0) << toFile.errors;
    // The last line names both files, so that nobody looks for the change in the save that was
    // read.
    EXPECT_EQ(toFile.output, change + "out.wld: written with the changes; demo.wld is as it was\n");
    EXPECT_EQ(folder.read("out.wld"), fixture::bytesOf(patched));
    // The import read this file and wrote the other one, so it is still the demo, byte for byte.
    EXPECT_EQ(folder.read("demo.wld"), demo);
    // Again: OUT replaced whole, by --output=OUT too.
    fixture::ProgramRun again =
        runQuelm(at, {"--import", "--out=out.wld", "patch.json", "demo"}, "");
    // out.wld is there from the run before, and an existing file is no reason to refuse. The
    // switch is shortened to --out and has its value after an equals sign.
    EXPECT_EQ(again.status, 0) << again.errors;

    // Standard output: the file alone; the lines on standard error.
    fixture::ProgramRun toOutput =
        runQuelm(at, {"--import", "--output", "-", "patch.json", "-"}, demoText);
    EXPECT_EQ(toOutput.status, 0) << toOutput.errors;
    const std::vector<std::uint8_t> patchedBytes = fixture::bytesOf(patched);
    // Standard output must hold the save's bytes and nothing else, since a line of text among them
    // would spoil the file for whoever reads the pipe.
    EXPECT_EQ(toOutput.output, std::string(patchedBytes.begin(), patchedBytes.end()));
    // The list of changes moves to standard error in this case. The "-" in its last line is the
    // save as the user named it, standard input.
    EXPECT_EQ(toOutput.errors,
              change + "standard output: written with the changes; - is as it was\n");
    // A dry run of the save on standard input.
    fixture::ProgramRun dry = runQuelm(at, {"--import", "--dry-run", "patch.json", "-"}, demoText);
    // Status 1 says that there would be changes; the runs with --output ended with 0 because they
    // wrote theirs.
    EXPECT_EQ(dry.status, 1) << dry.errors;
    EXPECT_EQ(dry.output, change + "-: would change as listed; nothing written (dry run)\n");

    struct Refused {
        std::vector<std::string> args;
        std::string errors;
    };
    const std::string usage =
        "quelm: usage: quelm --import [--dry-run | --output OUT] [--force] [--json] JSON [SAVE]: ";
    // Writing over the save with --output would skip the backup, so it is refused even though the
    // file could be written. Standard input can be read once, so it can't be both the document and
    // the save.
    const Refused refusals[] = {
        {{"--output", "demo.wld", "patch.json", "demo"},
         usage +
             "demo.wld is the save file: --output writes another (without it, --import saves in "
             "place, with the backup)\n"},
        {{"--dry-run", "--output", "x.wld", "patch.json", "demo"},
         usage + "--dry-run or --output, not both\n"},
        {{"--output", "x.wld", "-", "-"}, usage + "standard input, -, only once\n"},
        {{"--output"}, "quelm: --import: --output needs a file after it\n"},
    };
    for (const Refused& r : refusals) {
        std::vector<std::string> args{"--import"};
        args.insert(args.end(), r.args.begin(), r.args.end());
        fixture::ProgramRun run = runQuelm(at, args, "");
        EXPECT_EQ(run.status, 2) << r.errors;
        EXPECT_EQ(run.errors, r.errors);
    }
    // With --json the refusal is JSON, on standard output.
    fixture::ProgramRun both =
        runQuelm(at, {"--import", "--output", "-", "--json", "patch.json", "demo"}, "");
    EXPECT_EQ(both.status, 2);
    // The first line is the error and the result follows it, so the text is cut at the first
    // newline before parsing. substr(7) drops "quelm: ", seven characters, which a JSON message
    // does not have.
    EXPECT_EQ(nlohmann::json::parse(both.output.substr(0, both.output.find('\n')))["message"],
              usage.substr(7) + "--output - and --json would both write standard output");
    EXPECT_EQ(folder.read("demo.wld"), demo);
    // x.wld was never created by the refused runs, and there is no backup beside demo.wld or
    // out.wld.
    EXPECT_EQ(folder.dir.entries(),
              (std::vector<std::string>{"demo.wld", "out.wld", "patch.json"}));
}

// --check --json and --diff --json: one object per file (per pair) and
// line, each finding's pointer naming its value in the export document.
TEST(TextModesRun, JsonLinesPointIntoTheExport) {
    DemoFolder folder;
    const std::string at = folder.dir.path().string();
    SaveImage damaged = folder.demo;
    damaged.slot(1).set(Pilot::of(2, Pilot::rank), 9);
    // The list has 8 entries, so a count of 12 points past its end. With the rank above, game 1
    // has two findings of different kinds.
    damaged.slot(1).set(Slot::seriesCount, 12);
    fixture::writeImage(folder.dir / "d.wld", damaged);
    // The byte 0xFF can't occur in UTF-8, so this name has no exact form as a JSON string.
    fixture::writeImage(folder.dir / "\xff.wld", damaged);
    auto lines = [](const std::string& output) {
        std::vector<nlohmann::json> parsed;
        std::istringstream in(output);
        for (std::string line; std::getline(in, line);)
            parsed.push_back(nlohmann::json::parse(line));
        return parsed;
    };
    auto exportOf = [&](const std::string& name) {
        return nlohmann::json::parse(runQuelm(at, {"--export", name}, "").output);
    };

    fixture::ProgramRun check =
        runQuelm(at, {"--check", "--json", "demo", "d", "\xff", "nothere"}, "");
    // The missing file makes the status 2, although the three others were read and reported.
    EXPECT_EQ(check.status, 2);
    EXPECT_EQ(check.errors, "quelm: Unable to open nothere.WLD: no such file (looked in " +
                                std::filesystem::canonical(at).string() + ")\n");
    std::vector<nlohmann::json> found = lines(check.output);
    ASSERT_EQ(found.size(), 4u) << check.output;
    EXPECT_EQ(found[0], nlohmann::json::parse(R"({"file": "demo.wld", "findings": []})"));
    EXPECT_EQ(found[1]["file"], "d.wld");
    // The bytes of a name are added only where the name itself can't be given exactly; for d.wld
    // they would say nothing new.
    EXPECT_FALSE(found[1].contains("fileBytes"));
    // The odd byte appears as U+FFFD, the replacement character, which is EF BF BD in UTF-8. Since
    // two different names could look alike in that form, the hex beside it has the real bytes: ff,
    // then 2e 77 6c 64 for ".wld".
    EXPECT_EQ(found[2]["file"], "\xef\xbf\xbd.wld");
    EXPECT_EQ(found[2]["fileBytes"], "ff2e776c64");
    // The two files have the same contents, so the findings must not depend on the name.
    EXPECT_EQ(found[2]["findings"], found[1]["findings"]);
    // The reason a file could not be read is in its line, not only on
    // standard error.
    EXPECT_EQ(found[3], (nlohmann::json{{"file", "nothere.WLD"},
                                        {"code", "unreadable"},
                                        {"error", "unable to open"},
                                        {"reason", "no such file"},
                                        {"folder", std::filesystem::canonical(at).string()}}));
    const nlohmann::json& findings = found[1]["findings"];
    ASSERT_EQ(findings.size(), 2u) << findings.dump();
    EXPECT_EQ(findings[1], nlohmann::json::parse(R"j({"code": "series-count-outside-list",
        "pointer": "/games/1/seriesCount", "game": 1,
        "field": "seriesCount", "value": 12,
        "message": "more than the 8 entries of seriesList (0 to 8)"})j"));
    EXPECT_EQ(findings[0], nlohmann::json::parse(R"j({"code": "outside-table",
        "pointer": "/games/1/pilots/2/rank",
        "game": 1, "field": "pilots[2].rank", "value": 9, "label": "????",
        "message": "outside its table (0 to 5); the screens show ????"})j"));
    // Each pointer names the value in the export, and its label beside it.
    const nlohmann::json exported = exportOf("d");
    // Follows each pointer into a real export instead of trusting the literal above, so the two
    // formats can't drift apart unnoticed.
    for (const nlohmann::json& f : findings) {
        const nlohmann::json::json_pointer pointer(f["pointer"].get<std::string>());
        // at throws if the pointer leads nowhere, and otherwise the value there must be the one in
        // the finding.
        EXPECT_EQ(exported.at(pointer), f["value"]) << f.dump();
        if (f.contains("label")) {
            // The label stands beside its value under the key plus "Label": for
            // /games/1/pilots/2/rank the parent is the pilot and the key rankLabel. The count has
            // no label, so it skips this.
            EXPECT_EQ(exported.at(pointer.parent_pointer())[pointer.back() + "Label"], f["label"]);
        }
    }

    // A file of another length: its length first, under the place of the
    // length in the export's source record.
    std::vector<std::uint8_t> shortFile = fixture::bytesOf(folder.demo);
    // 6624 - 6000 = 624 bytes missing, the number in the message below.
    shortFile.resize(6000);
    fixture::writeFile(folder.dir / "short.wld", shortFile);
    fixture::ProgramRun shortCheck = runQuelm(at, {"--check", "--json", "short"}, "");
    EXPECT_EQ(shortCheck.status, 1) << shortCheck.errors;
    std::vector<nlohmann::json> shortLines = lines(shortCheck.output);
    ASSERT_EQ(shortLines.size(), 1u) << shortCheck.output;
    // The length comes before any findings in the games; the missing bytes may or may not give
    // rise to more, so just the first is compared.
    const nlohmann::json& first = shortLines[0]["findings"].at(0);
    // Its message is what the length means, as for any other field: the
    // field's name is not in it again.
    EXPECT_EQ(first, nlohmann::json::parse(R"j({"code": "file-length", "pointer": "/source/length",
        "field": "length", "value": 6000, "message": "short by 624 (a save file has 6624)"})j"));
    EXPECT_EQ(exportOf("short").at(nlohmann::json::json_pointer("/source/length")), 6000);

    // --diff: a field, a text's bytes after its NUL, a reserved byte and a
    // navigation entry after the end marker of both files.
    SaveImage changed = folder.demo;
    changed.slot(0).set(Pilot::of(6, Pilot::kills), 30);
    changed.slot(0).set(Slot::campaign, 2);
    // Will be the first offset within a slot that reservedByte accepts, so the test does not fix a
    // position that the layout might move.
    std::size_t reserved = 0;
    while (!reservedByte(reserved)) ++reserved;
    // Game 3 starts at three times the slot size. One flipped bit is a change for certain,
    // whatever the byte held.
    changed.bytes[kSlotSize * 3 + reserved] ^= 1;
    // The last byte of the name's storage, behind the NUL that ends the text. The name reads the
    // same in both files, so the difference has to be reported under gameNameBytes and not under
    // gameName.
    changed.bytes[kSlotSize * 3 + Slot::gameName.offset + Slot::gameName.size - 1] ^= 0x41;
    // Becomes the index of game 6's end marker. The search has no upper limit of its own and
    // relies on the demo having a marker there.
    int end = 0;
    while (folder.demo.slot(6).get(Nav::of(end, Nav::type)) != Nav::kEndMark) ++end;
    // The entry after the marker is the one changed below, so the marker must not be in the last
    // place.
    ASSERT_LT(end, kNavPoints - 1);
    const NumberField afterEnd = Nav::of(end + 1, Nav::x);
    // The marker stays, so the game would not read this entry as part of the list, yet the files
    // differ in it. It is expected under the slot's bytes, with its offset there.
    changed.slot(6).set(afterEnd, 77);
    fixture::writeImage(folder.dir / "changed.wld", changed);
    fixture::ProgramRun diff = runQuelm(at, {"--diff", "--json", "demo", "changed"}, "");
    EXPECT_EQ(diff.status, 1) << diff.errors;
    std::vector<nlohmann::json> pairs = lines(diff.output);
    ASSERT_EQ(pairs.size(), 1u) << diff.output;
    EXPECT_EQ(pairs[0]["oldFile"], "demo.wld");
    EXPECT_EQ(pairs[0]["newFile"], "changed.wld");
    const nlohmann::json& differences = pairs[0]["differences"];
    // Two differences in game 0, two in game 3, one in game 6: the five edits made above and no
    // others.
    ASSERT_EQ(differences.size(), 5u) << differences.dump(1);
    // The high half of the byte first, then the low one, in lower case: 0x2A gives "2a".
    auto hex1 = [](std::uint8_t byte) {
        static const char digits[] = "0123456789abcdef";
        return std::string{digits[byte >> 4], digits[byte & 15]};
    };
    const std::uint8_t oldReserved = folder.demo.bytes[kSlotSize * 3 + reserved];
    // A list of pairs that begin with strings becomes a JSON object, so each entry is one. Keys
    // left out are not checked: the message for the name's bytes, the old and new values of the
    // navigation entry. Labels and raw bytes are taken from the exports, not repeated here.
    const nlohmann::json expected[] = {
        {{"pointer", "/games/0/pilots/6/kills"},
         {"game", 0},
         {"field", "pilots[6].kills"},
         {"old", 1},
         {"new", 30},
         {"message", "1 -> 30"}},
        {{"pointer", "/games/0/campaign"},
         {"game", 0},
         {"field", "campaign"},
         {"old", 0},
         {"new", 2},
         {"oldLabel", exportOf("demo")["games"][0]["campaignLabel"]},
         {"newLabel", exportOf("changed")["games"][0]["campaignLabel"]},
         {"message", "0 -> 2"}},
        {{"pointer", "/games/3/gameNameBytes"},
         {"game", 3},
         {"field", "gameName"},
         {"old", exportOf("demo")["games"][3]["gameNameBytes"]},
         {"new", exportOf("changed")["games"][3]["gameNameBytes"]}},
        {{"pointer", "/games/3/bytes"},
         {"offset", reserved},
         {"game", 3},
         {"field", "byte " + std::to_string(reserved)},
         {"old", hex1(oldReserved)},
         {"new", hex1(oldReserved ^ 1)},
         {"message", hex1(oldReserved) + " -> " + hex1(oldReserved ^ 1)}},
        {{"pointer", "/games/6/bytes"},
         {"offset", afterEnd.offset},
         {"game", 6},
         {"field", "navPoints[" + std::to_string(end + 1) + "].x"}},
    };
    // Finds each difference by game and field, so their order in the output is free. The count
    // above already rules out extra ones.
    for (const nlohmann::json& want : expected) {
        auto match =
            std::find_if(differences.begin(), differences.end(), [&](const nlohmann::json& d) {
                return d["game"] == want["game"] && d["field"] == want["field"];
            });
        // Ends the test before the iterator is used, since end() must not be dereferenced.
        ASSERT_NE(match, differences.end()) << want.dump();
        for (const auto& [key, value] : want.items())
            EXPECT_EQ((*match)[key], value) << key << " of " << match->dump();
    }
}

}  // namespace
