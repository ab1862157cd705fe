#include "driver/text_modes.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>

#include "driver/command_line.h"
#include "driver/main_sequence.h"
#include "platform/cp437.h"
#include "platform/escape_text.h"
#include "savedata/field_catalogue.h"
#include "savedata/game_tables.h"
#include "savedata/save_file.h"
#include "savedata/value_labels.h"
#include "screens/pilot_fields.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "quelm-save";
constexpr int kVersion = 1;
// A patch longer than this is not one: even a whole export is far shorter.
constexpr std::size_t kMaxDocument = 16u << 20;
constexpr int kMaxDepth = 32;
struct TooDeep {};

// ---------------------------------------------------------------- values

std::string hex(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0xF];
    }
    return out;
}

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

// A text field as Unicode: its bytes up to the NUL (or the field's end) as
// code page 437 shows them.
std::string decodeText(SlotView slot, TextField field) {
    std::string out;
    for (char c : slot.text(field)) appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

// A label as the screens write it, without the padding that keeps its
// columns: trailing blanks dropped, runs of blanks made one.
std::string plainLabel(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The running navigation number of entry `entry`: the type-0 entries up to
// and including it, as the last-mission view counts them.
int navNumberOf(SlotView slot, int entry) {
    int number = 0;
    for (int n = 0; n <= entry; ++n)
        if (slot.get(Nav::of(n, Nav::type)) == 0) ++number;
    return number;
}

// The text the game's tables give the value of `f`; null where the screens
// show none (a navigation status above 7).
Json labelOf(SlotView slot, const SlotField& f) {
    int value = slot.get(f.number());
    switch (f.field->table) {
        case FieldTable::None:
            break;
        case FieldTable::Campaign:
            return campaignLabel(value);
        case FieldTable::Rank:
            return plainLabel(rankLabel(value));
        case FieldTable::Ship:
            return shipLabel(value);
        case FieldTable::AceStatus:
            return plainLabel(aceStatusText(slot.get(Slot::campaign), value));
        case FieldTable::NavType:
            if (value == Nav::kEndMark) return "end of table";
            return plainLabel(navTypeText(value, navNumberOf(slot, f.record)));
        case FieldTable::NavStatus: {
            int type = slot.get(Nav::of(f.record, Nav::type));
            if (type == Nav::kEndMark) return nullptr;
            const char* text = navStatusText(type, value);
            return text ? Json(plainLabel(text)) : Json(nullptr);
        }
    }
    return nullptr;
}

std::string labelKey(const CatalogueField& field) {
    return std::string(field.name) + (field.count > 1 ? "Labels" : "Label");
}

std::string bytesKey(const CatalogueField& field) {
    return std::string(field.name) + "Bytes";
}

// The catalogue fields of one record, in offset order.
std::vector<const CatalogueField*> fieldsOf(Record record) {
    std::vector<const CatalogueField*> fields;
    for (const CatalogueField& field : FieldCatalogue)
        if (field.record == record) fields.push_back(&field);
    return fields;
}

// The slot field of `field` in record `index`, element `element`.
const SlotField& slotField(const CatalogueField& field, int index, int element) {
    for (const SlotField& f : slotFields())
        if (f.field == &field && f.record == index && f.element == element) return f;
    return slotFields().front();  // not reached: every catalogue field has its values
}

// ---------------------------------------------------------------- export

// The fields of one record into `object`: numbers with their labels, texts
// with their bytes.
void exportRecord(SlotView slot, Record record, int index, Json& object) {
    for (const CatalogueField* field : fieldsOf(record)) {
        if (field->type == FieldType::Text) {
            const SlotField& f = slotField(*field, index, 0);
            object[field->name] = decodeText(slot, f.text());
            object[bytesKey(*field)] = hex(slot.bytes() + f.offset, field->size);
            continue;
        }
        Json values = Json::array(), labels = Json::array();
        for (int element = 0; element < field->count; ++element) {
            const SlotField& f = slotField(*field, index, element);
            values.push_back(slot.get(f.number()));
            labels.push_back(labelOf(slot, f));
        }
        object[field->name] = field->count > 1 ? values : values[0];
        if (field->table != FieldTable::None)
            object[labelKey(*field)] = field->count > 1 ? labels : labels[0];
    }
}

// The roster rows or the navigation entries, each under its index key. The
// navigation table goes up to and including its end marker, as far as the
// game reads it.
Json exportRecords(SlotView slot, Record record, const char* indexKey, int count) {
    Json list = Json::array();
    for (int index = 0; index < count; ++index) {
        Json object;
        object[indexKey] = index;
        exportRecord(slot, record, index, object);
        list.push_back(object);
        if (record == Record::Nav && slot.get(Nav::of(index, Nav::type)) == Nav::kEndMark) break;
    }
    return list;
}

Json exportGame(SlotView slot, int game) {
    Json out;
    out["slot"] = game;
    out["empty"] = slot.isEmpty();
    exportRecord(slot, Record::Slot, 0, out);
    out["pilots"] = exportRecords(slot, Record::Pilot, "row", kRosterRows);
    out["navPoints"] = exportRecords(slot, Record::Nav, "entry", kNavPoints);
    out["bytes"] = hex(slot.bytes(), kSlotSize);
    return out;
}

// ---------------------------------------------------------------- patch

// Bytes a patch puts at an image offset.
struct Change {
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
    std::string what;  // the document location and the field, for a conflict
};

// A label or "empty" in the document: correct only when it is what the
// patched image gives, checked once every change is made.
struct Derived {
    std::string location;
    std::string field;
    Json given;
    std::function<Json(const SaveImage&)> actual;
};

// A value of the document as an error shows it: a number, text, true,
// false or null as written, an array or object by its kind alone. JSON
// escapes the C0 controls only; DEL and the C1 controls get its \u form too,
// so that no shown value reaches a terminal as a control.
std::string shown(const Json& value) {
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    std::string out;
    for (char c : value.dump()) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == 0x7F) {
            out += "\\u007f";
        } else if (byte >= 0x80 && byte <= 0x9F && !out.empty() && out.back() == '\xC2') {
            // The dump is valid UTF-8: C2 and then 80-9F is U+0080 to U+009F.
            out.pop_back();
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

// A key as a step of a JSON Pointer ("~" and "/" escaped).
std::string pointerStep(const std::string& key) {
    std::string out = "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string typeName(FieldType type) {
    switch (type) {
        case FieldType::Int8:
            return "int8";
        case FieldType::Uint8:
            return "uint8";
        case FieldType::Int16:
            return "int16";
        case FieldType::Text:
            return "text";
    }
    return "";
}

// The range of a table-indexed field; nothing for the others.
std::optional<std::pair<int, int>> tableRange(FieldTable table) {
    switch (table) {
        case FieldTable::Campaign:
            return std::pair{0, kCampaigns - 1};
        case FieldTable::Rank:
            return std::pair{0, kRanks - 1};
        case FieldTable::Ship:
            return std::pair{0, kShips - 1};
        default:
            return std::nullopt;
    }
}

std::string fieldTitle(int game, const std::string& name) {
    return "game " + std::to_string(game) + " " + name;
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
            Json actual = d.actual(patched);
            if (d.given != actual)
                errors_.push_back(d.location + ", " + d.field + ": is " + shown(d.given) +
                                  " where the save gives " + shown(actual) +
                                  "; it follows from the other fields and cannot be set");
        }
        if (!errors_.empty()) return std::nullopt;
        return patched;
    }

    const std::vector<std::string>& errors() const { return errors_; }

  private:
    void fail(const std::string& location, const std::string& field, const std::string& message) {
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
        if (field.count > 1 && (!value.is_array() || value.size() != field.count))
            return fail(at, fieldTitle(slot, labelKey(field)),
                        "is not an array of " + std::to_string(field.count));
        for (int element = 0; element < field.count; ++element) {
            const SlotField& f = slotField(field, index, element);
            const Json& given = field.count > 1 ? value[static_cast<std::size_t>(element)] : value;
            if (given.is_null() && field.count > 1) continue;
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

    const SaveImage& image_;
    std::vector<Change> changes_;
    std::vector<Derived> derived_;
    std::vector<std::string> errors_;
};

// ---------------------------------------------------------------- check

std::string describeValue(SlotView slot, const SlotField& f) {
    if (!f.isText()) return std::to_string(slot.get(f.number()));
    return Json(decodeText(slot, f.text())).dump();
}

void checkSlot(SlotView slot, int game, std::vector<std::string>& out) {
    auto report = [&](const SlotField& f, const std::string& meaning) {
        out.push_back(fieldTitle(game, f.name()) + ": " + describeValue(slot, f) + ": " + meaning);
    };
    const int campaign = slot.get(Slot::campaign);
    const int series = slot.get(Slot::series);
    int endEntry = kNavPoints;  // entries from here on are not read
    for (int entry = 0; entry < kNavPoints && endEntry == kNavPoints; ++entry)
        if (slot.get(Nav::of(entry, Nav::type)) == Nav::kEndMark) endEntry = entry;

    for (const SlotField& f : slotFields()) {
        if (f.field->record == Record::Nav && f.record >= endEntry) continue;
        if (f.isText()) {
            std::string_view text = slot.text(f.text());
            if (text.size() == f.field->size)
                report(f, "no NUL within its " + std::to_string(f.field->size) +
                              " bytes; the screens show it cut at the field's end");
            std::string controls;
            for (char c : text) {
                auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7F) {
                    char code[4];
                    std::snprintf(code, sizeof code, "%02x", byte);
                    controls += controls.empty() ? code : std::string(" ") + code;
                }
            }
            if (!controls.empty())
                report(f, "control bytes (" + controls +
                              ") in a name; the screens show them as blanks or symbols");
            continue;
        }
        const int value = slot.get(f.number());
        if (auto table = tableRange(f.field->table);
            table && (value < table->first || value > table->second)) {
            report(f, "outside its table (" + std::to_string(table->first) + " to " +
                          std::to_string(table->second) + "); the screens show " +
                          labelOf(slot, f).get<std::string>());
        } else if (f.field->table == FieldTable::AceStatus && campaign != kCrusadeCampaign &&
                   aceStatusLabel(campaign, value) == nullptr) {
            report(f, "an ace status without a label (1, 9, 10, 32, 33, 41); shown as Code");
        } else if (f.field->table == FieldTable::NavType && (value < 0 || value > 4)) {
            report(f, "a navigation entry type without a label (0 to 4); shown as Code");
        } else if (f.field->table == FieldTable::NavStatus && value > 7) {
            report(f, "a navigation status without a label (0 to 7); shown as nothing");
        }
    }

    // The place in the campaign, judged by the campaign's plan.
    const SlotField& seriesField = *fieldAt(Slot::series.offset);
    const SlotField& missionField = *fieldAt(Slot::mission.offset);
    if (campaignInTable(campaign) && !seriesInPlan(campaign, series)) {
        report(seriesField, "not a series of campaign " + std::to_string(campaign) + " (1 to " +
                                std::to_string(seriesInCampaign(campaign)) + ")");
    } else if (seriesInPlan(campaign, series)) {
        const int missions = missionsInSeries(campaign, series);
        const int mission = slot.get(Slot::mission);
        if (mission < 0 || mission >= missions)
            report(missionField, "not a mission of series " + std::to_string(series) + " (0 to " +
                                     std::to_string(missions - 1) + ", shown as 1 to " +
                                     std::to_string(missions) + ")");
    }
    const int count = slot.get(Slot::seriesCount);
    if (count < 0 || count > kSeriesListSize)
        report(*fieldAt(Slot::seriesCount.offset),
               count < 0 ? "below 0; read as an empty series list (0 to 8)"
                         : "more than the 8 entries of seriesList (0 to 8)");

    // The counts that the edits keep within fixed bounds, in the order the
    // editor shows them. A table index is judged by its table above (rank 5
    // is shown though no edit makes it).
    for (const CatalogueField* field : kShownFields) {
        if (field->edit != EditRule::Step || field->table != FieldTable::None) continue;
        const int records = field->record == Record::Pilot ? kRosterRows : 1;
        for (int index = 0; index < records; ++index)
            for (int element = 0; element < field->count; ++element) {
                const SlotField& f = slotField(*field, index, element);
                const int value = slot.get(f.number());
                if (value < field->lower || value > field->upper)
                    report(f, "outside the bounds of its edits (" + std::to_string(field->lower) +
                                  " to " + std::to_string(field->upper) + ")");
            }
    }
}

// ---------------------------------------------------------------- files

// The save file a text mode works on: the words name it as the editor's
// command line does, the default SAVEGAME.WLD.
SavePaths pathsOf(const std::vector<std::string>& words) {
    return words.empty() ? kDefaultSavePaths : savePathsFor(words.back());
}

std::optional<SaveImage> load(FileAccess& files, const std::string& path, std::ostream& err) {
    SaveImage image, pristine;
    if (!loadSaveFile(files, path, image, pristine)) {
        err << "quelm: Unable to open " << escapeText(path) << "\n";
        return std::nullopt;
    }
    return image;
}

int usage(std::ostream& err, const char* line) {
    err << "quelm: usage: " << line << "\n";
    return kTextModeTrouble;
}

using TextMode = int (*)(FileAccess&, const std::vector<std::string>&, std::ostream&,
                         std::ostream&);

int runTextMode(TextMode mode, const LongOptionCall& call) {
    const std::string& name = call.words[call.at];
    if (call.at != 1) {
        call.err << "quelm: " << name << " takes its files after it, not "
                 << escapeText(call.words[1]) << "\n";
        return kTextModeTrouble;
    }
    std::vector<std::string> args;
    bool switchesEnded = false;
    for (std::size_t i = call.at + 1; i < call.words.size(); ++i) {
        const std::string& word = call.words[i];
        if (!switchesEnded && word == "--") {
            switchesEnded = true;
        } else if (!switchesEnded && word.size() > 1 && word[0] == '-') {
            call.err << "quelm: " << name << " has no switch " << escapeText(word)
                     << " (-- before a file name that begins with '-')\n";
            return kTextModeTrouble;
        } else {
            args.push_back(word);
        }
    }
    return mode(call.files, args, call.out, call.err);
}

}  // namespace

std::string exportDocument(const SaveImage& image) {
    Json doc;
    doc["format"] = kFormat;
    doc["version"] = kVersion;
    Json games = Json::array();
    for (int game = 0; game < kSlotCount; ++game)
        games.push_back(exportGame(image.slot(game), game));
    doc["games"] = games;
    return doc.dump(2) + "\n";
}

PatchResult applyPatch(const SaveImage& image, const std::string& document) {
    PatchResult result{image, {}};
    Json doc;
    try {
        // A save document nests four deep; a far deeper one is refused as it
        // is read, before anything walks it.
        doc = Json::parse(document, [](int depth, Json::parse_event_t, Json&) {
            if (depth > kMaxDepth) throw TooDeep{};
            return true;
        });
    } catch (const Json::parse_error& error) {
        // The library's text quotes the document's bytes.
        result.errors.push_back("not JSON: " + escapeText(error.what()));
        return result;
    } catch (const TooDeep&) {
        result.errors.push_back("/, the document: nests more than " + std::to_string(kMaxDepth) +
                                " levels deep, far more than a save document");
        return result;
    }
    Patcher patcher(image);
    patcher.document(doc);
    if (patcher.errors().empty()) {
        if (std::optional<SaveImage> patched = patcher.result()) {
            result.patched = *patched;
            return result;
        }
    }
    result.errors = patcher.errors();
    return result;
}

std::vector<std::string> checkImage(const SaveImage& image) {
    std::vector<std::string> out;
    for (int game = 0; game < kSlotCount; ++game)
        if (!image.slot(game).isEmpty()) checkSlot(image.slot(game), game, out);
    return out;
}

std::vector<std::string> differences(const SaveImage& before, const SaveImage& after) {
    std::vector<std::string> out;
    for (int game = 0; game < kSlotCount; ++game) {
        SlotView a = before.slot(game), b = after.slot(game);
        if (std::equal(a.bytes(), a.bytes() + kSlotSize, b.bytes())) continue;
        std::size_t next = 0;  // reserved bytes are reported in offset order with the fields
        auto reservedUpTo = [&](std::size_t end) {
            for (; next < end; ++next)
                if (reservedByte(next) && a.bytes()[next] != b.bytes()[next])
                    out.push_back(fieldTitle(game, "byte " + std::to_string(next)) + ": " +
                                  hex(a.bytes() + next, 1) + " -> " + hex(b.bytes() + next, 1));
        };
        for (const SlotField& f : slotFields()) {
            reservedUpTo(f.offset);
            const std::size_t size = f.field->size;
            next = std::max<std::size_t>(next, f.offset + size);
            if (std::equal(a.bytes() + f.offset, a.bytes() + f.offset + size, b.bytes() + f.offset))
                continue;
            std::string from = describeValue(a, f), to = describeValue(b, f);
            if (from == to) {  // a text whose bytes differ after its NUL
                out.push_back(fieldTitle(game, f.name()) +
                              " bytes: " + hex(a.bytes() + f.offset, size) + " -> " +
                              hex(b.bytes() + f.offset, size));
                continue;
            }
            out.push_back(fieldTitle(game, f.name()) + ": " + from + " -> " + to);
        }
        reservedUpTo(kSlotSize);
    }
    return out;
}

int exportMode(FileAccess& files, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    if (args.size() > 1) return usage(err, "quelm --export [SAVE]");
    std::optional<SaveImage> image = load(files, pathsOf(args).savePath, err);
    if (!image) return kTextModeTrouble;
    out << exportDocument(*image);
    return 0;
}

int importMode(FileAccess& files, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    if (args.empty() || args.size() > 2) return usage(err, "quelm --import JSON [SAVE]");
    const std::string& jsonPath = args[0];
    const std::string docName = escapeText(jsonPath);
    std::vector<std::uint8_t> text(kMaxDocument + 1);
    std::optional<std::size_t> length = files.readDocument(jsonPath, text.data(), text.size());
    if (!length) {
        err << "quelm: Unable to open " << docName << "\n";
        return kTextModeTrouble;
    }
    if (*length > kMaxDocument) {
        err << "quelm: " << docName << ": longer than any save document\n";
        return kTextModeTrouble;
    }
    const SavePaths paths = pathsOf(std::vector<std::string>(args.begin() + 1, args.end()));
    SaveImage asRead, pristine;
    std::optional<std::size_t> saveLength = loadSaveFile(files, paths.savePath, asRead, pristine);
    if (!saveLength) {
        err << "quelm: Unable to open " << escapeText(paths.savePath) << "\n";
        return kTextModeTrouble;
    }
    PatchResult patch = applyPatch(
        asRead, std::string(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*length)));
    if (!patch.errors.empty()) {
        for (const std::string& error : patch.errors)
            err << "quelm: " << docName << ": " << error << "\n";
        err << "quelm: nothing written\n";
        return kTextModeTrouble;
    }
    if (patch.patched == asRead) {
        out << escapeText(paths.savePath) << ": no change; nothing written\n";
        return 0;
    }
    // As ESC saves: the file as read to the backup, then the edited data,
    // provided nobody wrote the file since it was read here.
    SaveReport report = writeSaveFiles(
        files, paths.savePath, paths.backupPath,
        std::span<const std::uint8_t>(pristine.bytes.data(), *saveLength), pristine, patch.patched);
    if (report.outcome == SaveOutcome::ChangedOnDisk) {
        err << "quelm: " << escapeText(paths.savePath)
            << " changed since it was read; nothing written\n";
        return kTextModeTrouble;
    }
    if (report.outcome == SaveOutcome::NotSaved) {
        err << "quelm: Unable to save changes\n";
        for (const std::string& note : fileStateNotes(paths.savePath, paths.backupPath, report))
            err << note << "\n";
        return kTextModeTrouble;
    }
    for (const std::string& line : differences(asRead, patch.patched)) out << line << "\n";
    out << escapeText(paths.savePath) << ": saved; the file as read is in "
        << escapeText(paths.backupPath) << "\n";
    return report.heldSignal != 0 ? 128 + report.heldSignal : 0;
}

int checkMode(FileAccess& files, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err) {
    if (args.size() > 1) return usage(err, "quelm --check [SAVE]");
    std::optional<SaveImage> image = load(files, pathsOf(args).savePath, err);
    if (!image) return kTextModeTrouble;
    std::vector<std::string> found = checkImage(*image);
    for (const std::string& line : found) out << line << "\n";
    return found.empty() ? 0 : 1;
}

int diffMode(FileAccess& files, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
    if (args.size() > 2) return usage(err, "quelm --diff [SAVE] | quelm --diff A B");
    // With one file or none: its backup (the older) against the save.
    std::string first, second;
    if (args.size() < 2) {
        const SavePaths paths = pathsOf(args);
        first = paths.backupPath;
        second = paths.savePath;
    } else {
        first = savePathsFor(args[0]).savePath;
        second = savePathsFor(args[1]).savePath;
    }
    std::optional<SaveImage> a = load(files, first, err);
    // A save that was never saved by the editor has no backup yet: say
    // which file that is, not just that it cannot be opened.
    if (!a && args.size() < 2)
        err << "quelm: " << escapeText(first) << " is the backup of " << escapeText(second)
            << ", written when the editor saves\n";
    std::optional<SaveImage> b = load(files, second, err);
    if (!a || !b) return kTextModeTrouble;
    std::vector<std::string> lines = differences(*a, *b);
    for (const std::string& line : lines) out << line << "\n";
    return lines.empty() ? 0 : 1;
}

int exportOption(const LongOptionCall& call) {
    return runTextMode(exportMode, call);
}

int importOption(const LongOptionCall& call) {
    return runTextMode(importMode, call);
}

int checkOption(const LongOptionCall& call) {
    return runTextMode(checkMode, call);
}

int diffOption(const LongOptionCall& call) {
    return runTextMode(diffMode, call);
}
