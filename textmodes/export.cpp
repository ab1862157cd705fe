#include "textmodes/export.h"

#include <string>
#include <vector>

#include "textmodes/field_values.h"
#include "textmodes/json_writer.h"

namespace {

// The keys of each catalogue field, made once: the export writes them for
// every record of every file.
struct FieldKeys {
    std::string name, bytes, label;
};

const FieldKeys& keysOf(const CatalogueField& field) {
    static const std::vector<FieldKeys> keys = [] {
        std::vector<FieldKeys> all;
        for (const CatalogueField& f : FieldCatalogue)
            all.push_back({f.name, bytesKey(f), f.table == FieldTable::None ? "" : labelKey(f)});
        return all;
    }();
    return keys[static_cast<std::size_t>(&field - FieldCatalogue)];
}

// A label: its text, or null where the screens show none.
void writeLabel(JsonWriter& json, const std::optional<std::string>& label) {
    if (label)
        json.text(*label);
    else
        json.null();
}

// The fields of one record: numbers with their labels, texts with their
// bytes.
void exportRecord(JsonWriter& json, SlotView slot, Record record, int index) {
    for (const CatalogueField* field : fieldsOf(record)) {
        const FieldKeys& keys = keysOf(*field);
        if (field->type == FieldType::Text) {
            const SlotField& f = slotField(*field, index, 0);
            json.key(keys.name);
            json.text(decodeText(slot, f.text()));
            json.key(keys.bytes);
            json.hexText(slot.bytes() + f.offset, field->size);
            continue;
        }
        const bool array = field->count > 1;
        json.key(keys.name);
        if (array) json.beginArray();
        for (int element = 0; element < field->count; ++element)
            json.number(slot.get(slotField(*field, index, element).number()));
        if (array) json.endArray();
        if (field->table == FieldTable::None) continue;
        json.key(keys.label);
        if (array) json.beginArray();
        for (int element = 0; element < field->count; ++element)
            writeLabel(json, labelTextOf(slot, slotField(*field, index, element)));
        if (array) json.endArray();
    }
}

// The roster rows or the navigation entries, each under its index key. The
// navigation table goes up to and including its end marker, as far as the
// game reads it.
void exportRecords(JsonWriter& json, SlotView slot, Record record, const char* indexKey,
                   int count) {
    json.beginArray();
    for (int index = 0; index < count; ++index) {
        json.beginObject();
        json.key(indexKey);
        json.number(index);
        exportRecord(json, slot, record, index);
        json.endObject();
        if (record == Record::Nav && slot.get(Nav::of(index, Nav::type)) == Nav::kEndMark) break;
    }
    json.endArray();
}

void exportGame(JsonWriter& json, SlotView slot, int game) {
    json.beginObject();
    json.key(kSlotKey);
    json.number(game);
    json.key(kEmptyKey);
    json.boolean(slot.isEmpty());
    exportRecord(json, slot, Record::Slot, 0);
    json.key(kPilotsKey);
    exportRecords(json, slot, Record::Pilot, kRowKey, kRosterRows);
    json.key(kNavPointsKey);
    exportRecords(json, slot, Record::Nav, kEntryKey, kNavPoints);
    json.key(kSlotBytesKey);
    json.hexText(slot.bytes(), kSlotSize);
    json.endObject();
}

}  // namespace

std::string exportDocument(const SaveImage& image, const std::optional<SourceRecord>& source,
                           bool compact) {
    std::string text;
    text.resize(compact ? 48 << 10 : 72 << 10);  // room for the usual document
    text.clear();
    {
        JsonWriter json(text, !compact);
        json.beginObject();
        json.key(kFormatKey);
        json.text(kFormat);
        json.key(kVersionKey);
        json.number(kVersion);
        if (source) {
            json.key(kSourceKey);
            json.beginObject();
            json.key("length");
            json.number(static_cast<long long>(source->length));
            json.key("sha256");
            json.text(source->sha256);
            if (!source->name.empty()) {
                json.key("name");
                json.text(source->name);
            }
            json.endObject();
        }
        json.key(kGamesKey);
        json.beginArray();
        for (int game = 0; game < kSlotCount; ++game) exportGame(json, image.slot(game), game);
        json.endArray();
        json.endObject();
    }
    if (!compact) text += '\n';
    return text;
}
