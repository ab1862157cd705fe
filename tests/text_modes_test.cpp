// The whole-file text modes in process: export and import round trips,
// patches that change exactly the bytes they name, documents refused with
// nothing written, the damage --check finds, and what --diff lists.
#include "driver/text_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

#include "console/console_io.h"
#include "fuzz/fuzz_input.h"
#include "key_input.h"
#include "memory_files.h"
#include "platform/screen_console.h"
#include "run_to_end.h"
#include "save_builder.h"
#include "savedata/save_file.h"
#include "screens/pilot_fields.h"
#include "textmodes/check.h"
#include "textmodes/diff.h"
#include "textmodes/export.h"
#include "textmodes/field_values.h"
#include "textmodes/import.h"
#include "textmodes/json_writer.h"
#include "textmodes/merge.h"
#include "textmodes/patch.h"
#include "textmodes/source_record.h"
#include "tools/demo_save.h"

namespace {

using fixture::MemoryFiles;
using fixture::occupy;

// What a mode leaves behind once it has returned. The two streams are kept apart so that a test
// can demand an empty output beside a message on the error stream, or the reverse.
struct ModeRun {
    int status;
    std::string out, err;
};

// Runs a mode in this process on string streams, with its files held in memory. `args` are the
// words after the mode's own option, so no test passes "--import" itself. UTF-8 is asked for so
// that expected texts outside ASCII compare as they stand in this source. The last member of
// ModeStreams is left to its default; the test that needs the output to be a terminal calls the
// mode directly instead.
ModeRun runMode(int (*mode)(FileAccess&, std::span<const std::string>, const ModeStreams&),
                MemoryFiles& files, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    int status = mode(files, args, {out, err, Charset::Utf8});
    return {status, out.str(), err.str()};
}

// Goes by the string's length, not by a closing NUL, so a document with a NUL in its middle
// reaches the mode whole. One of the refused documents further down depends on that.
std::vector<std::uint8_t> bytesOfText(const std::string& text) {
    return {text.begin(), text.end()};
}

// The image that the export's hex alone describes.
std::optional<SaveImage> rebuiltFromHex(const std::string& document) {
    // The labels, numbers and texts of the document are left unread on purpose: the rebuilt image
    // then shows that "bytes" by itself carries the whole file. Text that is no JSON makes parse
    // throw, which GoogleTest reports as a failure of the calling test.
    nlohmann::json doc = nlohmann::json::parse(document);
    SaveImage image;
    // A wrong shape gives no image at all, not one with zeros in the gaps, so the caller's
    // assertion stops there and doesn't go on to compare a half-filled image.
    if (doc["games"].size() != kSlotCount) return std::nullopt;
    for (int game = 0; game < kSlotCount; ++game) {
        const auto& entry = doc["games"][static_cast<std::size_t>(game)];
        // The position in the array decides where the bytes go, so the slot number has to agree
        // with it.
        if (entry["slot"] != game) return std::nullopt;
        std::string hex = entry["bytes"];
        // Two digits stand for one byte: 6624 bytes over 8 slots are 828 a slot, so 1656 digits
        // are due. Once the length is known, substr stays in range; byte i comes from digits 2i
        // and 2i+1, and "4d" at the start gives 0x4D.
        if (hex.size() != 2 * kSlotSize) return std::nullopt;
        for (std::size_t i = 0; i < kSlotSize; ++i)
            image.bytes[kSlotSize * game + i] =
                static_cast<std::uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    }
    return image;
}

// The demo save, the save files of the fuzz corpus, and random files: some
// all noise, some with games and empty slots among the noise.
std::vector<std::pair<std::string, SaveImage>> roundTripImages() {
    std::vector<std::pair<std::string, SaveImage>> images{{"demo", demo::demoImage()}};
    // The order in which a directory is walked is not specified, so nothing may depend on the
    // position of these images in the list. The file name goes along as the label, and a failure
    // is traced by that. A corpus directory that doesn't exist makes the iterator throw.
    for (const auto& entry : std::filesystem::directory_iterator(QUELM_FUZZ_CORPUS)) {
        std::vector<std::uint8_t> input = fixture::readFile(entry.path());
        fuzzinput::Decoded decoded = fuzzinput::decode(input.data(), input.size());
        SaveImage image;  // as the load reads it: zero-filled, or the first 6624 bytes
        // Taking the smaller of the two sizes keeps the copy inside both ranges: a short input
        // leaves the rest of the image as it was initialised, a long one is cut at the image's
        // end.
        std::copy_n(decoded.file.begin(), std::min(decoded.file.size(), kImageSize),
                    image.bytes.begin());
        images.emplace_back(entry.path().filename().string(), image);
    }
    // The seed is fixed and the engine's numbers are used directly, without a distribution,
    // because the standard pins down the sequence of mt19937 but not the results of the
    // distributions. The same twelve images therefore come up on each platform and run. A further
    // draw anywhere in the loop changes all images after it.
    std::mt19937 random(13);
    for (int n = 0; n < 12; ++n) {
        SaveImage image;
        for (std::uint8_t& byte : image.bytes) byte = static_cast<std::uint8_t>(random());
        // Files with an odd n get the mark of an empty slot in the first byte of about one slot in
        // three. For an even n the test on n comes first and stops the expression, so no number is
        // drawn for the marks there.
        for (int game = 0; game < kSlotCount; ++game)
            if (n % 2 == 1 && random() % 3 == 0) image.bytes[kSlotSize * game] = kEmptyMark;
        images.emplace_back("random " + std::to_string(n), image);
    }
    return images;
}

// Two levels are tried for each image. First the functions alone: a document applied to its own
// image must alter nothing, and the hex must rebuild every byte, reserved ones and noise included.
// Then the modes, which add the file names, the source record and the decision whether to write.
TEST(TextModes, AnExportImportsAsNoChangeAndItsHexRebuildsTheFile) {
    for (const auto& [label, image] : roundTripImages()) {
        const std::string document = exportDocument(image);
        PatchResult patch = applyPatch(image, document);
        // Calling front() is fine though the vector is normally empty: GoogleTest evaluates what
        // is streamed after the macro when the expectation has failed, and then there is at least
        // one error.
        EXPECT_TRUE(patch.errors.empty()) << label << ": " << errorText(patch.errors.front());
        EXPECT_EQ(patch.patched, image) << label;
        std::optional<SaveImage> rebuilt = rebuiltFromHex(document);
        ASSERT_TRUE(rebuilt) << label;
        // Importing without a change could also succeed if the export had dropped some bytes,
        // since a field that isn't named stays as it is. This comparison is what shows that none
        // were dropped.
        EXPECT_EQ(*rebuilt, image) << label;

        // The same through the modes: nothing is written.
        MemoryFiles files;
        // With no name among the arguments the modes take SAVEGAME.WLD, so the file has to be
        // stored under that key.
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
        ModeRun exported = runMode(exportMode, files, {});
        ASSERT_EQ(exported.status, 0) << label << exported.err;
        // The mode records which file it read, so its text differs from the plain document above
        // by the source record. The expected text is made with the same bytes and name.
        EXPECT_EQ(exported.out,
                  exportDocument(image, sourceOf(fixture::bytesOf(image), "SAVEGAME.WLD")))
            << label;
        files.files["save.json"] = bytesOfText(exported.out);
        // The document still carries the source record here. It matches, as the file hasn't
        // changed since the export, so the import goes on to compare the bytes and finds nothing
        // to do. That counts as success, and not even a backup is made.
        ModeRun imported = runMode(importMode, files, {"save.json"});
        EXPECT_EQ(imported.status, 0) << label << imported.err;
        EXPECT_EQ(imported.out, "SAVEGAME.WLD: no change; nothing written\n") << label;
        EXPECT_TRUE(files.writes.empty()) << label;
    }
}

// The export is written straight out, not dumped from a tree: its text is
// what the JSON library's own dump of the same document gives, pretty and
// compact, for every file of the round trip (random names hold every byte).
TEST(TextModes, TheExportIsTheTextTheLibrarysDumpGives) {
    for (const auto& [label, image] : roundTripImages()) {
        // The quotes and the backslash in the name make the record itself need escaping, so the
        // comparison covers the writer's escapes there as well as in the game and pilot names.
        const std::optional<SourceRecord> source = sourceOf(fixture::bytesOf(image), "a \"b\"\\c");
        const std::string pretty = exportDocument(image, source);
        const std::string compact = exportDocument(image, source, true);
        // The ordered variant keeps the keys as they were read. The plain json type sorts them by
        // name, and its dump would differ from the export even where every value agrees.
        const nlohmann::ordered_json tree = nlohmann::ordered_json::parse(pretty);
        EXPECT_EQ(pretty, jsonText(tree, 2) + "\n") << label;
        // The tree was parsed from the pretty text, so this also shows that the two layouts hold
        // the same content in the same order. The compact form has no newline at its end, the
        // pretty one has.
        EXPECT_EQ(compact, jsonText(tree)) << label;
    }
    // Strings as jsonText escapes them: JSON's escapes, DEL and the C1
    // controls as \u escapes, other UTF-8 as it is.
    std::string text;
    {
        // The block ends the writer's life before `text` is read, so the comparison doesn't depend
        // on when the writer hands over what it has. The false asks for the layout without spaces
        // and line breaks, as the expected text shows.
        JsonWriter json(text, false);
        json.beginArray();
        // The characters sit on both sides of the limits: U+001F is the last control before the
        // space, U+007F is DEL, U+0080 and U+009B are C1 controls, and U+00A0 is the first
        // character after the C1 range, so it and U+2022 go out as plain UTF-8.
        json.text("\"\\\b\f\n\r\t\x01\x1f\x7f\xc2\x80\xc2\x9b\xc2\xa0\xe2\x80\xa2");
        json.beginObject();
        json.endObject();
        json.beginArray();
        json.endArray();
        json.endArray();
    }
    // Two literals are needed. In the raw one a backslash stays a backslash, which spells the
    // escapes as they must appear; the ordinary one turns \xc2 and the others into single bytes,
    // which a raw literal would not do. The empty object and the empty array check that nothing is
    // put between their brackets.
    EXPECT_EQ(text, R"(["\"\\\b\f\n\r\t\u0001\u001f\u007f\u0080\u009b)"
                    "\xc2\xa0\xe2\x80\xa2\",{},[]]");
    // Reading the text back and dumping it through the library has to give the same characters, so
    // the expected text above isn't just this test's own idea of the escapes.
    EXPECT_EQ(text, jsonText(nlohmann::ordered_json::parse(text)));
}

// --export of many files writes them all through one exporter, which keeps
// the labels it made from one file to the next: each document is still the
// one its file gives alone, and each label the one its value has in its own
// file, where the file before gave the same value another (an ace status
// under another campaign, a navigation type at another running number, a
// status after another type or after the end of the table).
TEST(TextModes, OneExporterOverManyFilesGivesEachFileItsOwnLabels) {
    // Each of the altered images differs from the demo in a single field, chosen so that an
    // unchanged value needs another label. In `renumbered`, for example, entry 1 becomes type 0 as
    // well, so entry 2, "NAV 2" in the demo, is then the third of its type although its own bytes
    // are the same.
    SaveImage campaign = demo::demoImage();  // campaign 2's ace statuses have no labels
    campaign.slot(0).set(Slot::campaign, 2);
    SaveImage renumbered = demo::demoImage();  // one more type-0 entry before the others
    renumbered.slot(0).set(Nav::of(1, Nav::type), 0);
    SaveImage retyped = demo::demoImage();  // entry 2's status under another type
    retyped.slot(0).set(Nav::of(2, Nav::type), 1);
    SaveImage ended = demo::demoImage();  // the table ends at entry 2
    ended.slot(0).set(Nav::of(2, Nav::type), Nav::kEndMark);
    // The order matters. The demo stands before, between and after the altered images, so a kept
    // label has to change on the way to an altered file and change back on the way out. Sorting
    // the list or dropping the repeated demo would weaken the test.
    std::vector<std::pair<std::string, SaveImage>> images{{"demo", demo::demoImage()},
                                                          {"campaign 2", campaign},
                                                          {"demo again", demo::demoImage()},
                                                          {"renumbered", renumbered},
                                                          {"retyped", retyped},
                                                          {"ended", ended},
                                                          {"demo last", demo::demoImage()}};
    for (auto& image : roundTripImages()) images.push_back(std::move(image));

    for (const bool compact : {true, false}) {
        // One exporter per layout lives through the whole list; that is the point of the test.
        // Creating it inside the inner loop would leave nothing to carry over from one file to the
        // next.
        Exporter many(compact);
        for (const auto& [label, image] : images) {
            const std::optional<SourceRecord> source = sourceOf(fixture::bytesOf(image), label);
            // The text is put into a string of its own, so it stays what it was whatever the
            // exporter does with its storage afterwards.
            const std::string document(many.document(image, source));
            // Equality with a fresh export shows that the earlier files left no trace. It doesn't
            // show that a label is right, so the loop below also compares each one with what
            // labelOf gives for that slot.
            EXPECT_EQ(document, exportDocument(image, source, compact)) << label;
            const Json doc = Json::parse(document);
            for (int game = 0; game < kSlotCount; ++game)
                for (const SlotField& f : slotFields()) {
                    // Fields without a table have no label key in the document, so there is
                    // nothing to look up.
                    if (f.field->table == FieldTable::None) continue;
                    const Json::json_pointer at(pointerOf(game, f, labelKey(*f.field)));
                    // Navigation entries after the end of the table are not written.
                    if (f.field->record == Record::Nav && !doc.contains(at)) continue;
                    // The checked access throws when the key is absent. Apart from the navigation
                    // entries skipped just above, a label missing from the document therefore
                    // fails the test and isn't passed over.
                    EXPECT_EQ(doc.at(at), labelOf(image.slot(game), f))
                        << label << " " << at.to_string();
                }
        }
    }
}

TEST(TextModes, TheExportNamesEveryFieldWithItsLabelsAndTexts) {
    nlohmann::json doc = nlohmann::json::parse(exportDocument(demo::demoImage()));
    EXPECT_EQ(doc["format"], "quelm-save");
    EXPECT_EQ(doc["version"], 1);
    const auto& game0 = doc["games"][0];
    EXPECT_EQ(game0["slot"], 0);
    EXPECT_EQ(game0["empty"], false);
    EXPECT_EQ(game0["gameName"], "Morning Patrol");
    // The raw bytes cover the whole field of 18 bytes: "Morning Patrol" takes 14 of them, 28
    // digits, and four zero bytes give the last 8 digits.
    EXPECT_EQ(game0["gameNameBytes"], "4d6f726e696e6720506174726f6c00000000");
    EXPECT_EQ(game0["campaign"], 0);
    EXPECT_EQ(game0["campaignLabel"], "Vega");
    EXPECT_EQ(game0["lastShipLabel"], "Hornet");
    EXPECT_EQ(game0["aceStatus"], nlohmann::json({1, 9, 10, 33}));
    // Labels are not unique to a value: 1 and 33 both read "Not Seen". A label can therefore not
    // be turned back into its number, which is why the number stands beside it.
    EXPECT_EQ(game0["aceStatusLabels"], nlohmann::json({"Not Seen", "Fled", "KIA", "Not Seen"}));
    EXPECT_EQ(game0["ribbons"], nlohmann::json({1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(game0["pilotLost"], nlohmann::json({0, 0, 0, 10, 0, 0, 0, 0}));
    EXPECT_EQ(game0["pilots"].size(), 9u);
    EXPECT_EQ(game0["pilots"][6]["row"], 6);
    EXPECT_EQ(game0["pilots"][6]["namePart1"], "Gael");
    EXPECT_EQ(game0["pilots"][6]["kills"], 1);
    EXPECT_EQ(game0["pilots"][4]["rankLabel"], "MAJ");
    // Seven entries and the end marker; the running number of type 0.
    const auto& nav = game0["navPoints"];
    // The marker at entry 7 ends the table, so eight entries are written and those behind it are
    // left out, although an import may still name them. The size is asserted because the lines
    // below index up to 7.
    ASSERT_EQ(nav.size(), 8u);
    EXPECT_EQ(nav[2]["typeLabel"], "NAV 2");
    EXPECT_EQ(nav[2]["statusLabel"], "Reached");
    EXPECT_EQ(nav[1]["typeLabel"], "ENEMY");
    EXPECT_EQ(nav[1]["y"], -340);
    EXPECT_EQ(nav[6]["statusLabel"], "Reached");
    EXPECT_EQ(nav[7]["type"], -1);
    EXPECT_EQ(nav[7]["typeLabel"], "end of table");
    // Campaign 2's ace statuses have no labels; an out-of-table rank shows as the screens show it.
    EXPECT_EQ(doc["games"][3]["aceStatusLabels"][0], "Code 3");
    EXPECT_EQ(doc["games"][2]["empty"], true);

    // Values just outside what the tables know: rank 6 where the last is 5, ship 11 where the last
    // is 10, campaign -1. An export has to show such a file too, so none of them may make it fail.
    SaveImage odd = demo::demoImage();
    odd.slot(0).set(Pilot::of(0, Pilot::rank), 6);
    odd.slot(0).set(Slot::campaign, -1);
    odd.slot(0).set(Slot::lastShip, 11);
    odd.slot(0).set(Slot::mission, -1);  // int8, signed
    odd.slot(0).set(Nav::of(6, Nav::status), 9);
    odd.slot(3).set(Nav::of(3, Nav::type), 7);
    fixture::setText(odd.slot(0), Slot::gameName, "Caf\x82 \xe1\xff");
    doc = nlohmann::json::parse(exportDocument(odd));
    EXPECT_EQ(doc["games"][0]["pilots"][0]["rankLabel"], "????");
    EXPECT_EQ(doc["games"][0]["campaignLabel"], "Unknown");
    EXPECT_EQ(doc["games"][0]["lastShipLabel"], "Unknown");
    EXPECT_EQ(doc["games"][0]["mission"], -1);
    // In code page 437 the byte 0x82 is é, 0xE1 is ß and 0xFF is the no-break space. The last of
    // these must survive at the end of the name, so the text may not be trimmed.
    EXPECT_EQ(doc["games"][0]["gameName"], "Café ß\u00a0");
    EXPECT_EQ(doc["games"][0]["navPoints"][6]["statusLabel"], nullptr);  // status 9 has none
    EXPECT_EQ(doc["games"][3]["navPoints"][3]["typeLabel"], "Code 7");
}

// The demo save: games in slots 0, 1, 3 and 6, the others empty.
SaveImage patchBase() {
    // The tests below rely on this layout: slot 2 serves as the empty slot, 0, 1, 3 and 6 as
    // games. A change to the demo save can break them without any change to the import.
    return demo::demoImage();
}

// The expected image is the base with a few edits applied by hand, and the saved file is compared
// with it byte by byte. That catches a wrong value as well as a write that strays outside the
// named fields.
TEST(TextModes, APatchChangesExactlyTheBytesOfTheFieldsItNames) {
    struct Case {
        const char* label;
        std::string document;
        std::function<void(SaveImage&)> expected;
    };
    // The returned function keeps its own copies of game, field and value, so it can be called
    // long after the call that made it has returned.
    auto set = [](int game, NumberField field, int value) {
        return [=](SaveImage& image) { image.slot(game).set(field, value); };
    };
    const Case cases[] = {
        {"the issue's example", R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 30}]}]})",
         set(0, Pilot::of(6, Pilot::kills), 30)},
        {"a signed byte and a word of another game",
         R"({"format": "quelm-save", "version": 1,
             "games": [{"slot": 1, "mission": -1, "victory": -32768}]})",
         [](SaveImage& image) {
             // The number -1 in a signed byte is stored as 0xFF, and -32768 is the lowest value
             // the word can hold, so both check that the sign survives the way through the JSON.
             image.slot(1).set(Slot::mission, -1);
             image.slot(1).set(Slot::victory, -32768);
         }},
        {"array elements, null leaving one as it is",
         R"({"games": [{"slot": 6, "aceStatus": [null, 255, null, 1],
                        "ribbons": [0,1,1,1,1,1,1,1,1,1,1,1]}]})",
         [](SaveImage& image) {
             // Nulls leave elements 0 and 2 alone. For the ribbons all twelve numbers are given,
             // yet just the first is listed here: the others already hold 1 in game 6, and giving
             // a value a field has is no change.
             image.slot(6).set(Slot::ace(1), 255);
             image.slot(6).set(Slot::ace(3), 1);
             image.slot(6).set(Slot::ribbon(0), 0);
         }},
        {"a navigation entry behind the end marker",
         R"({"games": [{"slot": 3, "navPoints": [{"entry": 15, "z": 77, "status": 200}]}]})",
         [](SaveImage& image) {
             // The entry is chosen by its "entry" number and not by its place in the array: the
             // one element at position 0 addresses entry 15.
             image.slot(3).set(Nav::of(15, Nav::z), 77);
             image.slot(3).set(Nav::of(15, Nav::status), 200);
         }},
        {"a name: its text, the NUL and zeros after it",
         R"({"games": [{"slot": 0, "gameName": "Café",
                        "pilots": [{"row": 8, "namePart2": "Ångström"}]}]})",
         [](SaveImage& image) {
             // The expected bytes are spelled in code page 437: é is 0x82, Å is 0x8F and ö is
             // 0x94. A hex escape in C++ takes in every hex digit that follows it, so a name with
             // one of a to f right after such a byte would need its literal split.
             fixture::setText(image.slot(0), Slot::gameName, "Caf\x82");
             fixture::setText(image.slot(0), Pilot::of(8, Pilot::namePart2), "\x8fngstr\x94m");
         }},
        {"an empty slot named becomes a game",
         R"({"games": [{"slot": 2, "gameName": "Fresh", "empty": false}]})",
         [](SaveImage& image) { fixture::setText(image.slot(2), Slot::gameName, "Fresh"); }},
        {"raw bytes of a name, kept after its NUL",
         R"({"games": [{"slot": 1, "gameNameBytes": "41004242424242424242424242424242ff01"}]})",
         [](SaveImage& image) {
             // Eighteen bytes, as many as the field has: an A, its NUL, fourteen B and two more.
             // Where a name given as text is followed by zeros, one given as raw bytes keeps what
             // stands behind the NUL.
             const std::uint8_t bytes[18] = {0x41, 0,    0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42,
                                             0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0x42, 0xff, 1};
             // The name begins at offset 0 of the slot, so the start of slot 1 is the start of its
             // name.
             std::copy_n(bytes, 18, image.bytes.begin() + kSlotSize);
         }},
        {"a slot's bytes, a reserved byte among them, with a field that agrees",
         "",  // filled in below from the export
         [](SaveImage& image) {
             // The hex sets the whole slot, victory included, and the document gives victory once
             // more with the same 12. Two statements about the same bytes are accepted as long as
             // they agree; the refused documents below hold the case where they don't.
             image.bytes[kSlotSize * 6 + 360] = 0x5A;
             image.slot(6).set(Slot::victory, 12);
         }},
        // Labels follow their values: as exported, or null.
        {"a rank changed alone, its label as exported",
         R"({"games": [{"slot": 0, "pilots": [{"row": 0, "rank": 3, "rankLabel": "CAPT"}]}]})",
         set(0, Pilot::of(0, Pilot::rank), 3)},
        {"labels as null",
         R"({"games": [{"slot": 0, "campaign": 2, "campaignLabel": null,
                        "aceStatus": [10, null, null, null], "aceStatusLabels": null,
                        "pilots": [{"row": 1, "rank": 4, "rankLabel": null}]}]})",
         [](SaveImage& image) {
             // With the labels null, just the numbers count. The nulls in "aceStatus" keep
             // elements 1 to 3, so of the four statuses only the first becomes 10.
             image.slot(0).set(Slot::campaign, 2);
             image.slot(0).set(Slot::ace(0), 10);
             image.slot(0).set(Pilot::of(1, Pilot::rank), 4);
         }},
        {"labels of an array as exported",
         R"({"games": [{"slot": 0, "aceStatus": [10, 10, 10, 10],
                        "aceStatusLabels": ["Not Seen", "Fled", "KIA", "Not Seen"]}]})",
         [](SaveImage& image) {
             // The file holds 1, 9, 10 and 33, and the labels given belong to those old values.
             // They are accepted beside four times 10 because they are what the export said, so a
             // user may edit the numbers and leave the labels as they were.
             for (int ace = 0; ace < kAces; ++ace) image.slot(0).set(Slot::ace(ace), 10);
         }},
        {"empty as exported follows a name that makes the slot a game",
         R"({"games": [{"slot": 2, "gameName": "Fresh", "empty": true}]})",
         [](SaveImage& image) { fixture::setText(image.slot(2), Slot::gameName, "Fresh"); }},
        {"a label that agrees with the new value",
         R"({"games": [{"slot": 0, "campaign": 1, "campaignLabel": "Secret Missions",
                        "pilots": [{"row": 0, "rank": 5, "rankLabel": "COL"}]}]})",
         [](SaveImage& image) {
             // Here the labels have been brought up to date with the numbers, 1 as "Secret
             // Missions" and 5 as "COL". This is the third accepted way, next to the exported
             // label and null.
             image.slot(0).set(Slot::campaign, 1);
             image.slot(0).set(Pilot::of(0, Pilot::rank), 5);
         }},
    };
    // Each case is taken by value because the one without a document gets it filled in below, and
    // the array itself is const.
    for (Case c : cases) {
        const SaveImage before = patchBase();
        SaveImage expected = before;
        c.expected(expected);
        // An empty string marks the case whose document is built here: the hex of the whole slot
        // is taken from an export of the image that the patch is meant to produce.
        if (c.document.empty()) {
            nlohmann::json doc = nlohmann::json::parse(exportDocument(expected));
            // A copy, not a reference, since the next statement replaces the tree it comes from.
            nlohmann::json game = doc["games"][6];
            // The number of braces decides the type: the library reads a list of pairs that begin
            // with a text as an object. The outer pair of braces after "games" therefore makes an
            // array with one such object in it; without it "games" would itself become the object.
            doc = {{"games", {{{"slot", 6}, {"bytes", game["bytes"]}, {"victory", 12}}}}};
            c.document = doc.dump();
        }
        MemoryFiles files;
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(before);
        files.files["patch.json"] = bytesOfText(c.document);
        // Forced: some of the values are ones --check would report.
        ModeRun run = runMode(importMode, files, {"--force", "patch.json"});
        EXPECT_EQ(run.status, 0) << c.label << ": " << run.err;
        // These two files and no others: the backup, which must hold the file as it was read, and
        // the save itself.
        EXPECT_EQ(files.writtenPaths(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
            << c.label;
        EXPECT_EQ(files.files["SAVEGAME.WBK"], fixture::bytesOf(before)) << c.label;
        const std::vector<std::uint8_t>& saved = files.files["SAVEGAME.WLD"];
        // Asserted because the loop below indexes the saved bytes up to this size. Going byte by
        // byte instead of comparing the vectors at once gives the offset of a stray write in the
        // failure message.
        ASSERT_EQ(saved.size(), kImageSize) << c.label;
        for (std::size_t i = 0; i < kImageSize; ++i)
            EXPECT_EQ(saved[i], expected.bytes[i]) << c.label << ": file byte " << i;
        // What was changed is listed as --diff lists it, then where the files are.
        std::string listing;
        for (const std::string& line : differences(before, expected)) listing += line + "\n";
        EXPECT_EQ(run.out, listing + "SAVEGAME.WLD: saved; the file as read is in SAVEGAME.WBK\n")
            << c.label;
    }
}

// Every document here goes through the mode without --force. An error names a place by its JSON
// pointer and by the field's name, and the two count differently: "/games/0/pilots/0/kils" gives
// positions in the document, while "pilots[1]" beside it gives the row that the element names.
TEST(TextModes, BadDocumentsAreRefusedWithTheirPlaceAndNothingIsWritten) {
    struct Case {
        const char* label;
        // A string with its own length, not a character pointer: one document has a NUL in its
        // middle and text behind it, and another is put together from two hundred thousand
        // brackets.
        std::string document;
        std::string message;  // a part of the error
    };
    // Places in the text are line and column, both counted from 1. `{"games": [` has 11
    // characters, so its end is found at 1:12. The numbers sit right at the limits: 32768 is one
    // more than an int16 holds. The two huge ones are 2^64-1 and -2^63; cut down to 16 bits they
    // would become -1 and 0, which fit, so the range has to be tested before any narrowing.
    const Case cases[] = {
        {"not JSON", R"({"games": [)",
         "quelm: patch.json:1:12: expected a value or ']', found the end of the document\n"},
        // Each of these would change game 0 if it were read leniently.
        {"a NUL and more after it",
         std::string(R"({"games": [{"slot": 0, "victory": 5}]})") + '\0' + " not json",
         "quelm: patch.json:1:39: expected JSON text, found a NUL byte\n"},
        {"anything after the document", R"({"games": [{"slot": 0, "victory": 5}]} {"games": []})",
         "quelm: patch.json:1:40: expected the end of the document, found '{'\n"},
        {"a key twice in a game", R"({"games": [{"slot": 0, "slot": 1, "victory": 5}]})",
         "quelm: patch.json:1:24: /games/0/slot: a key given twice in one object (the first at "
         "1:13)\n"},
        {"nested beyond any save document",
         R"({"games": [{"slot": 0, "victory": )" + std::string(100000, '[') +
             std::string(100000, ']') + "}]}",
         "/, the document: nests more than 32 levels deep"},
        {"a key that needs escaping in the place", R"({"games": [{"slot": 0, "a/b~": 1}]})",
         "/games/0/a~1b~0, game 0 a/b~: is no field of a game"},
        {"not an object", R"([1, 2])", "/, the document: is not a JSON object"},
        {"wrong format marker", R"({"format": "other", "games": []})",
         "/format, the format marker: is \"other\", not \"quelm-save\""},
        {"wrong version", R"({"format": "quelm-save", "version": 2})",
         "/version, the version: is 2, not 1"},
        {"unknown top-level key", R"({"gamez": []})", "/gamez, gamez: is no part"},
        {"unknown field", R"({"games": [{"slot": 0, "kils": 3}]})",
         "/games/0/kils, game 0 kils: is no field of a game"},
        {"unknown pilot field", R"({"games": [{"slot": 0, "pilots": [{"row": 1, "kils": 3}]}]})",
         "/games/0/pilots/0/kils, game 0 pilots[1].kils: is no field of the record"},
        {"a game without its slot", R"({"games": [{"kills": 3}]})",
         "/games/0, a game: has no \"slot\""},
        {"slot 8", R"({"games": [{"slot": 8}]})", "/games/0/slot, a game: slot 8 is not 0 to 7"},
        {"a slot named twice", R"({"games": [{"slot": 1}, {"slot": 1}]})",
         "/games/1/slot, game 1: is named twice"},
        {"row 9", R"({"games": [{"slot": 0, "pilots": [{"row": 9, "kills": 1}]}]})",
         "/games/0/pilots/0/row, game 0 pilots[]: row 9 is not 0 to 8"},
        {"a text for a number",
         R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": "30"}]}]})",
         "/games/0/pilots/0/kills, game 0 pilots[6].kills: \"30\" is not a whole number (int16"},
        {"a fraction", R"({"games": [{"slot": 0, "victory": 1.5}]})",
         "game 0 victory: 1.5 is not a whole number"},
        {"true for a number", R"({"games": [{"slot": 0, "victory": true}]})",
         "game 0 victory: true is not a whole number"},
        {"a number for a text", R"({"games": [{"slot": 0, "gameName": 7}]})",
         "game 0 gameName: 7 is not a text"},
        {"a word out of range", R"({"games": [{"slot": 0, "victory": 32768}]})",
         "game 0 victory: 32768 does not fit the field (int16, -32768 to 32767)"},
        {"a huge number", R"({"games": [{"slot": 0, "victory": 18446744073709551615}]})",
         "does not fit the field"},
        {"a huge negative number", R"({"games": [{"slot": 0, "victory": -9223372036854775808}]})",
         "does not fit the field"},
        {"a signed byte out of range", R"({"games": [{"slot": 0, "series": 128}]})",
         "game 0 series: 128 does not fit the field (int8, -128 to 127)"},
        {"an unsigned byte below 0",
         R"({"games": [{"slot": 0, "aceStatus": [-1, null, null, null]}]})",
         "/games/0/aceStatus/0, game 0 aceStatus[0]: -1 does not fit the field (uint8, 0 to 255)"},
        {"an array of the wrong length", R"({"games": [{"slot": 0, "ribbons": [1, 2]}]})",
         "game 0 ribbons: is not an array of 12 numbers"},
        {"a campaign outside its table", R"({"games": [{"slot": 0, "campaign": 4}]})",
         "game 0 campaign: 4 is outside its table (0 to 3)"},
        {"a rank outside its table",
         R"({"games": [{"slot": 0, "pilots": [{"row": 2, "rank": 6}]}]})",
         "game 0 pilots[2].rank: 6 is outside its table (0 to 5)"},
        {"a ship outside its table", R"({"games": [{"slot": 0, "lastShip": -1}]})",
         "game 0 lastShip: -1 is outside its table (0 to 10)"},
        {"a name too long",
         R"({"games": [{"slot": 0, "pilots": [{"row": 0, "namePart1": "Maximilianusss"}]}]})",
         "game 0 pilots[0].namePart1: has 14 characters; at most 13 fit with the closing NUL"},
        {"a game name of 18", R"({"games": [{"slot": 0, "gameName": "ABCDEFGHIJKLMNOPQR"}]})",
         "has 18 characters; at most 17"},
        {"a character outside code page 437", R"({"games": [{"slot": 0, "gameName": "A€"}]})",
         "game 0 gameName: U+20AC is not in code page 437"},
        {"a control character", R"({"games": [{"slot": 0, "gameName": "A\u0007"}]})",
         "U+0007 is not in code page 437"},
        {"a glyph of a control byte", R"({"games": [{"slot": 0, "gameName": "A☺"}]})",
         "U+263A stands for a control byte"},
        {"a game name starting with g", R"({"games": [{"slot": 0, "gameName": "gone"}]})",
         "game 0 gameName: begins with 'g', which marks an empty slot"},
        {"a field of an empty slot",
         R"({"games": [{"slot": 2, "pilots": [{"row": 0, "kills": 3}]}]})",
         "/games/0/pilots/0/kills, game 2 pilots[0].kills: game 2 is an empty slot"},
        {"a name of an empty slot's pilot",
         R"({"games": [{"slot": 2, "pilots": [{"row": 0, "namePart1": "Ann"}]}]})",
         "game 2 is an empty slot"},
        {"raw bytes of the wrong length", R"({"games": [{"slot": 0, "gameNameBytes": "4142"}]})",
         "game 0 gameNameBytes: holds 2 bytes, not 18"},
        {"raw bytes not hex", R"({"games": [{"slot": 0, "bytes": "zz"}]})",
         "game 0 bytes: is not hex digits in pairs"},
        {"a label neither as exported nor following its number",
         R"({"games": [{"slot": 0, "pilots": [{"row": 0, "rank": 3, "rankLabel": "COL"}]}]})",
         "game 0 pilots[0].rank label: is \"COL\" where the save gives \"MAJ\"; it follows from "
         "the other fields: leave it as exported, give that, or give null"},
        {"a label given for an unchanged value that is not its own",
         R"({"games": [{"slot": 0, "campaignLabel": "Crusade"}]})",
         "game 0 campaign label: is \"Crusade\" where the save gives \"Vega\""},
        {"an export's record that is not one",
         R"({"source": {"length": 6624, "sha256": "xyz"}, "games": []})",
         "/source, the export's record: is not {\"length\": N, \"sha256\": \"64 hex digits\", "
         "\"name\": \"...\"} (the name may be left out)"},
        {"empty set on a game", R"({"games": [{"slot": 0, "empty": true}]})",
         "game 0 empty: is true where the save gives false"},
        {"two changes of one byte that disagree",
         R"({"games": [{"slot": 0, "gameName": "One", "gameNameBytes":
             "54776f000000000000000000000000000000"}]})",
         "conflicts with /games/0/gameName, game 0 gameName"},
    };
    for (const Case& c : cases) {
        // New files for each case, so the empty list of writes at the end speaks for this document
        // alone.
        MemoryFiles files;
        const SaveImage before = patchBase();
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(before);
        files.files["patch.json"] = bytesOfText(c.document);
        ModeRun run = runMode(importMode, files, {"patch.json"});
        EXPECT_EQ(run.status, 2) << c.label;
        // Without a space after the colon, because two forms follow it: a line and column for text
        // that can't be parsed, a blank and a JSON pointer for a document that can.
        EXPECT_NE(run.err.find("quelm: patch.json:"), std::string::npos) << c.label << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.label << ": expected\n"
                                                              << c.message << "\nin\n"
                                                              << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << c.label;
        EXPECT_TRUE(run.out.empty()) << c.label;
        EXPECT_TRUE(files.writes.empty()) << c.label;
    }
}

// An import writes only what --check accepts: a value that --check would
// report, and the file did not already hold, is refused with the finding
// named, unless --force; the widths, tables and texts stay refused.
TEST(TextModes, ImportRefusesAFindingTheFileDidNotHaveUnlessForced) {
    // A file that already holds a value --check reports, one above the limit of 999. It separates
    // damage the import would bring in from damage that was there before.
    SaveImage kills1000 = patchBase();
    kills1000.slot(0).set(Pilot::of(3, Pilot::kills), 1000);
    // The refusals below share this ending. With two findings it appears twice, once for each
    // line.
    const std::string forced = "; --check would report it, --force writes it all the same\n";
    struct Case {
        const char* label;
        SaveImage file;
        std::string document;
        std::string refusal;  // empty: written without --force
    };
    // A finding may name a field that the document doesn't mention: changing the campaign of game
    // 6 to 2 leaves its series at 17, and campaign 2 has series 1 to 9, so the series is reported.
    // In the case with two findings the mission comes first although the document gives
    // bronzeStars first. Kills going from 1000 to 1001 pass, because that field was reported
    // before the import too.
    const Case cases[] = {
        {"a campaign changed alone", patchBase(), R"({"games": [{"slot": 6, "campaign": 2}]})",
         "quelm: patch.json: /games/6/series, game 6 series: 17: not a series of campaign 2 (1 "
         "to 9)" +
             forced},
        {"kills beyond the edits' bounds", patchBase(),
         R"({"games": [{"slot": 0, "pilots": [{"row": 6, "kills": 1000}]}]})",
         "quelm: patch.json: /games/0/pilots/6/kills, game 0 pilots[6].kills: 1000: outside the "
         "bounds of its edits (0 to 999)" +
             forced},
        {"two findings, both named", patchBase(),
         R"({"games": [{"slot": 1, "bronzeStars": -1, "mission": 7}]})",
         "quelm: patch.json: /games/1/mission, game 1 mission: 7: not a mission of series 4 (0 to "
         "2, shown as 1 to 3)" +
             forced +
             "quelm: patch.json: /games/1/bronzeStars, game 1 bronzeStars: -1: outside the "
             "bounds of its edits (0 to 20)" +
             forced},
        {"a finding the file already had", kills1000,
         R"({"games": [{"slot": 0, "pilots": [{"row": 3, "kills": 1001}]}]})", ""},
        {"another field beside a finding the file had", kills1000,
         R"({"games": [{"slot": 0, "victory": 3}]})", ""},
    };
    for (const Case& c : cases) {
        // Each case runs both ways. With --force every one must be written, so a document that is
        // refused for some other reason would show up here.
        for (bool force : {false, true}) {
            MemoryFiles files;
            files.files["SAVEGAME.WLD"] = fixture::bytesOf(c.file);
            files.files["patch.json"] = bytesOfText(c.document);
            std::vector<std::string> words{"patch.json"};
            if (force) words.insert(words.begin(), "--force");
            ModeRun run = runMode(importMode, files, words);
            const bool refused = !force && !c.refusal.empty();
            EXPECT_EQ(run.status, refused ? 2 : 0) << c.label << force << run.err;
            EXPECT_EQ(run.err, refused ? c.refusal + "quelm: nothing written\n" : "") << c.label;
            // A written import leaves two writes, the backup and the save. A refused one leaves
            // none, so no backup is made either.
            EXPECT_EQ(files.writes.size(), refused ? 0u : 2u) << c.label << force;
        }
    }
    // The widths and the tables are no finding to force.
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(patchBase());
    files.files["patch.json"] = bytesOfText(R"({"games": [{"slot": 0, "campaign": 9}]})");
    ModeRun table = runMode(importMode, files, {"--force", "patch.json"});
    // Campaign 9 is turned away as a value the document may not hold, so --force has no say, and
    // the message doesn't offer it as the other refusals do.
    EXPECT_EQ(table.status, 2);
    EXPECT_EQ(table.err,
              "quelm: patch.json: /games/0/campaign, game 0 campaign: 9 is outside its table (0 "
              "to 3)\nquelm: nothing written\n");
}

// The list of errors is capped, so a document that is wrong throughout can't flood the terminal.
// 150 unknown keys give 100 errors in the order of the document and 50 that are just counted.
TEST(TextModes, AGreatManyErrorsAreListedAsTheFirstHundredAndACount) {
    std::string document = R"({"games": [{"slot": 0)";
    for (int i = 0; i < 150; ++i) document += ", \"k" + std::to_string(i) + "\": 1";
    document += "}]}";
    PatchResult patch = applyPatch(patchBase(), document);
    // The size has to be right before errors 0 and 99 are looked at, hence an assertion and not an
    // expectation.
    ASSERT_EQ(patch.errors.size(), 100u);
    EXPECT_EQ(errorText(patch.errors[0]), "/games/0/k0, game 0 k0: is no field of a game");
    EXPECT_EQ(errorText(patch.errors[99]), "/games/0/k99, game 0 k99: is no field of a game");
    EXPECT_EQ(patch.unlisted, 50u);
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(patchBase());
    files.files["patch.json"] = bytesOfText(document);
    EXPECT_NE(runMode(importMode, files, {"patch.json"})
                  .err.find("quelm: patch.json: 50 more errors, not listed\n"),
              std::string::npos);
    // A hundred exactly are all listed.
    document = R"({"games": [{"slot": 0)";
    for (int i = 0; i < 100; ++i) document += ", \"k" + std::to_string(i) + "\": 1";
    // The limit itself: the hundredth error is still listed and not traded for a count.
    EXPECT_EQ(applyPatch(patchBase(), document + "}]}").errors.size(), 100u);
}

// One set of files serves the whole test, so the empty list of writes checked in the middle and at
// the end covers all the calls before it.
TEST(TextModes, ImportTroubleWithItsFiles) {
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(patchBase());
    files.files["patch.json"] = bytesOfText(R"({"games": [{"slot": 0, "victory": 1}]})");
    ModeRun noPatch = runMode(importMode, files, {"nothere.json"});
    EXPECT_EQ(noPatch.status, 2);
    // One word is the document; the save file is then SAVEGAME.WLD.
    EXPECT_EQ(noPatch.err,
              "quelm: Unable to open nothere.json\n"
              "quelm: --import took nothere.json as the JSON document and SAVEGAME.WLD as the "
              "save file (usage: quelm --import [--dry-run | --output OUT] [--force] [--json] "
              "JSON [SAVE])\n");
    // The document is found here and the save isn't. A save name given without an extension gets
    // .WLD added, as the message shows.
    ModeRun noSave = runMode(importMode, files, {"patch.json", "other"});
    EXPECT_EQ(noSave.status, 2);
    EXPECT_EQ(noSave.err, "quelm: Unable to open other.WLD\n");
    ModeRun noArgument = runMode(importMode, files, {});
    EXPECT_EQ(noArgument.status, 2);
    EXPECT_EQ(noArgument.err,
              "quelm: usage: quelm --import [--dry-run | --output OUT] [--force] [--json] JSON "
              "[SAVE]\n");
    EXPECT_TRUE(files.writes.empty());

    // A save file's bytes are no text for a terminal.
    std::ostringstream out, err;
    // A "-" after --output sends the save's bytes to the output stream.
    const std::vector<std::string> toTerminal{"--output", "-", "patch.json"};
    // Called directly and not through runMode, because the fourth member of the streams has to be
    // true here, saying that the output is a terminal.
    EXPECT_EQ(importMode(files, toTerminal, {out, err, Charset::Utf8, true}), 2);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "quelm: usage: quelm --import [--dry-run | --output OUT] [--force] [--json] JSON "
              "[SAVE]: --output - writes a save file, no text for a terminal: redirect it\n");

    // A save that is refused: status 2, and what each file holds.
    files.refuse = "SAVEGAME.WLD";
    // The memory files now refuse the write of the save. The messages have to say what state each
    // file is in, and no backup may remain, as the empty list of writes confirms.
    ModeRun failed = runMode(importMode, files, {"patch.json"});
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err,
              "quelm: Unable to save changes\n"
              "quelm: the save failed: SAVEGAME.WLD: refused\n"
              "quelm: SAVEGAME.WBK is as it was\n"
              "quelm: SAVEGAME.WLD is as it was: the edits are not in it\n");
    EXPECT_TRUE(files.writes.empty());
}

// An export states every field of every game, so applying an old one would also put back what has
// changed in the file since. The source record, a length and a SHA-256, lets the import notice
// that; a document without the record is applied as it stands.
TEST(TextModes, AnExportOfAnotherStateOfTheFileIsRefusedAndADocumentWithoutTheRecordApplies) {
    const SaveImage base = patchBase();
    SaveImage newer = base;  // the game's write after the export: game 3
    newer.slot(3).set(Slot::victory, 210);
    const std::string exported = exportDocument(base, sourceOf(fixture::bytesOf(base)));
    // Makes the document a user would have after changing one victory in the export, with or
    // without the record. The ordered type keeps the keys in the order of the export. `exported`
    // is taken by reference and must outlive the calls.
    auto edited = [&](int game, int victory, bool keepSource) {
        nlohmann::ordered_json doc = nlohmann::ordered_json::parse(exported);
        doc["games"][static_cast<std::size_t>(game)]["victory"] = victory;
        if (!keepSource) doc.erase("source");
        return doc.dump(2);
    };
    // Both states of the file have 6624 bytes, so the length can't tell them apart and the refusal
    // rests on the hash. The text must also show the two ways on: a new export, or taking "source"
    // out.
    const std::string stale =
        "quelm: SAVEGAME.WLD changed since patch.json was exported from it: the export's "
        "\"source\" says 6624 bytes, SHA-256 " +
        sourceOf(fixture::bytesOf(base)).sha256 + "; the file now has 6624 bytes, SHA-256 " +
        sourceOf(fixture::bytesOf(newer)).sha256 +
        "\nquelm: export it again and make the changes in the new export, or remove \"source\" "
        "from patch.json to apply the document to the file as it is now\nquelm: nothing written\n";
    // What a patch naming one field gives: game 0 gets its 130 and game 3 keeps the newer 210.
    SaveImage game0 = newer;
    game0.slot(0).set(Slot::victory, 130);
    // What the full export gives once its record is gone: game 3 goes back to the value it had at
    // the time of the export, because the document names that field too. The last case arrives at
    // the same image by starting from the unchanged file.
    SaveImage reverted = base;  // the whole stale export, game 3 included
    reverted.slot(0).set(Slot::victory, 130);
    struct Case {
        const char* label;
        // A reference, so the images it refers to must outlive the table; they are locals declared
        // before it.
        const SaveImage& file;
        std::string document;
        std::optional<SaveImage> saved;  // nothing: refused as stale
    };
    const Case cases[] = {
        {"an unchanged game edited in a stale export", newer, edited(0, 130, true), std::nullopt},
        {"the changed game edited in a stale export", newer, edited(3, 77, true), std::nullopt},
        {"a hand-written patch has no record", newer, R"({"games": [{"slot": 0, "victory": 130}]})",
         game0},
        {"without its record the export applies as it stands", newer, edited(0, 130, false),
         reverted},
        {"an export of the file as it is", base, edited(0, 130, true), reverted},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(c.file);
        files.files["patch.json"] = bytesOfText(c.document);
        ModeRun run = runMode(importMode, files, {"patch.json"});
        // Cases without an expected image end with the continue below, so the optional is
        // dereferenced just where it has a value.
        if (!c.saved) {
            EXPECT_EQ(run.status, 2) << c.label;
            EXPECT_EQ(run.err, stale) << c.label;
            EXPECT_EQ(run.out, "") << c.label;
            EXPECT_TRUE(files.writes.empty()) << c.label;
            continue;
        }
        EXPECT_EQ(run.status, 0) << c.label << ": " << run.err;
        EXPECT_EQ(files.files["SAVEGAME.WLD"], fixture::bytesOf(*c.saved)) << c.label;
        // The backup holds the file as it was at the time of the import, not the state the export
        // was made from.
        EXPECT_EQ(files.files["SAVEGAME.WBK"], fixture::bytesOf(c.file)) << c.label;
    }
}

TEST(TextModes, CheckReportsAWrongLengthAsItsFirstFinding) {
    struct Case {
        std::size_t length;
        const char* finding;
    };
    // The differences follow from 6624: 6000 is short by 624 and 6632 long by 8. Beyond the
    // longest length that is read the exact size isn't given, so the last line says "more than",
    // and 1048576 less 6624 makes the 1041952.
    const Case cases[] = {
        {0, "length: 0 bytes: empty (a save file has 6624)"},
        {6000, "length: 6000 bytes: short by 624 (a save file has 6624)"},
        {6632, "length: 6632 bytes: long by 8 (a save file has 6624)"},
        {kLongestSaveFile + 1,
         "length: more than 1048576 bytes: long by more than 1041952 (a save file has 6624)"},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = fixture::bytesOf(demo::demoImage());
        // Cuts the demo down or adds zeros behind it, so up to the shorter length the games are
        // still those of the demo.
        file.resize(c.length, 0);
        MemoryFiles files;
        files.files["SAVEGAME.WLD"] = file;
        ModeRun run = runMode(checkMode, files, {});
        EXPECT_EQ(run.status, 1) << c.finding;
        // Just the first line is compared, since a file cut short may have further findings behind
        // the one about its length.
        EXPECT_EQ(run.out.substr(0, run.out.find('\n')), c.finding);
    }
    // The right length gives an empty text, which stands for no finding.
    EXPECT_EQ(lengthFinding(kImageSize, kLongestSaveFile), "");
}

// A disk on which something else writes the save file between the import's
// reading it and its save.
struct WrittenMeanwhile : MemoryFiles {
    // The flip comes before the base class does the save, so the file no longer matches what the
    // import read when the save begins. An exclusive or with 0xFF changes the byte whatever it
    // held; storing a fixed value might not.
    SaveReport saveFiles(const SaveRequest& request) override {
        files[request.savePath][100] ^= 0xFF;
        return MemoryFiles::saveFiles(request);
    }
};

// The request has to carry enough for the save to notice the change. The outcome must be neither a
// backup nor a save, and the message gives the cause.
TEST(TextModes, ImportWritesNothingOverASaveChangedSinceItWasRead) {
    WrittenMeanwhile files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(patchBase());
    files.files["patch.json"] = bytesOfText(R"({"games": [{"slot": 0, "victory": 1}]})");
    ModeRun run = runMode(importMode, files, {"patch.json"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "quelm: SAVEGAME.WLD changed since it was read; nothing written\n");
    EXPECT_TRUE(files.writes.empty());
}

// A file layer on which a signal arrives while the save runs: the save
// then comes to what `outcome` says, with the signal held to its end.
struct SignalDuringTheSave : MemoryFiles {
    SaveOutcome outcome = SaveOutcome::Saved;
    SaveReport saveFiles(const SaveRequest& request) override {
        // The outcome isn't set directly but brought about: a flipped byte makes the save find a
        // changed file, a refused path makes its write fail, and for Saved nothing is disturbed.
        // The report is then the real one, with the signal added to it.
        if (outcome == SaveOutcome::ChangedOnDisk) files[request.savePath][100] ^= 0xFF;
        if (outcome == SaveOutcome::NotSaved) refuse = request.savePath;
        SaveReport report = MemoryFiles::saveFiles(request);
        report.heldSignal = SIGTERM;
        return report;
    }
};

// A signal held off during the import's save ends the import with 128 plus
// its number once the files are in a known state, as one would have ended
// it at any other moment: after the save, with its lines; before either
// file was touched, with nothing written, whatever the save found.
TEST(TextModes, ASignalDuringTheImportsSaveEndsItWithTheSignalsStatus) {
    struct Case {
        const char* label;
        SaveOutcome outcome;
        bool written;
    };
    const Case cases[] = {
        {"saved", SaveOutcome::Saved, true},
        {"changed on disk meanwhile", SaveOutcome::ChangedOnDisk, false},
        {"refused before either file", SaveOutcome::NotSaved, false},
    };
    for (const Case& c : cases) {
        SignalDuringTheSave files;
        files.outcome = c.outcome;
        files.files["SAVEGAME.WLD"] = fixture::bytesOf(patchBase());
        files.files["patch.json"] = bytesOfText(R"({"games": [{"slot": 0, "victory": 1}]})");
        ModeRun run = runMode(importMode, files, {"patch.json"});
        // A shell reports a program ended by a signal in the same way, so SIGTERM, 15 on Linux,
        // gives 143. It takes the place of the 0 or 2 the import would otherwise end with.
        EXPECT_EQ(run.status, 128 + SIGTERM) << c.label;
        EXPECT_EQ(files.writes.size(), c.written ? 2u : 0u) << c.label;
        if (c.written) {
            // Just the end of the output is compared, because the lines listing the changes come
            // before it.
            EXPECT_TRUE(
                run.out.ends_with("SAVEGAME.WLD: saved; the file as read is in SAVEGAME.WBK\n"))
                << c.label << ": " << run.out;
            EXPECT_EQ(run.err, "") << c.label;
        } else {
            EXPECT_EQ(run.out, "") << c.label;
            // With a signal held, the error stream has this one line even where the save found a
            // changed file or a refusal, for which the tests above expect longer messages.
            EXPECT_EQ(run.err, "quelm: nothing written\n") << c.label;
        }
    }
}

// Three games (0 and 5 in campaigns that label ace statuses, 2 in campaign
// 2), every ace status labelled, each navigation table ended at entry 1.
SaveImage checkBase() {
    SaveImage image = fixture::threeGameImage();
    // Status 1 has a label in campaigns 0 and 1, so games 0 and 5 start out without a finding of
    // that kind and a damaged copy shows its own damage alone.
    for (int game : {0, 2, 5})
        for (int ace = 0; ace < kAces; ++ace) image.slot(game).set(Slot::ace(ace), 1);
    return image;
}

// Writes past the setters, so a field can be filled to its last byte with no room for a NUL. The
// slot refers to the image's memory, and casting the const away is valid because callers pass
// slots of images that aren't const. Nothing checks the range: offset plus count has to stay
// inside the slot.
void setBytes(GameSlot slot, std::uint16_t offset, std::size_t count, std::uint8_t value) {
    std::memset(const_cast<std::uint8_t*>(slot.bytes()) + offset, value, count);
}

// Each case damages one slot of a clean image and states every line that must come of it. The
// count is compared as well as the text, so a second finding caused by the same damage fails the
// test.
TEST(TextModes, CheckFindsEveryDamageOfTheDamagedFileTableAndNothingOnTheDemo) {
    EXPECT_TRUE(checkImage(demo::demoImage(), kShownFields).empty());
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(demo::demoImage());
    ModeRun clean = runMode(checkMode, files, {});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.out, "");
    EXPECT_TRUE(checkImage(checkBase(), kShownFields).empty());

    struct Case {
        const char* label;
        const char* code;  // of every finding
        int game;
        std::function<void(GameSlot)> damage;
        std::vector<std::string> found;  // the start of each line, "game G field: value"
    };
    // Makes the damage for the frequent case of one number set to one value, with both kept by
    // copy in the returned function.
    auto field = [](NumberField f, int value) {
        return [f, value](GameSlot s) { s.set(f, value); };
    };
    // Nine rows with two parts each make 18 lines. They are built row by row, first part before
    // second, because the findings are compared by position.
    std::vector<std::string> pilotNames;
    for (int row = 0; row < kRosterRows; ++row)
        for (const char* part : {"namePart1", "namePart2"})
            pilotNames.push_back("game 0 pilots[" + std::to_string(row) + "]." + part + ": \"" +
                                 std::string(14, 'p') + "\": no NUL");
    std::vector<std::string> navTypes;
    // None of these may be a type with a label, 0 to 4, or the end marker -1. A marker would end
    // the table there, and the entries behind it would bring no line.
    const int types[kNavPoints] = {5,  6,    7,     8,     100,   1000, 4096, -2,
                                   -3, -100, 30000, 32766, 32767, 9,    -2,   5};
    for (int n = 0; n < kNavPoints; ++n)
        navTypes.push_back("game 0 navPoints[" + std::to_string(n) + "].type: " +
                           std::to_string(types[n]) + ": a navigation entry type without a label");
    // These start at 8, the first status without a label, and go up to 255, the highest value of
    // the byte.
    const int statuses[kNavPoints] = {8,  9,   10,  15,  16,  31,  32,  63,
                                      64, 100, 127, 128, 200, 254, 255, 8};
    std::vector<std::string> navStatuses;
    for (int n = 0; n < kNavPoints; ++n)
        navStatuses.push_back("game 0 navPoints[" + std::to_string(n) +
                              "].status: " + std::to_string(statuses[n]) +
                              ": a navigation status without a label");
    // The lines are beginnings, so a case may stop where its point is made. A campaign outside its
    // table gives one line: the series, which is judged by the campaign, isn't reported as well.
    // In the name with control bytes the bytes are listed in their order and with repeats, 0a
    // standing for each line feed, while the quoted name shows the glyph of each.
    const std::vector<Case> cases = {
        {"campaign 4",
         "outside-table",
         0,
         field(Slot::campaign, 4),
         {"game 0 campaign: 4: outside its table (0 to 3); the screens show Unknown"}},
        {"campaign -1",
         "outside-table",
         0,
         field(Slot::campaign, -1),
         {"game 0 campaign: -1: outside its table"}},
        {"campaign 4 later",
         "outside-table",
         2,
         field(Slot::campaign, 4),
         {"game 2 campaign: 4: outside"}},
        {"campaign -1 later",
         "outside-table",
         2,
         field(Slot::campaign, -1),
         {"game 2 campaign: -1: outside"}},
        {"campaign 100 later",
         "outside-table",
         2,
         field(Slot::campaign, 100),
         {"game 2 campaign: 100: outside"}},
        {"campaign 32767",
         "outside-table",
         2,
         field(Slot::campaign, 32767),
         {"game 2 campaign: 32767: outside"}},
        {"series 0",
         "series-outside-campaign",
         0,
         field(Slot::series, 0),
         {"game 0 series: 0: not a series of campaign 0 (1 to 13)"}},
        {"series -3",
         "series-outside-campaign",
         0,
         field(Slot::series, -3),
         {"game 0 series: -3: not a series"}},
        {"series 99",
         "series-outside-campaign",
         0,
         field(Slot::series, 99),
         {"game 0 series: 99: not a series"}},
        {"mission -1",
         "mission-outside-series",
         0,
         field(Slot::mission, -1),
         {"game 0 mission: -1: not a mission of series 3 (0 to 2, shown as 1 to 3)"}},
        {"mission 50",
         "mission-outside-series",
         0,
         field(Slot::mission, 50),
         {"game 0 mission: 50: not a mission"}},
        {"mission -128",
         "mission-outside-series",
         0,
         field(Slot::mission, -128),
         {"game 0 mission: -128: not a mission"}},
        {"rank 6",
         "outside-table",
         0,
         field(Pilot::of(0, Pilot::rank), 6),
         {"game 0 pilots[0].rank: 6: outside its table (0 to 5); the screens show ????"}},
        {"rank -1",
         "outside-table",
         0,
         field(Pilot::of(8, Pilot::rank), -1),
         {"game 0 pilots[8].rank: -1: outside"}},
        {"lastShip 11",
         "outside-table",
         0,
         field(Slot::lastShip, 11),
         {"game 0 lastShip: 11: outside its table (0 to 10); the screens show Unknown"}},
        {"lastShip -1",
         "outside-table",
         0,
         field(Slot::lastShip, -1),
         {"game 0 lastShip: -1: outside"}},
        {"seriesCount 9",
         "series-count-outside-list",
         0,
         field(Slot::seriesCount, 9),
         {"game 0 seriesCount: 9: more than the 8 entries of seriesList"}},
        {"seriesCount 127",
         "series-count-outside-list",
         0,
         field(Slot::seriesCount, 127),
         {"game 0 seriesCount: 127: more"}},
        {"seriesCount -1",
         "series-count-outside-list",
         0,
         field(Slot::seriesCount, -1),
         {"game 0 seriesCount: -1: below 0; read as an empty series list"}},
        {"game name without NUL",
         "name-without-nul",
         0,
         [](GameSlot s) { setBytes(s, Slot::gameName.offset, Slot::gameName.size, 'N'); },
         {"game 0 gameName: \"" + std::string(18, 'N') + "\": no NUL within its 18 bytes"}},
        {"game name with control bytes",
         "name-control-bytes",
         0,
         [](GameSlot s) { fixture::setText(s, Slot::gameName, "Mo\a\b\n\r\n\n\nrning\n"); },
         {"game 0 gameName: \"Mo•◘◙♪◙◙◙rning◙\": control bytes (07 08 0a 0d 0a 0a 0a 0a)"}},
        {"pilot names without NUL", "name-without-nul", 0,
         [](GameSlot s) {
             // The two parts of a name are 14 bytes each and stand side by side, so 28 bytes from
             // the first part on fill both and remove both NULs.
             for (int row = 0; row < kRosterRows; ++row)
                 setBytes(s, Pilot::of(row, Pilot::namePart1).offset, 28, 'p');
         },
         pilotNames},
        {"navigation types 5 up and -2", "nav-type-without-label", 0,
         [&](GameSlot s) {
             for (int n = 0; n < kNavPoints; ++n) s.set(Nav::of(n, Nav::type), types[n]);
         },
         navTypes},
        {"statuses 8 to 255", "nav-status-without-label", 0,
         [&](GameSlot s) {
             for (int n = 0; n < kNavPoints; ++n) {
                 // The clean image ends its table at entry 1, so each entry needs a type with a
                 // label first. That replaces the marker, and it keeps the types from adding
                 // findings of their own.
                 s.set(Nav::of(n, Nav::type), n % 5);
                 s.set(Nav::of(n, Nav::status), statuses[n]);
             }
         },
         navStatuses},
        // Beyond the tables: counts outside the bounds of the pilot display's edits.
        {"counts beyond their edit bounds",
         "outside-edit-bounds",
         5,
         [](GameSlot s) {
             // Most values are one step outside their bounds, 21 where 20 is the highest or 1000
             // where 999 is. The findings come in the order of the fields and not of these calls:
             // sorties are expected before kills.
             s.set(Slot::bronzeStars, 21);
             s.set(Slot::goldenSuns, -1);
             s.set(Slot::promotion, -5);
             s.set(Pilot::of(3, Pilot::kills), 1000);
             s.set(Pilot::of(3, Pilot::sorties), 100);
             s.set(Pilot::of(8, Pilot::code2), -1);
             s.set(Pilot::of(0, Pilot::rank), 5);  // shown, though no edit makes it
         },
         {"game 5 bronzeStars: 21: outside the bounds of its edits (0 to 20)",
          "game 5 goldenSuns: -1: outside the bounds of its edits (0 to 1)",
          "game 5 promotion: -5: outside the bounds of its edits (0 to 32767)",
          "game 5 pilots[3].sorties: 100: outside the bounds of its edits (0 to 99)",
          "game 5 pilots[3].kills: 1000: outside the bounds of its edits (0 to 999)",
          "game 5 pilots[8].code2: -1: outside"}},
        {"ace statuses without a label",
         "ace-status-without-label",
         5,
         [](GameSlot s) {
             s.set(Slot::ace(0), 0);
             s.set(Slot::ace(3), 200);
         },
         {"game 5 aceStatus[0]: 0: an ace status without a label",
          "game 5 aceStatus[3]: 200: an ace status without a label"}},
    };
    for (const Case& c : cases) {
        SaveImage image = checkBase();
        c.damage(image.slot(c.game));
        std::vector<std::string> found = checkImage(image, kShownFields);
        // Asserted because the loop below walks both lists by the same index.
        ASSERT_EQ(found.size(), c.found.size())
            << c.label << ": " << ::testing::PrintToString(found);
        // A search backwards from position 0 can match at the very start or not at all, so this
        // tests for a prefix without searching the rest of the line.
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_EQ(found[i].rfind(c.found[i], 0), 0u) << c.label << ": expected\n"
                                                         << c.found[i] << "\nfound\n"
                                                         << found[i];
        MemoryFiles damaged;
        damaged.files["SAVEGAME.WLD"] = fixture::bytesOf(image);
        ModeRun run = runMode(checkMode, damaged, {});
        // Each case names one code for all its findings, so a case must not mix damage of two
        // kinds.
        for (const Finding& finding : checkFindings(image, kShownFields))
            EXPECT_STREQ(findingCode(finding.kind), c.code) << c.label;
        EXPECT_EQ(run.status, 1) << c.label;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'),
                  static_cast<std::ptrdiff_t>(c.found.size()))
            << c.label;
    }
    // An empty slot has nothing to check, whatever it holds.
    SaveImage empty = checkBase();
    // The slot keeps its old contents with a campaign that would be reported; just its first byte
    // says that it is empty.
    empty.slot(5).set(Slot::campaign, 9);
    empty.bytes[kSlotSize * 5] = kEmptyMark;
    EXPECT_TRUE(checkImage(empty, kShownFields).empty());
    MemoryFiles none;
    ModeRun missing = runMode(checkMode, none, {"save1"});
    // Status 2 stands for a check that couldn't be made, as distinct from 1 for a file with
    // findings and 0 for one without.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "quelm: Unable to open save1.WLD\n");
}

// Runs the editor itself on the memory files first, so the backup and the save compared afterwards
// are the ones it wrote and not made up by the test.
TEST(TextModes, DiffAfterAnEditSavedWithEscListsExactlyThatEdit) {
    MemoryFiles files;
    files.files["SAVEGAME.WLD"] = fixture::bytesOf(demo::demoImage());
    // Game 0, the kills of roster row 6 (section 5) up by one, then ESC twice.
    MemoryConsole con("0" + keys::repeat(kRight, 5) + keys::repeat(kDown, 6) + "+" + kEsc + kEsc);
    RunState state;
    // Asserted, as is the list of written files: without a finished save there would be no backup
    // to compare with.
    ASSERT_EQ(fixture::runToEnd(state, con, files, {"quelm"}).status, 0);
    ASSERT_EQ(files.writtenPaths(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));

    // With no name the backup is compared with the save, old before new. A difference gives status
    // 1, the same as in the usual diff tools, and 2 is kept for trouble with the files.
    ModeRun run = runMode(diffMode, files, {});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "game 0 pilots[6].kills: 1 -> 2\n");
    // One name means that save and its backup, and lower case finds the same files. With two names
    // the order is the caller's, so giving the save first turns the line round to 2 -> 1.
    EXPECT_EQ(runMode(diffMode, files, {"savegame"}).out, run.out);
    // Named both ways round, and a file with itself.
    EXPECT_EQ(runMode(diffMode, files, {"savegame", "savegame.wbk"}).out,
              "game 0 pilots[6].kills: 2 -> 1\n");
    // The two spellings are of one file, so nothing differs and the status is 0.
    ModeRun same = runMode(diffMode, files, {"savegame.wbk", "SAVEGAME.WBK"});
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");
    ModeRun missing = runMode(diffMode, files, {"other"});
    // Both files are missing, and both are named. The additional line about the backup appears
    // because the mode worked out that name itself.
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "quelm: Unable to open other.WBK\n"
              "quelm: other.WBK is the backup of other.WLD, written when the editor saves\n"
              "quelm: Unable to open other.WLD\n");
    // Two files named: neither is taken for a backup.
    ModeRun named = runMode(diffMode, files, {"savegame", "other.wbk"});
    EXPECT_EQ(named.status, 2);
    EXPECT_EQ(named.err, "quelm: Unable to open other.wbk\n");
}

TEST(TextModes, DiffNamesFieldsTextsAndReservedBytes) {
    const SaveImage before = demo::demoImage();
    SaveImage after = before;
    fixture::setText(after.slot(1), Slot::gameName, "Shadow Walk");
    // The name's text changes as well, and the one line with the two texts then stands for the
    // whole field: this byte gets no line of its own.
    after.bytes[kSlotSize * 1 + Slot::gameName.offset + 17] = 0x01;  // behind the NUL
    after.slot(1).set(Slot::ribbon(11), 1);
    after.bytes[kSlotSize * 1 + 361] = 0x80;                  // reserved
    after.bytes[kSlotSize * 1 + Slot::navPoints + 2] = 0x07;  // reserved in entry 0
    after.slot(1).set(Nav::of(15, Nav::x), -2);               // behind the end marker
    // Here the text stays "Dara" and a byte behind its NUL changes. Two equal texts would say
    // nothing, so the line gives all 14 bytes in hex and says "bytes" after the name.
    after.bytes[kSlotSize * 6 + Slot::pilots + Pilot::kSize * 2 + 13] = 0x41;  // after the NUL
    // Reserved bytes are named by their offset in the slot, in decimal, with their values in hex:
    // the third byte of the first navigation entry is byte 435.
    EXPECT_EQ(differences(before, after),
              (std::vector<std::string>{
                  "game 1 gameName: \"Shadow Run\" -> \"Shadow Walk\"",
                  "game 1 byte 361: 00 -> 80",
                  "game 1 ribbons[11]: 0 -> 1",
                  "game 1 byte 435: 00 -> 07",
                  "game 1 navPoints[15].x: 0 -> -2",
                  "game 6 pilots[2].namePart1 bytes: 4461726100000000000000000000 -> "
                  "4461726100000000000000000041",
              }));
}

// The committed schema of the export document through Debian's validator
// (the system's python3 and python3-jsonschema): the export of the demo, of
// every decoded fuzz input and of random files passes, also with the source
// record and null labels; documents that are not exports fail.
TEST(ExportSchema, EveryExportPassesAndOtherDocumentsFail) {
    // The documents are written as real files since a separate program reads them, so the
    // directory has to exist until the validator has run at the end.
    fixture::TempDir dir;
    std::string valid, invalid;
    int files = 0;
    // Numbers the file and adds its path to one of the two lists. Each path is put in single
    // quotes for the shell, with a space before it so that the lists can be appended straight to
    // the options; a path that itself contains a single quote would break the command.
    auto write = [&](std::string& list, const std::string& text) {
        const std::filesystem::path path = dir / ("doc" + std::to_string(files++) + ".json");
        fixture::writeFile(path, bytesOfText(text));
        list += " '" + path.string() + "'";
    };
    bool nullLabel = false;
    for (const auto& [label, image] : roundTripImages()) {
        const std::string document = exportDocument(image);
        // Remembers whether one of the exports has a null label. Without such a document the
        // schema could forbid null there and this test would still pass. The search relies on the
        // space that the pretty layout puts after a colon.
        nullLabel = nullLabel || document.find("Label\": null") != std::string::npos;
        write(valid, document);
    }
    EXPECT_TRUE(nullLabel) << "no export here has a null label";
    const nlohmann::json demo = nlohmann::json::parse(exportDocument(demo::demoImage()));
    // As --export writes it, with the record of the file it read, and with
    // keys a later program may add within the version: a reader passes over
    // them, and so does the schema.
    const std::vector<std::uint8_t> demoBytes = fixture::bytesOf(demo::demoImage());
    write(valid, exportDocument(demo::demoImage(), sourceOf(demoBytes, "SAVEGAME.WLD")));
    nlohmann::json later = demo;
    later["games"][1]["medals"] = 3;
    later["generator"] = "a later quelm";
    write(valid, later.dump());

    // Each function breaks a single rule of a document that is otherwise valid, so a rejection can
    // be put down to that rule: seven games instead of eight, kills of 40000 where an int16 ends
    // at 32767, a text of 19 characters in a field of 18 bytes.
    const std::function<void(nlohmann::json&)> broken[] = {
        [](nlohmann::json& d) { d["format"] = "other-save"; },
        [](nlohmann::json& d) { d["version"] = 2; },
        [](nlohmann::json& d) { d["games"].erase(7); },
        [](nlohmann::json& d) { d["games"][0]["pilots"][6]["kills"] = 40000; },
        [](nlohmann::json& d) { d["games"][0]["ribbons"].erase(0); },
        [](nlohmann::json& d) { d["games"][1]["gameName"] = std::string(19, 'x'); },
        [](nlohmann::json& d) { d["games"][1]["gameName"] = "\u20ac, not in code page 437"; },
        [](nlohmann::json& d) {
            d["source"] = {{"length", 6624}, {"sha256", std::string(64, '0')}, {"name", 5}};
        },
        [](nlohmann::json& d) { d["games"][2]["bytes"] = "00"; },
        [](nlohmann::json& d) { d["games"][3].erase("campaign"); },
        [](nlohmann::json& d) { d["games"][3]["campaignLabel"] = 7; },
        [](nlohmann::json& d) {
            // A record with a length but no hash, so the hash has to be required and not merely
            // checked where it is present.
            d["source"] = {{"length", 6624}};
        },
    };
    for (const auto& change : broken) {
        // Starts again from the valid document each time; carrying one break over to the next
        // would hide a rule that isn't enforced.
        nlohmann::json document = demo;
        change(document);
        write(invalid, document.dump());
    }
    // The interpreter is given by its full path, so another python3 found first on the search path
    // isn't used.
    const std::string command = std::string("/usr/bin/python3 '") + QUELM_SCHEMA_CHECK + "' '" +
                                QUELM_EXPORT_SCHEMA + "' --valid" + valid + " --invalid" + invalid;
    // The command ends with 0 just when every document of the first list passes and every one of
    // the second fails, so one status covers them all.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

// The three-way merge, unit by unit: what one side changed from the base is
// taken from it, a unit both changed alike once, one both changed to
// different values is a conflict that ours keeps.
TEST(Merge, FieldByFieldAsGitsMergeDriverAsks) {
    const SaveImage base = demo::demoImage();
    // Looks up the first offset that reservedByte accepts, so the case below needs no fixed
    // number. The loop has no other end: it depends on the slot having at least one reserved byte.
    std::size_t reserved = 0;
    while (!reservedByte(reserved)) ++reserved;
    using Edit = std::function<void(SaveImage&)>;
    auto set = [](int game, NumberField f, int value) {
        return [=](SaveImage& image) { image.slot(game).set(f, value); };
    };
    auto none = [](SaveImage&) {};
    struct Case {
        const char* label;
        // Both sides start from the same base and get their edit applied to a copy.
        Edit ours, theirs;
        Edit expected;                   // on base: the merge's image
        std::vector<std::string> lines;  // the conflicts
    };
    // On a conflict the image has our value and a line reports all three. A slot that is empty
    // throughout is still merged by its fields, as the case with game 2 shows. Where one side
    // empties a game and the other edits it, the whole game is one unit: our empty slot stays, and
    // their victory isn't merged into it.
    const Case cases[] = {
        {"nothing changed", none, none, none, {}},
        {"theirs alone",
         none,
         set(0, Pilot::of(6, Pilot::kills), 30),
         set(0, Pilot::of(6, Pilot::kills), 30),
         {}},
        {"each side its own field",
         set(1, Slot::victory, 7),
         set(0, Pilot::of(6, Pilot::kills), 30),
         [&](SaveImage& image) {
             set(1, Slot::victory, 7)(image);
             set(0, Pilot::of(6, Pilot::kills), 30)(image);
         },
         {}},
        {"both alike",
         set(2, Slot::campaign, 1),
         set(2, Slot::campaign, 1),
         set(2, Slot::campaign, 1),
         {}},
        {"both, differently",
         set(0, Pilot::of(6, Pilot::kills), 40),
         set(0, Pilot::of(6, Pilot::kills), 30),
         set(0, Pilot::of(6, Pilot::kills), 40),
         {"game 0 pilots[6].kills: base 1, ours 40, theirs 30; ours kept"}},
        {"the elements of an array apart",
         set(0, Slot::ace(0), 9),
         set(0, Slot::ace(1), 1),
         [&](SaveImage& image) {
             set(0, Slot::ace(0), 9)(image);
             set(0, Slot::ace(1), 1)(image);
         },
         {}},
        {"a name with all its bytes",
         [](SaveImage& image) { fixture::setText(image.slot(3), Slot::gameName, "Ours"); },
         [](SaveImage& image) { fixture::setText(image.slot(3), Slot::gameName, "Theirs"); },
         [](SaveImage& image) { fixture::setText(image.slot(3), Slot::gameName, "Ours"); },
         {"game 3 gameName: base \"Long Crusade\", ours \"Ours\", theirs \"Theirs\"; ours kept"}},
        {"a reserved byte",
         none,
         [&](SaveImage& image) { image.bytes[kSlotSize * 4 + reserved] ^= 0x10; },
         [&](SaveImage& image) { image.bytes[kSlotSize * 4 + reserved] ^= 0x10; },
         {}},
        {"a game emptied on one side, edited on the other",
         [](SaveImage& image) { image.bytes[kSlotSize * 1] = kEmptyMark; },
         set(1, Slot::victory, 1),
         [](SaveImage& image) { image.bytes[kSlotSize * 1] = kEmptyMark; },
         {"game 1 the whole game: base a game, ours empty, theirs a game; ours kept"}},
        {"a game emptied by theirs alone",
         none,
         [](SaveImage& image) { image.bytes[kSlotSize * 1] = kEmptyMark; },
         [](SaveImage& image) { image.bytes[kSlotSize * 1] = kEmptyMark; },
         {}},
    };
    for (const Case& c : cases) {
        SaveImage ours = base, theirs = base, expected = base;
        c.ours(ours);
        c.theirs(theirs);
        c.expected(expected);
        // The merge takes files as bytes and not as images, because their lengths can differ too.
        // The same three are needed again below to put the conflicts into words.
        const std::vector<std::uint8_t> b = fixture::bytesOf(base), o = fixture::bytesOf(ours),
                                        t = fixture::bytesOf(theirs);
        const MergeResult merge = mergeSaves(b, o, t);
        EXPECT_EQ(merge.merged, fixture::bytesOf(expected)) << c.label;
        std::vector<std::string> lines;
        for (const MergeConflict& conflict : merge.conflicts)
            lines.push_back(conflictLine(b, o, t, conflict));
        EXPECT_EQ(lines, c.lines) << c.label;
    }
    // The length and the bytes after the games, as one unit.
    std::vector<std::uint8_t> b = fixture::bytesOf(base), longer = b, otherTail = b;
    // Both tails make the file 6637 bytes long, 6624 and 13, but with different contents. The
    // conflict therefore has to come from comparing the bytes; the lengths alone agree.
    longer.resize(b.size() + 13, 0x2a);
    otherTail.resize(b.size() + 13, 0x2b);
    EXPECT_EQ(mergeSaves(b, b, longer).merged, longer);
    EXPECT_EQ(mergeSaves(b, longer, b).merged, longer);
    const MergeResult both = mergeSaves(b, longer, otherTail);
    EXPECT_EQ(both.merged, longer);
    // Asserted because the next statement takes the first conflict.
    ASSERT_EQ(both.conflicts.size(), 1u);
    EXPECT_EQ(conflictLine(b, longer, otherTail, both.conflicts[0]),
              "length and bytes after the games: base 6624, ours 6637, theirs 6637 bytes; ours "
              "kept");
    // A file cut short on one side: its games read as zeros from there on.
    const std::vector<std::uint8_t> cut(b.begin(), b.begin() + 6000);
    // The cut falls into game 7, which starts at 5796, so 204 of its bytes are left. As one side
    // alone shortened the file, the result has to be just as short and isn't filled up to the full
    // length again.
    EXPECT_EQ(mergeSaves(b, b, cut).merged, cut);
}

}  // namespace
