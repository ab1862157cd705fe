/*
 * Expands the catalogue's rows into one entry for each value of a slot and answers lookups by byte
 * offset from that list. The list is built on first use and kept from then on; the reserved-byte
 * map and the table of starting offsets are each derived from it once. The latter keeps pointers
 * into the list, so its elements must stay where they are.
 */
#include "savedata/field_catalogue.h"

#include <algorithm>
#include <array>

namespace {

constexpr int recordsOf(Record record) {
    return record == Record::Slot ? 1 : record == Record::Pilot ? kRosterRows : kNavPoints;
}

constexpr std::uint16_t recordStart(Record record, int index) {
    switch (record) {
        case Record::Slot:
            return 0;
        case Record::Pilot:
            return static_cast<std::uint16_t>(Slot::pilots + Pilot::kSize * index);
        case Record::Nav:
            return static_cast<std::uint16_t>(Slot::navPoints + Nav::kSize * index);
    }
    return 0;
}

// Places each element at its record's start plus the field's offset plus the sizes of the elements
// before it: element 3 of a two-byte array lies 6 bytes past element 0.
std::vector<SlotField> buildSlotFields() {
    std::vector<SlotField> fields;
    for (Record record : {Record::Slot, Record::Pilot, Record::Nav})
        for (int index = 0; index < recordsOf(record); ++index)
            for (const CatalogueField& field : FieldCatalogue) {
                if (field.record != record) continue;
                for (int element = 0; element < field.count; ++element)
                    fields.push_back(
                        {&field, index, element,
                         static_cast<std::uint16_t>(recordStart(record, index) + field.offset +
                                                    field.size * element)});
            }
    // The loops run record by record, so the offset order promised to callers comes from this sort
    // alone.
    std::sort(fields.begin(), fields.end(),
              [](const SlotField& a, const SlotField& b) { return a.offset < b.offset; });
    return fields;
}

}  // namespace

std::string SlotField::name() const {
    // Appended piece by piece: one string grows in place, with no temporary
    // strings joined by operator+.
    std::string name;
    if (field->record != Record::Slot) {
        name.append(field->record == Record::Pilot ? "pilots[" : "navPoints[");
        name.append(std::to_string(record)).append("].");
    }
    name.append(field->name);
    if (field->count > 1) name.append("[").append(std::to_string(element)).append("]");
    return name;
}

NumberField SlotField::number() const {
    return {offset, field->type};
}

TextField SlotField::text() const {
    return {offset, field->size};
}

// Types other than the two signed ones fall through to 0 here and 255 in max(), text included, so
// a caller must rule text out first.
int SlotField::min() const {
    switch (field->type) {
        case FieldType::Int8:
            return -128;
        case FieldType::Int16:
            return -32768;
        default:
            return 0;
    }
}

int SlotField::max() const {
    switch (field->type) {
        case FieldType::Int8:
            return 127;
        case FieldType::Int16:
            return 32767;
        default:
            return 255;
    }
}

const std::vector<SlotField>& slotFields() {
    static const std::vector<SlotField> fields = buildSlotFields();
    return fields;
}

bool reservedByte(std::size_t offset) {
    static const std::array<bool, kSlotSize> reserved = [] {
        std::array<bool, kSlotSize> bytes;
        // Every byte counts as reserved until a field claims it; a catalogue field must end within
        // the slot, as the writes below are not bounds-checked.
        bytes.fill(true);
        for (const SlotField& f : slotFields())
            for (std::size_t i = 0; i < f.field->size; ++i) bytes[f.offset + i] = false;
        return bytes;
    }();
    return offset < kSlotSize && reserved[offset];
}

const SlotField* fieldAt(std::size_t offset) {
    // By offset at once: the text modes look a field up for every value
    // they write.
    static const std::array<const SlotField*, kSlotSize> starting = [] {
        std::array<const SlotField*, kSlotSize> at{};
        // Only a value's first byte gets an entry: a two-byte number at offset 10 is found at 10,
        // while 11 gives nullptr.
        for (const SlotField& f : slotFields()) at[f.offset] = &f;
        return at;
    }();
    return offset < kSlotSize ? starting[offset] : nullptr;
}
