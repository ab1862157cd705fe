#include "savedata/field_catalogue.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "savedata/game_tables.h"
#include "savedata/value_labels.h"

namespace {

std::size_t sizeOf(Record record) {
    switch (record) {
        case Record::Slot:
            return kSlotSize;
        case Record::Pilot:
            return Pilot::kSize;
        case Record::Nav:
            return Nav::kSize;
    }
    return 0;
}

// Whether the table a field names gives `value` a label (outside the Crusade
// campaign, whose ace statuses carry none).
bool labelled(FieldTable table, int value) {
    switch (table) {
        case FieldTable::None:
            return true;
        case FieldTable::Campaign:
            return campaignName(value) != nullptr;
        case FieldTable::Rank:
            return rankName(value) != nullptr;
        case FieldTable::Ship:
            return shipName(value) != nullptr;
        case FieldTable::AceStatus:
            return aceStatusLabel(0, value) != nullptr;
        case FieldTable::NavType:
            return value >= 0 && value <= kLastLabelledNavType;
        case FieldTable::NavStatus:
            return value >= 0 && value <= kLastLabelledNavStatus;
    }
    return false;
}

// The values the editor's edits can store in a field (the plan bounds the
// campaign's series and missions, which have no table).
std::vector<int> valuesEditsMake(const CatalogueField& field) {
    switch (field.edit) {
        case EditRule::Step:
        case EditRule::Campaign: {
            std::vector<int> values;
            for (int v = field.lower; v <= field.upper; ++v) values.push_back(v);
            return values;
        }
        case EditRule::AceToggle:
            return {1, 10};
        case EditRule::LostToggle:
            return {0, 10};
        case EditRule::None:
        case EditRule::Series:
        case EditRule::Mission:
            break;
    }
    return {};
}

// A row added to the catalogue must lie inside its record and the slot,
// claim no byte of another row, keep its bounds within what its type holds,
// and give a label to every value the edits can store; the text modes name
// each field by its row, so no two rows of a record share a name.
TEST(FieldCatalogue, EveryRowInsideItsRecordOnItsOwnBytesWithBoundsAndLabelsInRange) {
    std::set<std::pair<Record, std::string>> names;
    for (const CatalogueField& field : FieldCatalogue) {
        const std::string name = field.name;
        EXPECT_TRUE(names.insert({field.record, name}).second) << name << ": named twice";
        EXPECT_GE(field.count, 1) << name;
        EXPECT_LE(field.offset + std::size_t{field.size} * field.count, sizeOf(field.record))
            << name << ": past the end of its record";
        if (field.type == FieldType::Text) {
            EXPECT_EQ(field.edit, EditRule::None) << name << ": a text has no step";
            continue;
        }
        EXPECT_EQ(field.size, widthOf(field.type)) << name;
        const SlotField element{&field, 0, 0, field.offset};
        if (field.edit == EditRule::Step || field.edit == EditRule::Campaign) {
            EXPECT_LE(field.lower, field.upper) << name;
            EXPECT_GE(field.lower, element.min()) << name << ": below what its type holds";
            EXPECT_LE(field.upper, element.max()) << name << ": above what its type holds";
        }
        for (int value : valuesEditsMake(field))
            EXPECT_TRUE(labelled(field.table, value)) << name << " " << value << ": no label";
    }

    // Every roster row and navigation entry in place: inside the slot, and
    // each byte of it claimed by one field at most.
    std::array<int, kSlotSize> claims{};
    for (const SlotField& f : slotFields()) {
        ASSERT_LE(f.offset + std::size_t{f.field->size}, kSlotSize) << f.name();
        for (std::size_t i = 0; i < f.field->size; ++i) ++claims[f.offset + i];
    }
    for (std::size_t offset = 0; offset < kSlotSize; ++offset)
        EXPECT_LE(claims[offset], 1) << "slot byte " << offset << " claimed twice";
}

}  // namespace
