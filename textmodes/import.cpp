#include "textmodes/import.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <set>
#include <variant>

#include "platform/cp437.h"
#include "platform/escape_text.h"
#include "platform/fatal_exit.h"
#include "savedata/save_file.h"
#include "textmodes/diff.h"
#include "textmodes/exit_status.h"
#include "textmodes/field_values.h"
#include "textmodes/strict_json.h"

namespace {

// A save document nests four deep; a far deeper one is refused as it is
// read, before anything walks it.
constexpr int kMaxDepth = 32;
// A document may hold millions of faults (16 MiB of "{}" in the games
// array): the first ones say what is wrong, the others are counted, so that
// neither the time nor the memory goes to lines nobody reads.
constexpr std::size_t kErrorsListed = 100;

// Hex digits in pairs as bytes; nothing for any other text.
std::optional<std::vector<std::uint8_t>> unhex(const std::string& text) {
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
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Bytes a patch puts at an image offset.
struct Change {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    std::string what;  // the document location and the field, for a conflict
};

// A label or "empty" in the document: it follows the values it is derived
// from, so it is accepted as the file as read gives it (as exported), as
// the patched image gives it, or as null; checked once every change is made.
struct Derived {
    std::string location;
    std::string field;
    Json given;
    std::function<Json(const SaveImage&)> actual;
};

// A value of the document as an error shows it: a number, text, true,
// false or null as written, an array or object by its kind alone.
std::string shown(const Json& value) {
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    return jsonText(value);
}

class Patcher {
  public:
    explicit Patcher(const SaveImage& image) : image_(image) {}

    void document(const Json& doc) {
        if (!doc.is_object()) return fail("", "the document", "is not a JSON object");
        for (const auto& [key, value] : doc.items()) {
            if (key == "format") {
                if (!value.is_string() || value.get<std::string>() != kFormat)
                    fail("/format", "the format marker",
                         "is " + shown(value) + ", not \"" + kFormat + "\"");
            } else if (key == "version") {
                if (!value.is_number_integer() || value.get<long long>() != kVersion)
                    fail("/version", "the version",
                         "is " + shown(value) + ", not " + std::to_string(kVersion));
            } else if (key == "source") {
                sourceRecord(value);
            } else if (key != "games") {
                fail(pointerStep(key), key, "is no part of a save document");
            }
        }
        if (!errors_.empty() || !doc.contains("games")) return;
        const Json& games = doc["games"];
        if (!games.is_array()) return fail("/games", "games", "is not an array");
        std::set<int> seen;
        for (std::size_t i = 0; i < games.size(); ++i) {
            std::string where = "/games/" + std::to_string(i);
            const Json& game = games[i];
            std::optional<int> slot = indexIn(game, "slot", kSlotCount, where, "a game");
            if (!slot) continue;
            if (!seen.insert(*slot).second) {
                fail(where + "/slot", "game " + std::to_string(*slot), "is named twice");
                continue;
            }
            patchGame(game, *slot, where);
        }
    }

    // The patched image, or nothing when there were errors.
    std::optional<SaveImage> result() {
        SaveImage patched = image_;
        std::vector<const Change*> owner(kImageSize, nullptr);
        for (const Change& change : changes_)
            for (std::size_t i = 0; i < change.bytes.size(); ++i) {
                std::size_t at = change.offset + i;
                const Change* earlier = owner[at];
                if (earlier != nullptr && patched.bytes[at] != change.bytes[i]) {
                    errors_.push_back(change.what + ": conflicts with " + earlier->what +
                                      " over file byte " + std::to_string(at));
                    break;
                }
                patched.bytes[at] = change.bytes[i];
                owner[at] = &change;
            }
        for (const Derived& d : derived_) {
            if (d.given.is_null()) continue;  // whatever follows
            Json actual = d.actual(patched);
            if (d.given != actual && d.given != d.actual(image_))
                errors_.push_back(d.location + ", " + d.field + ": is " + shown(d.given) +
                                  " where the save gives " + shown(actual) +
                                  "; it follows from the other fields: leave it as exported, "
                                  "give that, or give null");
        }
        if (!errors_.empty()) return std::nullopt;
        return patched;
    }

    const std::vector<std::string>& errors() const { return errors_; }
    std::size_t unlisted() const { return unlisted_; }
    const std::optional<SourceRecord>& source() const { return source_; }

  private:
    void fail(const std::string& location, const std::string& field, const std::string& message) {
        if (errors_.size() >= kErrorsListed) {
            ++unlisted_;
            return;
        }
        // The location and the field may hold the document's own keys.
        errors_.push_back(escapeText(location.empty() ? "/" : location) + ", " + escapeText(field) +
                          ": " + message);
    }

    // The required index key of an array element (slot, row, entry).
    std::optional<int> indexIn(const Json& element, const char* key, int count,
                               const std::string& where, const std::string& what) {
        if (!element.is_object()) {
            fail(where, what, "is not a JSON object");
            return std::nullopt;
        }
        if (!element.contains(key)) {
            fail(where, what, std::string("has no \"") + key + "\"");
            return std::nullopt;
        }
        const Json& index = element[key];
        if (!index.is_number_integer() || index.get<long long>() < 0 ||
            index.get<long long>() >= count) {
            fail(where + "/" + key, what,
                 std::string(key) + " " + shown(index) + " is not 0 to " +
                     std::to_string(count - 1));
            return std::nullopt;
        }
        return index.get<int>();
    }

    void patchGame(const Json& game, int slot, const std::string& where) {
        const bool empty = image_.slot(slot).isEmpty();
        for (const auto& [key, value] : game.items()) {
            const std::string at = where + pointerStep(key);
            if (key == "slot") continue;
            if (key == "empty") {
                derived(at, fieldTitle(slot, "empty"), value, [slot](const SaveImage& image) {
                    return Json(image.slot(slot).isEmpty());
                });
            } else if (key == "bytes") {
                rawBytes(at, fieldTitle(slot, "bytes"), value, kSlotSize * slot, kSlotSize, -1);
            } else if (key == "pilots") {
                records(value, at, slot, Record::Pilot, "row", kRosterRows, empty);
            } else if (key == "navPoints") {
                records(value, at, slot, Record::Nav, "entry", kNavPoints, empty);
            } else if (!recordKey(key, value, at, slot, Record::Slot, 0, empty)) {
                fail(at, fieldTitle(slot, key), "is no field of a game");
            }
        }
    }

    void records(const Json& list, const std::string& where, int slot, Record record,
                 const char* indexKey, int count, bool empty) {
        const std::string group = record == Record::Pilot ? "pilots" : "navPoints";
        if (!list.is_array()) return fail(where, fieldTitle(slot, group), "is not an array");
        std::set<int> seen;
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string at = where + "/" + std::to_string(i);
            std::optional<int> index =
                indexIn(list[i], indexKey, count, at, fieldTitle(slot, group + "[]"));
            if (!index) continue;
            const std::string title = fieldTitle(slot, group + "[" + std::to_string(*index) + "]");
            if (!seen.insert(*index).second) {
                fail(at + "/" + indexKey, title, "is named twice");
                continue;
            }
            for (const auto& [key, value] : list[i].items()) {
                if (key == indexKey) continue;
                if (!recordKey(key, value, at + pointerStep(key), slot, record, *index, empty))
                    fail(at + pointerStep(key), title + "." + key, "is no field of the record");
            }
        }
    }

    // A key of a record's object: a field, its label or a text's bytes.
    // False when the record has no such key.
    bool recordKey(const std::string& key, const Json& value, const std::string& at, int slot,
                   Record record, int index, bool empty) {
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
                rawBytes(at, fieldTitle(slot, f.name() + "Bytes"), value,
                         kSlotSize * slot + f.offset, field->size,
                         empty && f.offset != Slot::gameName.offset ? slot : -1);
                return true;
            }
            if (field->table != FieldTable::None && key == labelKey(*field)) {
                labels(value, at, slot, *field, index);
                return true;
            }
        }
        return false;
    }

    void derived(const std::string& at, const std::string& field, const Json& given,
                 std::function<Json(const SaveImage&)> actual) {
        derived_.push_back({at, field, given, std::move(actual)});
    }

    void labels(const Json& value, const std::string& at, int slot, const CatalogueField& field,
                int index) {
        if (value.is_null()) return;  // whatever follows, every element
        if (field.count > 1 && (!value.is_array() || value.size() != field.count))
            return fail(at, fieldTitle(slot, labelKey(field)),
                        "is not an array of " + std::to_string(field.count));
        for (int element = 0; element < field.count; ++element) {
            const SlotField& f = slotField(field, index, element);
            const Json& given = field.count > 1 ? value[static_cast<std::size_t>(element)] : value;
            derived(field.count > 1 ? at + "/" + std::to_string(element) : at,
                    fieldTitle(slot, f.name() + " label"), given,
                    [&f, slot](const SaveImage& image) { return labelOf(image.slot(slot), f); });
        }
    }

    // A field of a slot the file holds as empty: only its name may change.
    void emptySlot(const std::string& at, const std::string& title, int slot) {
        fail(at, title,
             "game " + std::to_string(slot) +
                 " is an empty slot: only its gameName (or the slot's bytes) can change");
    }

    void numbers(const Json& value, const std::string& at, int slot, const CatalogueField& field,
                 int index, bool empty) {
        if (field.count > 1) {
            if (!value.is_array() || value.size() != field.count)
                return fail(at, fieldTitle(slot, field.name),
                            "is not an array of " + std::to_string(field.count) + " numbers");
            for (int element = 0; element < field.count; ++element) {
                const Json& v = value[static_cast<std::size_t>(element)];
                if (v.is_null()) continue;  // left as it is
                number(v, at + "/" + std::to_string(element), slot,
                       slotField(field, index, element), empty);
            }
            return;
        }
        number(value, at, slot, slotField(field, index, 0), empty);
    }

    void number(const Json& value, const std::string& at, int slot, const SlotField& f,
                bool empty) {
        const std::string title = fieldTitle(slot, f.name());
        const std::string range = std::to_string(f.min()) + " to " + std::to_string(f.max());
        if (!value.is_number_integer())
            return fail(at, title,
                        shown(value) + " is not a whole number (" + typeName(f.field->type) + ", " +
                            range + ")");
        // Compared before narrowing, so a huge number cannot wrap into range.
        const bool fits =
            value.is_number_unsigned()
                ? value.get<unsigned long long>() <= static_cast<unsigned>(f.max())
                : value.get<long long>() >= f.min() && value.get<long long>() <= f.max();
        if (!fits)
            return fail(at, title,
                        shown(value) + " does not fit the field (" + typeName(f.field->type) +
                            ", " + range + ")");
        const int wanted = value.get<int>();
        SlotView read = image_.slot(slot);
        if (wanted == read.get(f.number())) return;  // as it is: no change
        if (empty) return emptySlot(at, title, slot);
        if (auto table = tableRange(f.field->table);
            table && (wanted < table->first || wanted > table->second))
            return fail(at, title,
                        std::to_string(wanted) + " is outside its table (" +
                            std::to_string(table->first) + " to " + std::to_string(table->second) +
                            ")");
        SaveImage scratch = image_;
        scratch.slot(slot).set(f.number(), wanted);
        change(at, title, scratch, kSlotSize * slot + f.offset, f.field->size);
    }

    void text(const Json& value, const std::string& at, int slot, const SlotField& f, bool empty) {
        const std::string title = fieldTitle(slot, f.name());
        if (!value.is_string()) return fail(at, title, shown(value) + " is not a text");
        const std::string wanted = value.get<std::string>();
        SlotView read = image_.slot(slot);
        if (wanted == decodeText(read, f.text())) return;  // as it is: no change
        const bool isGameName = f.offset == Slot::gameName.offset;
        if (empty && !isGameName) return emptySlot(at, title, slot);
        std::optional<std::u32string> codePoints = decodeUtf8(wanted);
        if (!codePoints) return fail(at, title, "is not UTF-8 text");
        std::vector<std::uint8_t> bytes;
        for (char32_t cp : *codePoints) {
            std::optional<std::uint8_t> byte = unicodeToCp437(cp);
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
            if (!byte) return fail(at, title, std::string(code) + " is not in code page 437");
            if (*byte < 0x20 || *byte == 0x7F)
                return fail(at, title,
                            std::string(code) +
                                " stands for a control byte, which the screens cannot show");
            bytes.push_back(*byte);
        }
        if (bytes.size() > f.field->size - 1u)
            return fail(at, title,
                        "has " + std::to_string(bytes.size()) + " characters; at most " +
                            std::to_string(f.field->size - 1) + " fit with the closing NUL");
        if (isGameName && !bytes.empty() && bytes[0] == kEmptyMark)
            return fail(at, title, "begins with 'g', which marks an empty slot");
        bytes.resize(f.field->size, 0);  // the NUL, and nothing left of the old text
        changes_.push_back({kSlotSize * slot + f.offset, bytes, at + ", " + title});
    }

    // Bytes given in hex; `emptyGame` is the empty slot they would change
    // a field of, or -1.
    void rawBytes(const std::string& at, const std::string& title, const Json& value,
                  std::size_t offset, std::size_t size, int emptyGame) {
        if (!value.is_string()) return fail(at, title, shown(value) + " is not a hex text");
        std::optional<std::vector<std::uint8_t>> bytes = unhex(value.get<std::string>());
        if (!bytes) return fail(at, title, "is not hex digits in pairs");
        if (bytes->size() != size)
            return fail(
                at, title,
                "holds " + std::to_string(bytes->size()) + " bytes, not " + std::to_string(size));
        if (std::equal(bytes->begin(), bytes->end(), image_.bytes.begin() + offset)) return;
        if (emptyGame >= 0) return emptySlot(at, title, emptyGame);
        changes_.push_back({offset, *bytes, at + ", " + title});
    }

    // The bytes of a field as `scratch` holds them, if they differ.
    void change(const std::string& at, const std::string& title, const SaveImage& scratch,
                std::size_t offset, std::size_t size) {
        auto from = scratch.bytes.begin() + static_cast<std::ptrdiff_t>(offset);
        changes_.push_back(
            {offset, std::vector<std::uint8_t>(from, from + size), at + ", " + title});
    }

    // The export's record: {"length": N, "sha256": 64 hex digits}.
    void sourceRecord(const Json& value) {
        auto digest = [](const Json& text) {
            if (!text.is_string()) return false;
            const std::string hex = text.get<std::string>();
            return hex.size() == 64 && std::all_of(hex.begin(), hex.end(), [](char c) {
                       return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                   });
        };
        const bool named = value.is_object() && value.contains("name");
        if (!value.is_object() || value.size() != (named ? 3u : 2u) || !value.contains("length") ||
            !value["length"].is_number_integer() || value["length"].get<long long>() < 0 ||
            !value.contains("sha256") || !digest(value["sha256"]) ||
            (named && !value["name"].is_string()))
            return fail("/source", "the export's record",
                        "is not {\"length\": N, \"sha256\": \"64 hex digits\", \"name\": "
                        "\"...\"} (the name may be left out)");
        source_ =
            SourceRecord{value["length"].get<std::size_t>(), value["sha256"].get<std::string>(),
                         named ? value["name"].get<std::string>() : std::string()};
    }

    const SaveImage& image_;
    std::optional<SourceRecord> source_;
    std::vector<Change> changes_;
    std::vector<Derived> derived_;
    std::vector<std::string> errors_;
    std::size_t unlisted_ = 0;
};

}  // namespace

// The line that says what the import did to the file. When standard output
// cannot take it (a full disk, a closed pipe), standard error says it, so
// that a save is never reported only as an output that failed.
int lastLine(const std::string& line, std::ostream& out, std::ostream& err, Charset charset,
             int status) {
    out << inCharset(line, charset) << "\n";
    if (!out.flush()) err << "quelm: " << line << "\n";
    return status;
}

std::optional<int> notSavedStatus(const SaveResult& result, const std::string& savePath,
                                  const std::string& backupPath, std::ostream& err) {
    if (std::holds_alternative<ChangedOnDisk>(result)) {
        err << "quelm: " << escapeText(savePath) << " changed since it was read; nothing written\n";
        return kTextModeTrouble;
    }
    if (const EndedBySignal* ended = std::get_if<EndedBySignal>(&result)) {
        err << "quelm: nothing written\n";
        return signalExitStatus(ended->signal);
    }
    if (std::holds_alternative<NotSaved>(result)) {
        err << "quelm: Unable to save changes\n";
        for (const std::string& note : fileStateNotes(savePath, backupPath, result))
            err << note << "\n";
        return kTextModeTrouble;
    }
    return std::nullopt;
}

PatchResult applyPatch(const SaveImage& image, const std::string& document) {
    PatchResult result{image, {}, false, std::nullopt};
    StrictJson read = readStrictJson(document, kMaxDepth);
    if (read.fault == JsonFault::TooDeep) {
        result.errors.push_back("/, the document: nests more than " + std::to_string(kMaxDepth) +
                                " levels deep, far more than a save document");
        return result;
    }
    if (read.fault != JsonFault::None) {
        result.errors.push_back(std::to_string(read.place.line) + ":" +
                                std::to_string(read.place.column) + ": " + read.message);
        result.placed = true;
        return result;
    }
    Patcher patcher(image);
    patcher.document(read.value);
    result.source = patcher.source();
    if (patcher.errors().empty()) {
        if (std::optional<SaveImage> patched = patcher.result()) {
            result.patched = *patched;
            return result;
        }
    }
    result.errors = patcher.errors();
    if (patcher.unlisted() > 0)
        result.errors.push_back(std::to_string(patcher.unlisted()) + " more errors, not listed");
    return result;
}

int importDocument(FileAccess& files, const ImportFiles& names, const std::string& document,
                   const SaveImage& asRead, std::span<const std::uint8_t> fileAsRead, bool dryRun,
                   std::ostream& out, std::ostream& err, Charset charset) {
    const std::string docName = escapeText(names.document);
    const std::string save = escapeText(names.save), backup = escapeText(names.backup);
    PatchResult patch = applyPatch(asRead, document);
    // An export of another state of the file: its values, and what it leaves
    // out, say nothing true about the file as it is now.
    if (patch.source) {
        const SourceRecord now = sourceOf(fileAsRead);
        if (!patch.source->sameBytes(now)) {
            auto state = [](const SourceRecord& record) {
                return std::to_string(record.length) + " bytes, SHA-256 " + record.sha256;
            };
            err << "quelm: " << save << " changed since " << docName
                << " was exported from it: the export's \"source\" says " << state(*patch.source)
                << "; the file now has " << state(now) << "\n"
                << "quelm: export it again and make the changes in the new export, or remove "
                   "\"source\" from "
                << docName << " to apply the document to the file as it is now\n"
                << "quelm: nothing written\n";
            return kTextModeTrouble;
        }
    }
    if (!patch.errors.empty()) {
        // Standard error writes at once what it is given: the lines go in
        // blocks, so that a document with a great many errors is not
        // reported a few bytes per write.
        std::string block;
        for (const std::string& error : patch.errors) {
            block += "quelm: " + docName + (patch.placed ? ":" : ": ") + error + "\n";
            if (block.size() >= 1u << 16) {
                err << block;
                block.clear();
            }
        }
        err << block;
        err << "quelm: nothing written\n";
        return kTextModeTrouble;
    }
    if (patch.patched == asRead)
        return lastLine(save + ": no change; nothing written", out, err, charset, 0);
    if (dryRun) {
        for (const std::string& line : differences(asRead, patch.patched))
            out << inCharset(line, charset) << "\n";
        return lastLine(save + ": would change as listed; nothing written (dry run)", out, err,
                        charset, kTextModeFound);
    }
    // As ESC saves: the file as read to the backup, then the edited data,
    // provided nobody wrote the file since it was read here.
    const SaveResult result =
        writeSaveFiles(files, names.save, names.backup, fileAsRead, patch.patched, std::nullopt,
                       HistoryMark{MadeBy::Import});
    if (std::optional<int> status = notSavedStatus(result, names.save, names.backup, err))
        return *status;
    const Saved& saved = std::get<Saved>(result);
    for (const std::string& line : differences(asRead, patch.patched))
        out << inCharset(line, charset) << "\n";
    const int status =
        lastLine(save + ": saved; the file as read is in " + backup, out, err, charset,
                 saved.heldSignal != 0 ? signalExitStatus(saved.heldSignal) : 0);
    for (const std::string& note : fileStateNotes(names.save, names.backup, result))
        err << note << "\n";
    return status;
}
