// The fields of the pilot display, one row of kFieldMap each: where a field
// stands, how its value is written, where it is stored and how an edit may
// change it. The drawing, the editing and the cursor's moves all read this
// table, and the rows of each field group (SectionRowCounts) are counted
// from it, so a new field is one more row here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/pc_colours.h"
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

// How +, -, * and / change a field's stored value.
enum class Edit {
    Step,        // stored + delta, kept when within [lower, upper]
    Campaign,    // a step between campaigns 0 and 1, then the campaign steps
    Series,      // a step within the campaign's series, then the series steps
    Mission,     // a step within the series' missions
    AceToggle,   // 1 becomes 10, anything else 1
    LostToggle,  // above 0 becomes 0, anything else 10
};

// One field, or a column of rows firstRow to lastRow: row r is drawn
// r - firstRow lines below `line` and stored `rowStride` bytes after the
// field of firstRow.
struct PilotField {
    int section;
    int firstRow, lastRow;
    int column, line;  // window position of firstRow
    Format format;
    NumberField field;  // the stored value of firstRow
    int rowStride;
    Edit rule;
    int lower, upper;  // for Campaign and Step; Series and Mission take theirs from the plan
};

// A roster column by its field in the first pilot's row; each further row
// is Pilot::kSize bytes on.
inline constexpr NumberField roster(NumberField pilotField) {
    return Pilot::of(0, pilotField);
}

// victory and promotion are bounded only by their 16 bits.
inline constexpr int kWordMax = 32767;

// section, first and last row, column, line, format, stored at, row stride, edit, lower, upper
inline constexpr PilotField kFieldMap[] = {
    {0, 0, 0, 1, 3, Format::CampaignName, Slot::campaign, 0, Edit::Campaign, 0, 1},
    {0, 1, 1, 15, 4, Format::Number5, Slot::series, 0, Edit::Series, 1, 0},
    {0, 2, 2, 15, 5, Format::MissionNumber, Slot::mission, 0, Edit::Mission, 0, 0},
    {0, 3, 3, 15, 8, Format::Number5, Slot::victory, 0, Edit::Step, 0, kWordMax},
    {1, 0, 0, 40, 3, Format::Number5, Slot::bronzeStars, 0, Edit::Step, 0, 20},
    {1, 1, 1, 40, 4, Format::Number5, Slot::silverStars, 0, Edit::Step, 0, 20},
    {1, 2, 2, 40, 5, Format::Number5, Slot::goldStars, 0, Edit::Step, 0, 20},
    // The screen shows pewter planets above golden suns, the slot stores
    // them the other way round.
    {1, 3, 3, 40, 6, Format::Number5, Slot::pewterPlanets, 0, Edit::Step, 0, 5},
    {1, 4, 4, 40, 7, Format::Number5, Slot::goldenSuns, 0, Edit::Step, 0, 1},
    {1, 5, 5, 40, 8, Format::Number5, Slot::promotion, 0, Edit::Step, 0, kWordMax},
    {2, 0, 3, 62, 3, Format::AceStatus, Slot::ace(0), 1, Edit::AceToggle, 0, 0},
    {3, 0, 8, 1, 13, Format::RankName, roster(Pilot::rank), Pilot::kSize, Edit::Step, 0, 4},
    {4, 0, 8, 37, 13, Format::Number3, roster(Pilot::sorties), Pilot::kSize, Edit::Step, 0, 99},
    {5, 0, 8, 45, 13, Format::Number3, roster(Pilot::kills), Pilot::kSize, Edit::Step, 0, 999},
    {6, 0, 8, 51, 13, Format::Number3, roster(Pilot::code1), Pilot::kSize, Edit::Step, 0, 99},
    {7, 0, 8, 58, 13, Format::Number3, roster(Pilot::code2), Pilot::kSize, Edit::Step, 0, 99},
    // Roster row 8 has no status word: it shows "Active" and cannot be edited.
    {8, 0, 8, 65, 13, Format::LostStatus, Slot::lost(0), 2, Edit::LostToggle, 0, 0},
};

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
    return {static_cast<std::uint16_t>(f.field.offset + f.rowStride * (row - f.firstRow)),
            f.field.type};
}

// Where the value of field (section, row) is stored in its slot; nothing for
// a pair outside the field map and for roster row 8's status, which has no word.
inline constexpr std::optional<NumberField> fieldStorage(int section, int row) {
    const PilotField* f = findField(section, row);
    if (f == nullptr) return std::nullopt;
    if (f->format == Format::LostStatus && row >= kLostWords) return std::nullopt;
    return storedAt(*f, row);
}
