// The fields of the pilot display, one row of kFieldMap each: where a field
// stands, how its value is written, and the catalogue entry that says where
// it is stored and how an edit may change it. The drawing, the editing and
// the cursor's moves all read this table, and the rows of each field group
// (SectionRowCounts) are counted from it, so a new field on the display is
// one more row here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/pc_colours.h"
#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"

// Every field is drawn in the same two colours, on blue.
inline constexpr int kNormalFieldColour = Colour::kYellow;
inline constexpr int kCursorFieldColour = Colour::kLightGreen;  // the field under the cursor
inline constexpr int kSections = 9;

// The field group of a section: sections 0-2 are their own groups, the six
// roster columns 3-8 share group 3 (their rows are the pilots).
inline constexpr int groupOf(int section) {
    return section < 3 ? section : 3;
}

// How a field's value is written. Each way has a fixed width for the values
// an edit can produce, so drawing a field again covers its old text.
enum class Format {
    CampaignName,   // CampaignNames entry, "%-18s"
    Number5,        // "%5d"
    MissionNumber,  // "%5d" of the stored mission + 1 (missions count from 0)
    AceStatus,      // 8 characters, labels depend on the campaign
    RankName,       // RankNames entry, "%4s"
    Number3,        // "%3d"
    LostStatus,     // "KIA   " or "Active"
};

// One field, or a column of rows firstRow to lastRow, and the catalogue
// entry it shows: row r is drawn r - firstRow lines below `line` and shows
// roster row r of a pilot field, or element r - firstRow of an array.
struct PilotField {
    int section;
    int firstRow, lastRow;
    int column, line;  // window position of firstRow
    Format format;
    const CatalogueField* field;  // its place, its edit rule and bounds
};

inline constexpr const CatalogueField* slotEntry(std::string_view name) {
    return catalogueEntry(Record::Slot, name);
}
inline constexpr const CatalogueField* pilotEntry(std::string_view name) {
    return catalogueEntry(Record::Pilot, name);
}

// section, first and last row, column, line, format, catalogue entry
inline constexpr PilotField kFieldMap[] = {
    {0, 0, 0, 1, 3, Format::CampaignName, slotEntry("campaign")},
    {0, 1, 1, 15, 4, Format::Number5, slotEntry("series")},
    {0, 2, 2, 15, 5, Format::MissionNumber, slotEntry("mission")},
    {0, 3, 3, 15, 8, Format::Number5, slotEntry("victory")},
    {1, 0, 0, 40, 3, Format::Number5, slotEntry("bronzeStars")},
    {1, 1, 1, 40, 4, Format::Number5, slotEntry("silverStars")},
    {1, 2, 2, 40, 5, Format::Number5, slotEntry("goldStars")},
    // The screen shows pewter planets above golden suns, the slot stores
    // them the other way round.
    {1, 3, 3, 40, 6, Format::Number5, slotEntry("pewterPlanets")},
    {1, 4, 4, 40, 7, Format::Number5, slotEntry("goldenSuns")},
    {1, 5, 5, 40, 8, Format::Number5, slotEntry("promotion")},
    {2, 0, 3, 62, 3, Format::AceStatus, slotEntry("aceStatus")},
    {3, 0, 8, 1, 13, Format::RankName, pilotEntry("rank")},
    {4, 0, 8, 37, 13, Format::Number3, pilotEntry("sorties")},
    {5, 0, 8, 45, 13, Format::Number3, pilotEntry("kills")},
    {6, 0, 8, 51, 13, Format::Number3, pilotEntry("code1")},
    {7, 0, 8, 58, 13, Format::Number3, pilotEntry("code2")},
    // Roster row 8 has no status word: it shows "Active" and cannot be edited.
    {8, 0, 8, 65, 13, Format::LostStatus, slotEntry("pilotLost")},
};

// The catalogue entries of kFieldMap in its order: the order in which the
// editor shows its fields.
inline constexpr std::array<const CatalogueField*, std::size(kFieldMap)> kShownFields = [] {
    std::array<const CatalogueField*, std::size(kFieldMap)> fields{};
    for (std::size_t i = 0; i < fields.size(); ++i) fields[i] = kFieldMap[i].field;
    return fields;
}();

// The rows of each field group, counted from the table: 4, 6, 4 and 9.
inline constexpr std::array<std::int16_t, 4> SectionRowCounts = [] {
    std::array<std::int16_t, 4> counts{};
    for (const PilotField& f : kFieldMap) {
        std::int16_t& count = counts[static_cast<std::size_t>(groupOf(f.section))];
        if (f.lastRow + 1 > count) count = static_cast<std::int16_t>(f.lastRow + 1);
    }
    return counts;
}();

// The row of kFieldMap that holds field (section, row), or nullptr.
inline constexpr const PilotField* findField(int section, int row) {
    for (const PilotField& f : kFieldMap)
        if (f.section == section && row >= f.firstRow && row <= f.lastRow) return &f;
    return nullptr;
}

// Where row `row` of a field is stored in its slot.
inline constexpr NumberField storedAt(const PilotField& f, int row) {
    if (f.field->record == Record::Pilot) return numberIn(*f.field, row, 0);
    return numberIn(*f.field, 0, row - f.firstRow);
}

// Where the value of field (section, row) is stored in its slot; nothing for
// a pair outside the field map and for roster row 8's status, which has no word.
inline constexpr std::optional<NumberField> fieldStorage(int section, int row) {
    const PilotField* f = findField(section, row);
    if (f == nullptr) return std::nullopt;
    if (f->format == Format::LostStatus && row >= kLostWords) return std::nullopt;
    return storedAt(*f, row);
}
