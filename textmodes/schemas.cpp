#include "textmodes/schemas.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>

#include "platform/cp437.h"
#include "savedata/game_tables.h"
#include "savedata/save_file.h"
#include "savedata/value_labels.h"
#include "textmodes/check.h"
#include "textmodes/field_values.h"

namespace {

// What a stored value of `type` may be: its width and signedness.
Json numberSchema(FieldType type) {
    const int low = type == FieldType::Int8 ? -128 : type == FieldType::Int16 ? -32768 : 0;
    const int high = type == FieldType::Int8 ? 127 : type == FieldType::Int16 ? 32767 : 255;
    return {{"type", "integer"}, {"minimum", low}, {"maximum", high}};
}

Json hexSchema(std::size_t bytes) {
    return {{"type", "string"}, {"pattern", "^[0-9a-f]{" + std::to_string(2 * bytes) + "}$"}};
}

// A regular expression's escape of a code point.
std::string escaped(char32_t cp) {
    char code[12];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(cp));
    return code;
}

// A character class of the characters code page 437 shows for the bytes
// from `first` on, but for those `left out`.
std::string characterClass(int first, std::initializer_list<int> leftOut = {}) {
    std::set<char32_t> shown;
    for (int byte = first; byte < 256; ++byte)
        if (std::find(leftOut.begin(), leftOut.end(), byte) == leftOut.end())
            shown.insert(cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    // Runs of code points as ranges: ASCII is one.
    std::string text = "[";
    for (auto at = shown.begin(); at != shown.end();) {
        auto last = at;
        while (std::next(last) != shown.end() && *std::next(last) == *last + 1) ++last;
        // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict)
        // about a literal joined before a temporary string.
        text.append(escaped(*at));
        if (last != at) text.append(*last == *at + 1 ? "" : "-").append(escaped(*last));
        at = std::next(last);
    }
    return text.append("]");
}

// A name as the export gives it: the characters of its bytes up to the NUL.
Json exportTextSchema(std::size_t bytes) {
    std::string pattern = "^";
    pattern.append(characterClass(1)).append("*$");
    return {{"type", "string"}, {"maxLength", bytes}, {"pattern", pattern}};
}

// A label: the text the screens show, or null where they show none.
Json labelSchema() {
    return {{"type", Json::array({"string", "null"})}};
}

// `count` items of `item`, or the item itself for a single value.
Json repeated(const Json& item, int count) {
    if (count == 1) return item;
    return {{"type", "array"}, {"items", item}, {"minItems", count}, {"maxItems", count}};
}

// Notes on fields whose stored form differs from what the screens show.
struct FieldNote {
    const char* name;
    const char* description;
};
constexpr FieldNote kFieldNotes[] = {
    {"mission", "Counted from 0 within the series; every screen shows it plus 1."},
    {"series", "Counted from 1, as the screens show it."},
    {"pilotLost",
     "One word per roster row 0 to 7: 0 shows the pilot as Active, any other value as KIA. "
     "Roster row 8 has no word and is always Active."},
    {"datelineWhole",
     "The whole part of the dateline, shown with the fraction as one number, %4d.%03d."},
    {"datelineFraction", "The fraction of the dateline, shown in three digits after the point."},
    {"ribbons", "One byte per ribbon; the ribbon's name is shown for each byte that is not 0."},
};

void describe(Json& schema, const char* name) {
    for (const FieldNote& note : kFieldNotes)
        if (std::string(name) == note.name) schema["description"] = note.description;
}

// The properties of one record's fields, in the export's order, with the
// names of all of them in `required`.
void recordProperties(Record record, Json& properties, Json& required) {
    for (const CatalogueField* field : fieldsOf(record)) {
        if (field->type == FieldType::Text) {
            // A name without its NUL is shown cut at the field's end: one
            // character per byte, at most the field's size.
            properties[field->name] = exportTextSchema(field->size);
            properties[bytesKey(*field)] = hexSchema(field->size);
            required.push_back(field->name);
            required.push_back(bytesKey(*field));
            continue;
        }
        Json value = repeated(numberSchema(field->type), field->count);
        describe(value, field->name);
        properties[field->name] = value;
        required.push_back(field->name);
        if (field->table != FieldTable::None) {
            properties[labelKey(*field)] = repeated(labelSchema(), field->count);
            required.push_back(labelKey(*field));
        }
    }
}

// The export's record of its file: its length (an export has no record of
// a file longer than a save file is read), its digest and its base name.
Json sourceProperties(bool exported) {
    Json length = {{"type", "integer"}, {"minimum", 0}};
    if (exported) length["maximum"] = kLongestSaveFile;
    return {{"length", length},
            {"sha256", {{"type", "string"}, {"pattern", "^[0-9a-f]{64}$"}}},
            {"name", {{"type", "string"}}}};
}

// An object of the given properties, all of them required. Other keys
// pass: a later program may add keys within the version, and a reader
// passes over those it does not know.
Json exportObject(const Json& properties, const Json& required) {
    return {{"type", "object"}, {"properties", properties}, {"required", required}};
}

Json indexSchema(int count) {
    return {{"type", "integer"}, {"minimum", 0}, {"maximum", count - 1}};
}

Json recordSchema(Record record, const char* indexKey, int count) {
    Json properties = Json::object(), required = Json::array();
    properties[indexKey] = indexSchema(count);
    required.push_back(indexKey);
    recordProperties(record, properties, required);
    return exportObject(properties, required);
}

Json gameSchema() {
    Json properties = Json::object(), required = Json::array();
    properties[kSlotKey] = indexSchema(kSlotCount);
    properties[kEmptyKey] = {{"type", "boolean"}};
    required.push_back(kSlotKey);
    required.push_back(kEmptyKey);
    recordProperties(Record::Slot, properties, required);
    properties[kPilotsKey] = {{"type", "array"},
                              {"items", {{"$ref", "#/$defs/pilot"}}},
                              {"minItems", kRosterRows},
                              {"maxItems", kRosterRows}};
    // Up to and including the entry that ends the table.
    properties[kNavPointsKey] = {{"type", "array"},
                                 {"items", {{"$ref", "#/$defs/navPoint"}}},
                                 {"minItems", 1},
                                 {"maxItems", kNavPoints}};
    properties[kSlotBytesKey] = hexSchema(kSlotSize);
    for (const char* key : {kPilotsKey, kNavPointsKey, kSlotBytesKey}) required.push_back(key);
    return exportObject(properties, required);
}

// The import document: every key but the indexes optional, none other
// taken, each value as --import takes a value of its own.

// An object of the given properties and no others: --import refuses a key
// it does not know.
Json closedObject(const Json& properties, const Json& required) {
    return {{"type", "object"},
            {"properties", properties},
            {"required", required},
            {"additionalProperties", false}};
}

// A whole number within `range` (any number that denotes one: 30.0 is 30),
// or null where an array's element is left as it is.
Json importNumber(std::pair<int, int> range, bool nullable) {
    return {{"type", nullable ? Json::array({"integer", "null"}) : Json("integer")},
            {"minimum", range.first},
            {"maximum", range.second}};
}

// A name --import writes: characters code page 437 shows for bytes from
// 0x20 up but DEL (no control), with room left for the NUL; a game name
// that does not begin with 'g', the mark of an empty slot.
Json importTextSchema(const CatalogueField& field) {
    const std::string shown = characterClass(0x20, {0x7F});
    const bool gameName = field.record == Record::Slot && field.offset == Slot::gameName.offset;
    std::string pattern = gameName ? "^(" : "^";
    if (gameName) pattern.append(characterClass(0x20, {0x7F, kEmptyMark}));
    pattern.append(shown).append(gameName ? "*)?$" : "*$");
    return {{"type", "string"}, {"maxLength", field.size - 1}, {"pattern", pattern}};
}

// Every label a value of `field` can have, over its whole width and every
// context a label depends on (the campaign, the entry's number and type).
std::set<std::string> labelsOf(const CatalogueField& field) {
    std::set<std::string> labels;
    const SlotField& first = slotField(field, 0, 0);
    auto add = [&](const SaveImage& image, const SlotField& f) {
        if (std::optional<std::string> label = labelTextOf(image.slot(0), f)) labels.insert(*label);
    };
    for (int value = first.min(); value <= first.max(); ++value) {
        SaveImage image;
        switch (field.table) {
            case FieldTable::AceStatus:
                for (int campaign = -1; campaign <= kCampaigns; ++campaign) {
                    image.slot(0).set(Slot::campaign, campaign);
                    image.slot(0).set(first.number(), value);
                    add(image, first);
                }
                break;
            case FieldTable::NavType:
                // Entry n after n entries of type 0: "NAV n+1" for a 0.
                for (int entry = 0; entry < kNavPoints; ++entry) {
                    const SlotField& f = slotField(field, entry, 0);
                    image.slot(0).set(f.number(), value);
                    add(image, f);
                }
                break;
            case FieldTable::NavStatus:
                for (int type = 0; type <= kLastLabelledNavType; ++type) {
                    image.slot(0).set(Nav::of(0, Nav::type), type);
                    image.slot(0).set(first.number(), value);
                    add(image, first);
                }
                break;
            default:
                image.slot(0).set(first.number(), value);
                add(image, first);
        }
    }
    return labels;
}

// A label as --import takes it: one the value can have (those numbered,
// "Code 42" and "NAV 3", by their form), or null for whatever follows.
Json importLabelSchema(const CatalogueField& field) {
    Json words = Json::array({nullptr});
    Json choices = Json::array();
    bool coded = false, numbered = false;
    for (const std::string& label : labelsOf(field)) {
        if (label.starts_with("Code "))
            coded = true;
        else if (label.starts_with("NAV "))
            numbered = true;
        else
            words.push_back(label);
    }
    choices.push_back({{"enum", words}});
    if (coded) choices.push_back({{"type", "string"}, {"pattern", "^Code -?[0-9]+$"}});
    if (numbered) choices.push_back({{"type", "string"}, {"pattern", "^NAV [0-9]+$"}});
    return {{"anyOf", choices}};
}

// Each value of `key` at most once among the objects of an array: a game,
// roster row or navigation entry named twice is refused.
Json eachAtMostOnce(const char* key, int count) {
    Json all = Json::array();
    for (int index = 0; index < count; ++index)
        all.push_back({{"contains", {{"type", "object"},
                                     {"properties", {{key, {{"const", index}}}}},
                                     {"required", Json::array({key})}}},
                       {"minContains", 0},
                       {"maxContains", 1}});
    return all;
}

void importRecordProperties(Record record, Json& properties) {
    for (const CatalogueField* field : fieldsOf(record)) {
        if (field->type == FieldType::Text) {
            properties[field->name] = importTextSchema(*field);
            properties[bytesKey(*field)] = hexSchema(field->size);
            continue;
        }
        const std::pair<int, int> range = acceptedRange(*field);
        properties[field->name] =
            field->count == 1 ? importNumber(range, false)
                              : Json{{"type", "array"},
                                     {"items", importNumber(range, true)},
                                     {"minItems", field->count},
                                     {"maxItems", field->count}};
        if (field->table == FieldTable::None) continue;
        const Json label = importLabelSchema(*field);
        if (field->count == 1) {
            properties[labelKey(*field)] = label;
            continue;
        }
        // The whole array null too: whatever follows, every element.
        const Json labels = {{"type", "array"},
                             {"items", label},
                             {"minItems", field->count},
                             {"maxItems", field->count}};
        properties[labelKey(*field)] = {{"anyOf", Json::array({Json{{"type", "null"}}, labels})}};
    }
}

Json importRecordSchema(Record record, const char* indexKey, int count) {
    Json properties = Json::object();
    properties[indexKey] = indexSchema(count);
    importRecordProperties(record, properties);
    return closedObject(properties, Json::array({indexKey}));
}

Json importRecords(const char* definition, const char* indexKey, int count) {
    return {{"type", "array"},
            {"items", {{"$ref", std::string("#/$defs/") + definition}}},
            {"allOf", eachAtMostOnce(indexKey, count)}};
}

Json importGameSchema() {
    Json properties = Json::object();
    properties[kSlotKey] = indexSchema(kSlotCount);
    properties[kEmptyKey] = {{"type", Json::array({"boolean", "null"})}};
    importRecordProperties(Record::Slot, properties);
    properties[kPilotsKey] = importRecords("pilot", kRowKey, kRosterRows);
    properties[kNavPointsKey] = importRecords("navPoint", kEntryKey, kNavPoints);
    properties[kSlotBytesKey] = hexSchema(kSlotSize);
    return closedObject(properties, Json::array({kSlotKey}));
}

}  // namespace

std::string importSchema() {
    Json schema;
    schema["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    schema["title"] = std::string("QUELM import document (a patch), ") + kFormat + " version " +
                      std::to_string(kVersion);
    schema["description"] =
        "What quelm --import takes: a document in the export's form that names only what it "
        "changes. Every width, table, bound and text that --import enforces on a value of its "
        "own is here; a key it does not know is refused, as --import refuses it. The rules "
        "that tie values together (a value equal to the stored one is no change whatever it "
        "is; a series and a mission must be in the game's plan; a label must be what the "
        "patched save gives; an empty slot takes no change but its name; raw bytes must leave "
        "nothing --check would report; the source must be the file as read) are not stated: "
        "the manual lists them.";
    schema["type"] = "object";
    Json properties = Json::object();
    properties[kFormatKey] = {{"const", kFormat}};
    properties[kVersionKey] = {{"const", kVersion}};
    properties[kSourceKey] =
        closedObject(sourceProperties(false), Json::array({"length", "sha256"}));
    properties[kGamesKey] = importRecords("game", kSlotKey, kSlotCount);
    schema["properties"] = properties;
    schema["additionalProperties"] = false;
    schema["$defs"] = {{"game", importGameSchema()},
                       {"pilot", importRecordSchema(Record::Pilot, kRowKey, kRosterRows)},
                       {"navPoint", importRecordSchema(Record::Nav, kEntryKey, kNavPoints)}};
    return schema.dump(2) + "\n";
}

std::string exportSchema() {
    Json schema;
    schema["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    schema["title"] =
        std::string("QUELM save document, ") + kFormat + " version " + std::to_string(kVersion);
    schema["description"] =
        "What quelm --export prints: every field of the eight games as stored, the labels the "
        "screens give them, and the bytes; a damaged file's export too. Within a version fields "
        "are only added; none is renamed, removed or given another meaning, so a reader passes "
        "over keys it does not know, and so does this schema.";
    schema["type"] = "object";
    Json properties = Json::object();
    properties[kFormatKey] = {{"const", kFormat}};
    properties[kVersionKey] = {{"const", kVersion}};
    // The file the document was made from: its length and SHA-256.
    properties[kSourceKey] =
        exportObject(sourceProperties(true), Json::array({"length", "sha256"}));
    properties[kGamesKey] = {{"type", "array"},
                             {"items", {{"$ref", "#/$defs/game"}}},
                             {"minItems", kSlotCount},
                             {"maxItems", kSlotCount}};
    schema["properties"] = properties;
    schema["required"] = Json::array({kFormatKey, kVersionKey, kGamesKey});
    schema["$defs"] = {{"game", gameSchema()},
                       {"pilot", recordSchema(Record::Pilot, kRowKey, kRosterRows)},
                       {"navPoint", recordSchema(Record::Nav, kEntryKey, kNavPoints)}};
    return schema.dump(2) + "\n";
}
