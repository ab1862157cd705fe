/*
 * Turns an edited export document into a patched save image, or into a list of what is wrong with
 * it. applyPatch() reads the JSON strictly and gives the tree to a Patcher, whose document()
 * checks each value against the image as read and records the bytes to change without writing
 * them. result() comes after that: it lays the changes on a copy, finds those that contradict each
 * other, and then checks labels against the outcome. Errors are gathered rather than ending the
 * walk at the first, and a single one means that no patched image is given.
 */
#include "textmodes/patch.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>

#include "platform/cp437.h"
#include "platform/escape_text.h"
#include "textmodes/field_values.h"

namespace {

// The codes of the errors a document's content can have.
constexpr const char* kBadValue = "bad-value";          // of the wrong kind or form
constexpr const char* kOutOfBounds = "out-of-bounds";   // beyond its width, table or length
constexpr const char* kUnknownKey = "unknown-key";      // no part of a save document
constexpr const char* kDuplicateKey = "duplicate-key";  // a key, or a game or record, twice

// A save document nests four deep; a far deeper one is refused as it is
// read, before anything walks it.
constexpr int kMaxDepth = 32;
// A document may hold millions of faults (16 MiB of "{}" in the games
// array): the first ones say what is wrong, the others are counted, so that
// neither the time nor the memory goes to lines nobody reads.
constexpr std::size_t kErrorsListed = 100;

// Hex digits in pairs as bytes; nothing for any other text.
std::optional<std::vector<std::uint8_t>> unhex(const std::string& text) {
    // The loop below relies on text[i + 1] being there. An empty text gives an empty list of
    // bytes, not nothing.
    if (text.size() % 2 != 0) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = digit(text[i]), low = digit(text[i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The digits "1F" give 1 * 16 + 15 = 31.
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Bytes a patch puts at an image offset.
struct Change {
    // Counted from the start of the image, not of the slot: kSlotSize * slot plus the offset in
    // the slot.
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    // Where the document asks for them, for a conflict.
    std::string location;
    int game;
    std::string field;
};

// A label or "empty" in the document: it follows the values it is derived
// from, so it is accepted as the file as read gives it (as exported), as
// the patched image gives it, or as null; checked once every change is made.
struct Derived {
    std::string location;
    int game;
    std::string field;
    Json given;
    // Called in result(), on the patched image and if need be on the one read. It runs after the
    // function that made it has returned, so what it captures must last that long.
    std::function<Json(const SaveImage&)> actual;
};

// A value of the document as an error shows it: a number, text, true,
// false or null as written, an array or object by its kind alone.
std::string shown(const Json& value) {
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    return jsonText(value);
}

// Serves one document: document() first, then result() if there are no errors. During the walk
// values are compared with the image as read, not with the changes recorded so far, so the order
// of games and keys does not decide what is accepted.
class Patcher {
  public:
    explicit Patcher(const SaveImage& image) : image_(image) {}

    void document(const Json& doc) {
        if (!doc.is_object())
            return fail(kBadValue, "", -1, "the document", "is not a JSON object");
        // No key is required here: a document without "format" or "version" passes, and one
        // without "games" changes nothing.
        for (const auto& [key, value] : doc.items()) {
            if (key == "format") {
                if (!value.is_string() || value.get<std::string>() != kFormat)
                    fail(kBadValue, "/format", -1, "the format marker",
                         "is " + shown(value) + ", not \"" + kFormat + "\"");
            } else if (key == "version") {
                if (!value.is_number_integer() || value.get<long long>() != kVersion)
                    fail(kBadValue, "/version", -1, "the version",
                         "is " + shown(value) + ", not " + std::to_string(kVersion));
            } else if (key == "source") {
                sourceRecord(value);
            } else if (key != "games") {
                fail(kUnknownKey, pointerStep(key), -1, key, "is no part of a save document");
            }
        }
        // Stops before the games when something at the top level is wrong, so that a document of
        // another kind gets those errors and not a list about its games.
        if (!errors_.empty() || !doc.contains("games")) return;
        const Json& games = doc["games"];
        if (!games.is_array()) return fail(kBadValue, "/games", -1, "games", "is not an array");
        std::set<int> seen;
        for (std::size_t i = 0; i < games.size(); ++i) {
            std::string where = "/games/" + std::to_string(i);
            const Json& game = games[i];
            std::optional<int> slot = indexIn(game, "slot", kSlotCount, where, -1, "a game");
            if (!slot) continue;
            // The second mention is skipped whole, so its values add no further errors or
            // conflicts.
            if (!seen.insert(*slot).second) {
                fail(kDuplicateKey, where + "/slot", *slot, "", "is named twice");
                continue;
            }
            patchGame(game, *slot, where);
        }
    }

    // The patched image, or nothing when there were errors.
    std::optional<SaveImage> result() {
        // A copy, because the image as read is still needed for the labels below.
        SaveImage patched = image_;
        // For each byte of the image, the change that wrote it last. The pointers lead into
        // changes_, which must not grow while they are in use; fail() touches only the errors.
        std::vector<const Change*> owner(kImageSize, nullptr);
        for (const Change& change : changes_)
            for (std::size_t i = 0; i < change.bytes.size(); ++i) {
                std::size_t at = change.offset + i;
                const Change* earlier = owner[at];
                // Overlapping is allowed as long as the bytes agree. If a game's "bytes" alters
                // one field but still carries the old value of another, and that other field is
                // given a new value beside it, the two disagree and the document is refused.
                if (earlier != nullptr && patched.bytes[at] != change.bytes[i]) {
                    fail(kBadValue, change.location, change.game, change.field,
                         "conflicts with " + earlier->location + ", " +
                             fieldTitle(earlier->game, earlier->field) + " over file byte " +
                             std::to_string(at));
                    // One differing byte is reported for a change, not each of them.
                    break;
                }
                patched.bytes[at] = change.bytes[i];
                owner[at] = &change;
            }
        for (const Derived& d : derived_) {
            if (d.given.is_null()) continue;  // whatever follows
            Json actual = d.actual(patched);
            // If a value goes from 3 to 5, the label of 5 passes, and so does the label of 3 left
            // over from the export; the label of 4 is refused.
            if (d.given != actual && d.given != d.actual(image_))
                fail(kBadValue, d.location, d.game, d.field,
                     "is " + shown(d.given) + " where the save gives " + shown(actual) +
                         "; it follows from the other fields: leave it as exported, give that, "
                         "or give null");
        }
        if (!errors_.empty()) return std::nullopt;
        return patched;
    }

    const std::vector<ImportError>& errors() const { return errors_; }
    std::size_t unlisted() const { return unlisted_; }
    const std::optional<SourceRecord>& source() const { return source_; }

  private:
    void fail(const char* code, const std::string& location, int game, const std::string& field,
              const std::string& message) {
        // The first hundred stay listed and the 101st only raises the count, so errors_ is empty
        // only when nothing failed.
        if (errors_.size() >= kErrorsListed) {
            ++unlisted_;
            return;
        }
        errors_.push_back(
            {code, location.empty() ? "/" : location, std::nullopt, game, field, message});
    }

    // The required index key of an array element (slot, row, entry).
    std::optional<int> indexIn(const Json& element, const char* key, int count,
                               const std::string& where, int game, const std::string& what) {
        if (!element.is_object()) {
            fail(kBadValue, where, game, what, "is not a JSON object");
            return std::nullopt;
        }
        // Reading a missing key of a const object is undefined in the JSON library, so this test
        // comes before the read.
        if (!element.contains(key)) {
            fail(kBadValue, where, game, what, std::string("has no \"") + key + "\"");
            return std::nullopt;
        }
        const Json& index = element[key];
        // An unsigned number too large for long long turns negative in the conversion and is
        // refused by the first comparison: 2^63 becomes the lowest long long.
        if (!index.is_number_integer() || index.get<long long>() < 0 ||
            index.get<long long>() >= count) {
            // With a count of 10, the index 12 is out of bounds, while 1.5 or "3" is a bad value.
            fail(index.is_number_integer() ? kOutOfBounds : kBadValue, where + "/" + key, game,
                 what,
                 std::string(key) + " " + shown(index) + " is not 0 to " +
                     std::to_string(count - 1));
            return std::nullopt;
        }
        return index.get<int>();
    }

    void patchGame(const Json& game, int slot, const std::string& where) {
        // Taken from the file as read and kept for the whole game: filling the slot through
        // "bytes" does not lift the limits of emptySlot() within the same document.
        const bool empty = image_.slot(slot).isEmpty();
        for (const auto& [key, value] : game.items()) {
            const std::string at = where + pointerStep(key);
            if (key == "slot") continue;
            if (key == "empty") {
                derived(at, slot, "empty", value, [slot](const SaveImage& image) {
                    return Json(image.slot(slot).isEmpty());
                });
            } else if (key == "bytes") {
                // The -1 lets the bytes through even for an empty slot, so a whole game can be put
                // into one this way.
                rawBytes(at, slot, "bytes", value, kSlotSize * slot, kSlotSize, -1);
            } else if (key == "pilots") {
                records(value, at, slot, Record::Pilot, "row", kRosterRows, empty);
            } else if (key == "navPoints") {
                records(value, at, slot, Record::Nav, "entry", kNavPoints, empty);
            } else if (!recordKey(key, value, at, slot, Record::Slot, 0, empty)) {
                // The game's own fields sit beside its lists, so recordKey() has tried the key
                // with Record::Slot and index 0 before it is called unknown.
                fail(kUnknownKey, at, slot, key, "is no field of a game");
            }
        }
    }

    void records(const Json& list, const std::string& where, int slot, Record record,
                 const char* indexKey, int count, bool empty) {
        const std::string group = record == Record::Pilot ? "pilots" : "navPoints";
        if (!list.is_array()) return fail(kBadValue, where, slot, group, "is not an array");
        // Each element names its own index, so records may come in any order and may be left out;
        // one that is not listed keeps its bytes.
        std::set<int> seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = where + "/" + std::to_string(i);
            std::optional<int> index = indexIn(list[i], indexKey, count, at, slot, group + "[]");
            if (!index) continue;
            const std::string entry = group + "[" + std::to_string(*index) + "]";
            if (!seen.insert(*index).second) {
                fail(kDuplicateKey, at + "/" + indexKey, slot, entry, "is named twice");
                continue;
            }
            for (const auto& [key, value] : list[i].items()) {
                // The index key only says which record is meant and was checked by indexIn().
                if (key == indexKey) continue;
                if (!recordKey(key, value, at + pointerStep(key), slot, record, *index, empty))
                    fail(kUnknownKey, at + pointerStep(key), slot, entry + "." + key,
                         "is no field of the record");
            }
        }
    }

    // A key of a record's object: a field, its label or a text's bytes.
    // False when the record has no such key.
    bool recordKey(const std::string& key, const Json& value, const std::string& at, int slot,
                   Record record, int index, bool empty) {
        // Each field is asked in turn for its name, the bytes key of a text and the label key of a
        // field with a table. True means that the key was recognised, even if its value was
        // refused, so the caller does not report it a second time.
        for (const CatalogueField* field : fieldsOf(record)) {
            if (key == field->name) {
                if (field->type == FieldType::Text)
                    text(value, at, slot, slotField(*field, index, 0), empty);
                else
                    numbers(value, at, slot, *field, index, empty);
                return true;
            }
            if (field->type == FieldType::Text && key == bytesKey(*field)) {
                const SlotField& f = slotField(*field, index, 0);
                // In an empty slot gameName is the one text whose bytes may change, hence -1 for
                // it; for any other text the slot number makes rawBytes() refuse a change.
                rawBytes(at, slot, f.name() + "Bytes", value, kSlotSize * slot + f.offset,
                         field->size, empty && f.offset != Slot::gameName.offset ? slot : -1);
                return true;
            }
            if (field->table != FieldTable::None && key == labelKey(*field)) {
                labels(value, at, slot, *field, index);
                return true;
            }
        }
        return false;
    }

    void derived(const std::string& at, int game, const std::string& field, const Json& given,
                 std::function<Json(const SaveImage&)> actual) {
        // Only stored for now, since the value it follows from may come later in the document.
        derived_.push_back({at, game, field, given, std::move(actual)});
    }

    void labels(const Json& value, const std::string& at, int slot, const CatalogueField& field,
                int index) {
        if (value.is_null()) return;  // whatever follows, every element
        if (field.count > 1 && (!value.is_array() || value.size() != field.count))
            return fail(kBadValue, at, slot, labelKey(field),
                        "is not an array of " + std::to_string(field.count));
        // Every element is judged alone, so an array may mix labels and nulls.
        for (int element = 0; element < field.count; ++element) {
            // The lambda below holds this by reference until result() runs, so slotField() has to
            // give an entry that outlasts this call.
            const SlotField& f = slotField(field, index, element);
            const Json& given = field.count > 1 ? value[static_cast<std::size_t>(element)] : value;
            derived(field.count > 1 ? at + "/" + std::to_string(element) : at, slot,
                    f.name() + " label", given,
                    [&f, slot](const SaveImage& image) { return labelOf(image.slot(slot), f); });
        }
    }

    // A field of a slot the file holds as empty: only its name may change.
    void emptySlot(const std::string& at, int slot, const std::string& field) {
        fail(kBadValue, at, slot, field,
             "game " + std::to_string(slot) +
                 " is an empty slot: only its gameName (or the slot's bytes) can change");
    }

    void numbers(const Json& value, const std::string& at, int slot, const CatalogueField& field,
                 int index, bool empty) {
        if (field.count > 1) {
            // The position ties a value to its element, so the count must match exactly. To change
            // only the third of four elements, a document gives null, null, 7, null.
            if (!value.is_array() || value.size() != field.count)
                return fail(kBadValue, at, slot, field.name,
                            "is not an array of " + std::to_string(field.count) + " numbers");
            for (int element = 0; element < field.count; ++element) {
                const Json& v = value[static_cast<std::size_t>(element)];
                if (v.is_null()) continue;  // left as it is
                number(v, at + "/" + std::to_string(element), slot,
                       slotField(field, index, element), empty);
            }
            return;
        }
        // A null is passed over only inside an array; number() refuses it for a single field.
        number(value, at, slot, slotField(field, index, 0), empty);
    }

    // The order of the tests is a rule: kind, width, unchanged, empty slot, table. A value the
    // file already holds passes before the last two, so an export goes back in even where the file
    // has 200 in a field whose table ends at 9, while 201 in that place is refused.
    void number(const Json& value, const std::string& at, int slot, const SlotField& f,
                bool empty) {
        const std::string name = f.name();
        const std::string range = std::to_string(f.min()) + " to " + std::to_string(f.max());
        if (!value.is_number_integer())
            return fail(kBadValue, at, slot, name,
                        shown(value) + " is not a whole number (" + typeName(f.field->type) + ", " +
                            range + ")");
        // Compared before narrowing, so a huge number cannot wrap into range.
        const bool fits =
            value.is_number_unsigned()
                ? value.get<unsigned long long>() <= static_cast<unsigned>(f.max())
                : value.get<long long>() >= f.min() && value.get<long long>() <= f.max();
        if (!fits)
            return fail(kOutOfBounds, at, slot, name,
                        shown(value) + " does not fit the field (" + typeName(f.field->type) +
                            ", " + range + ")");
        // Nothing is lost here, as the value is known to fit the field. Narrowed untested,
        // 4294967301 would become 5 in an int of 32 bits.
        const int wanted = value.get<int>();
        SlotView read = image_.slot(slot);
        if (wanted == read.get(f.number())) return;  // as it is: no change
        if (empty) return emptySlot(at, slot, name);
        // A field without a table gives no range, and its width is then the only limit.
        if (auto table = tableRange(f.field->table);
            table && (wanted < table->first || wanted > table->second))
            return fail(kOutOfBounds, at, slot, name,
                        std::to_string(wanted) + " is outside its table (" +
                            std::to_string(table->first) + " to " + std::to_string(table->second) +
                            ")");
        // The slot's own setter writes the number into a scratch copy, so its byte layout need not
        // be known here; change() then takes the field's bytes from it. The copy starts from the
        // image as read and holds no earlier change, which leaves overlaps for result() to find.
        SaveImage scratch = image_;
        scratch.slot(slot).set(f.number(), wanted);
        change(at, slot, name, scratch, kSlotSize * slot + f.offset, f.field->size);
    }

    void text(const Json& value, const std::string& at, int slot, const SlotField& f, bool empty) {
        const std::string name = f.name();
        if (!value.is_string())
            return fail(kBadValue, at, slot, name, shown(value) + " is not a text");
        const std::string wanted = value.get<std::string>();
        SlotView read = image_.slot(slot);
        // Returning here also keeps what the file holds after the closing NUL, which a rewrite of
        // the same text would set to zero.
        if (wanted == decodeText(read, f.text())) return;  // as it is: no change
        const bool isGameName = f.offset == Slot::gameName.offset;
        if (empty && !isGameName) return emptySlot(at, slot, name);
        std::optional<std::u32string> codePoints = decodeUtf8(wanted);
        if (!codePoints) return fail(kBadValue, at, slot, name, "is not UTF-8 text");
        std::vector<std::uint8_t> bytes;
        // Each code point becomes exactly one byte or ends the call with an error, so the size of
        // `bytes` is the number of characters.
        for (char32_t cp : *codePoints) {
            std::optional<std::uint8_t> byte = unicodeToCp437(cp);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            if (!byte)
                return fail(kBadValue, at, slot, name,
                            std::string(code) + " is not in code page 437");
            // A character can be in the page and still be no use here: U+263A, for one, has its
            // place at byte 0x01.
            if (*byte < 0x20 || *byte == 0x7F)
                return fail(kBadValue, at, slot, name,
                            std::string(code) +
                                " stands for a control byte, which the screens cannot show");
            bytes.push_back(*byte);
        }
        // One byte is kept for the NUL: a field of 10 bytes takes 9 characters. They are counted
        // after conversion, so a letter that needs two bytes in UTF-8 counts once.
        if (bytes.size() > f.field->size - 1u)
            return fail(kOutOfBounds, at, slot, name,
                        "has " + std::to_string(bytes.size()) + " characters; at most " +
                            std::to_string(f.field->size - 1) + " fit with the closing NUL");
        // Such a name would make the slot read as empty, game and all. A name of no characters has
        // no first byte to test and is allowed.
        if (isGameName && !bytes.empty() && bytes[0] == kEmptyMark)
            return fail(kBadValue, at, slot, name, "begins with 'g', which marks an empty slot");
        bytes.resize(f.field->size, 0);  // the NUL, and nothing left of the old text
        changes_.push_back({kSlotSize * slot + f.offset, bytes, at, slot, name});
    }

    // Bytes given in hex; `emptyGame` is the empty slot they would change
    // a field of, or -1.
    void rawBytes(const std::string& at, int slot, const std::string& name, const Json& value,
                  std::size_t offset, std::size_t size, int emptyGame) {
        if (!value.is_string())
            return fail(kBadValue, at, slot, name, shown(value) + " is not a hex text");
        std::optional<std::vector<std::uint8_t>> bytes = unhex(value.get<std::string>());
        if (!bytes) return fail(kBadValue, at, slot, name, "is not hex digits in pairs");
        // Neither padded nor cut to fit: a pair of digits lost in editing is an error, not a shift
        // of everything after it. The comparison below relies on the two lengths being equal.
        if (bytes->size() != size)
            return fail(
                kOutOfBounds, at, slot, name,
                "holds " + std::to_string(bytes->size()) + " bytes, not " + std::to_string(size));
        // Unchanged bytes are dropped before the empty slot is considered, so an exported empty
        // slot can be read back. It also keeps an untouched "bytes" from clashing with a field
        // changed beside it.
        if (std::equal(bytes->begin(), bytes->end(), image_.bytes.begin() + offset)) return;
        if (emptyGame >= 0) return emptySlot(at, emptyGame, name);
        changes_.push_back({offset, *bytes, at, slot, name});
    }

    // The bytes of a field as `scratch` holds them, if they differ.
    void change(const std::string& at, int slot, const std::string& name, const SaveImage& scratch,
                std::size_t offset, std::size_t size) {
        auto from = scratch.bytes.begin() + static_cast<std::ptrdiff_t>(offset);
        changes_.push_back({offset, std::vector<std::uint8_t>(from, from + size), at, slot, name});
    }

    // The export's record: {"length": N, "sha256": 64 hex digits}.
    void sourceRecord(const Json& value) {
        auto digest = [](const Json& text) {
            if (!text.is_string()) return false;
            const std::string hex = text.get<std::string>();
            // Lower case only; 64 digits are the 32 bytes of a SHA-256 digest.
            return hex.size() == 64 && std::all_of(hex.begin(), hex.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                   });
        };
        const bool named = value.is_object() && value.contains("name");
        // The number of keys shuts out unknown ones: two without a name, three with it, so a third
        // key that is not "name" fails. Each contains() stands before the read of its key.
        if (!value.is_object() || value.size() != (named ? 3u : 2u) || !value.contains("length") ||
            !value["length"].is_number_integer() || value["length"].get<long long>() < 0 ||
            !value.contains("sha256") || !digest(value["sha256"]) ||
            (named && !value["name"].is_string()))
            return fail(kBadValue, "/source", -1, "the export's record",
                        "is not {\"length\": N, \"sha256\": \"64 hex digits\", \"name\": "
                        "\"...\"} (the name may be left out)");
        // Only kept for the caller; nothing here compares it with the image.
        source_ =
            SourceRecord{value["length"].get<std::size_t>(), value["sha256"].get<std::string>(),
                         named ? value["name"].get<std::string>() : std::string()};
    }

    // Held by reference and not written to, so the image must outlive the Patcher.
    const SaveImage& image_;
    std::optional<SourceRecord> source_;
    // In the order of the document, which result() uses to say which of two conflicting places
    // came earlier.
    std::vector<Change> changes_;
    std::vector<Derived> derived_;
    std::vector<ImportError> errors_;
    std::size_t unlisted_ = 0;
};

}  // namespace

std::string errorText(const ImportError& error) {
    // The errors a Patcher makes have no line and column; they are shown by their pointer below.
    if (error.place)
        return std::to_string(error.place->line) + ":" + std::to_string(error.place->column) +
               ": " + error.message;
    // Without a game the field stands alone; a game without a field, as when a slot is named
    // twice, gives "game 3"; otherwise fieldTitle() joins the two.
    const std::string what = error.game < 0        ? error.field
                             : error.field.empty() ? "game " + std::to_string(error.game)
                                                   : fieldTitle(error.game, error.field);
    // The place and the field may hold the document's own keys.
    return escapeText(error.pointer) + ", " + escapeText(what) + ": " + error.message;
}

PatchResult applyPatch(const SaveImage& image, const std::string& document) {
    // Starts with the image unchanged, and `patched` still holds that on every return with errors.
    PatchResult result{image, {}, 0, std::nullopt};
    StrictJson read = readStrictJson(document, kMaxDepth);
    // Handled apart, because this error names the limit and gives no line and column.
    if (read.fault == JsonFault::TooDeep) {
        result.errors.push_back({kBadValue, "/", std::nullopt, -1, "the document",
                                 "nests more than " + std::to_string(kMaxDepth) +
                                     " levels deep, far more than a save document"});
        return result;
    }
    if (read.fault != JsonFault::None) {
        result.errors.push_back({read.fault == JsonFault::Duplicate ? kDuplicateKey : "syntax", "",
                                 read.place, -1, "", read.message});
        return result;
    }
    Patcher patcher(image);
    patcher.document(read.value);
    // Set before the errors are looked at, so a refused document still gives its record if that
    // was well formed.
    result.source = patcher.source();
    // After errors in the walk some changes may not have been recorded, so conflicts and labels
    // are not judged on what is left. Errors that result() itself finds lead to the same lines
    // below.
    if (patcher.errors().empty()) {
        if (std::optional<SaveImage> patched = patcher.result()) {
            result.patched = *patched;
            return result;
        }
    }
    result.errors = patcher.errors();
    result.unlisted = patcher.unlisted();
    return result;
}
