#include "textmodes/export.h"

#include "textmodes/field_values.h"

namespace {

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
    out[kSlotKey] = game;
    out[kEmptyKey] = slot.isEmpty();
    exportRecord(slot, Record::Slot, 0, out);
    out[kPilotsKey] = exportRecords(slot, Record::Pilot, kRowKey, kRosterRows);
    out[kNavPointsKey] = exportRecords(slot, Record::Nav, kEntryKey, kNavPoints);
    out[kSlotBytesKey] = hex(slot.bytes(), kSlotSize);
    return out;
}

}  // namespace

std::string exportDocument(const SaveImage& image, const std::optional<SourceRecord>& source) {
    Json doc;
    doc[kFormatKey] = kFormat;
    doc[kVersionKey] = kVersion;
    if (source) doc[kSourceKey] = {{"length", source->length}, {"sha256", source->sha256}};
    Json games = Json::array();
    for (int game = 0; game < kSlotCount; ++game)
        games.push_back(exportGame(image.slot(game), game));
    doc[kGamesKey] = games;
    return jsonText(doc, 2) + "\n";
}
