#include "textmodes/export_schema.h"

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
            properties[field->name] = {{"type", "string"}, {"maxLength", field->size}};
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

// An object of the given properties, all of them required and no others.
Json closedObject(const Json& properties, const Json& required) {
    return {{"type", "object"},
            {"properties", properties},
            {"required", required},
            {"additionalProperties", false}};
}

Json indexSchema(int count) {
    return {{"type", "integer"}, {"minimum", 0}, {"maximum", count - 1}};
}

Json recordSchema(Record record, const char* indexKey, int count) {
    Json properties = Json::object(), required = Json::array();
    properties[indexKey] = indexSchema(count);
    required.push_back(indexKey);
    recordProperties(record, properties, required);
    return closedObject(properties, required);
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
    return closedObject(properties, required);
}

}  // namespace

std::string exportSchema() {
    Json schema;
    schema["$schema"] = "https://json-schema.org/draft/2020-12/schema";
    schema["title"] =
        std::string("QUELM save document, ") + kFormat + " version " + std::to_string(kVersion);
    schema["description"] =
        "What quelm --export prints: every field of the eight games as stored, the labels the "
        "screens give them, and the bytes. Within a version fields are only added; none is "
        "renamed, removed or given another meaning.";
    schema["type"] = "object";
    Json properties = Json::object();
    properties[kFormatKey] = {{"const", kFormat}};
    properties[kVersionKey] = {{"const", kVersion}};
    // The file the document was made from: its length and SHA-256.
    properties[kSourceKey] =
        closedObject({{"length", {{"type", "integer"}, {"minimum", 0}}},
                      {"sha256", {{"type", "string"}, {"pattern", "^[0-9a-f]{64}$"}}}},
                     Json::array({"length", "sha256"}));
    properties[kGamesKey] = {{"type", "array"},
                             {"items", {{"$ref", "#/$defs/game"}}},
                             {"minItems", kSlotCount},
                             {"maxItems", kSlotCount}};
    schema["properties"] = properties;
    schema["required"] = Json::array({kFormatKey, kVersionKey, kGamesKey});
    schema["additionalProperties"] = false;
    schema["$defs"] = {{"game", gameSchema()},
                       {"pilot", recordSchema(Record::Pilot, kRowKey, kRosterRows)},
                       {"navPoint", recordSchema(Record::Nav, kEntryKey, kNavPoints)}};
    return schema.dump(2) + "\n";
}
