// Every field of a game slot by name: where it lies, how it is read, which
// game table gives its value a meaning, and how the editor's edits may change
// it. The editor keeps a field within the bounds of its row here and --check
// reports a value outside them; the whole-file text modes (export, import,
// check, diff) all walk this one table, so a field has the same name
// wherever it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "savedata/save_image.h"

// The record a field belongs to: the slot itself, each of its nine roster
// rows, or each of its sixteen navigation entries.
enum class Record : std::uint8_t { Slot, Pilot, Nav };

// The table that names a field's value.
enum class FieldTable : std::uint8_t {
    None,
    Campaign,   // CampaignNames, indexed
    Rank,       // RankNames, indexed
    Ship,       // ShipNames, indexed
    AceStatus,  // the ace status texts, by value and campaign
    NavType,    // the navigation entry labels, by value
    NavStatus,  // the navigation outcome labels, by value and type
};

// How the editor's +, -, * and / change a field's stored value.
enum class EditRule : std::uint8_t {
    None,        // the editor does not change it
    Step,        // stored + delta, kept when within [lower, upper]
    Campaign,    // a step within [lower, upper], then the campaign steps
    Series,      // a step within the campaign's series, then the series steps
    Mission,     // a step within the series' missions
    AceToggle,   // 1 becomes 10, anything else 1
    LostToggle,  // above 0 becomes 0, anything else 10
};

// victory and promotion are bounded only by their 16 bits.
inline constexpr int kWordMax = 32767;

struct CatalogueField {
    const char* name;
    Record record;
    std::uint16_t offset;  // of element 0, within its record
    FieldType type;
    std::uint16_t size;  // bytes of one element
    std::uint8_t count;  // elements of an array field, 1 for a single value
    FieldTable table;
    EditRule edit;
    int lower, upper;  // of Step and Campaign; Series and Mission take theirs from the plan

    // A text field.
    constexpr CatalogueField(const char* name, Record record, TextField text)
        : name(name),
          record(record),
          offset(text.offset),
          type(FieldType::Text),
          size(text.size),
          count(1),
          table(FieldTable::None),
          edit(EditRule::None),
          lower(0),
          upper(0) {}
    // A number, or an array of `count` numbers from `first` on.
    constexpr CatalogueField(const char* name, Record record, NumberField first, int count,
                             FieldTable table, EditRule edit = EditRule::None, int lower = 0,
                             int upper = 0)
        : name(name),
          record(record),
          offset(first.offset),
          type(first.type),
          size(static_cast<std::uint16_t>(widthOf(first.type))),
          count(static_cast<std::uint8_t>(count)),
          table(table),
          edit(edit),
          lower(lower),
          upper(upper) {}
};

// In offset order within each record.
// name, record, place (of element 0), elements, table, edit rule, lower and upper bound
inline constexpr CatalogueField FieldCatalogue[] = {
    {"gameName", Record::Slot, Slot::gameName},
    {"lastShip", Record::Slot, Slot::lastShip, 1, FieldTable::Ship},
    {"bronzeStars", Record::Slot, Slot::bronzeStars, 1, FieldTable::None, EditRule::Step, 0, 20},
    {"silverStars", Record::Slot, Slot::silverStars, 1, FieldTable::None, EditRule::Step, 0, 20},
    {"goldStars", Record::Slot, Slot::goldStars, 1, FieldTable::None, EditRule::Step, 0, 20},
    {"goldenSuns", Record::Slot, Slot::goldenSuns, 1, FieldTable::None, EditRule::Step, 0, 1},
    {"pewterPlanets", Record::Slot, Slot::pewterPlanets, 1, FieldTable::None, EditRule::Step, 0, 5},
    {"ribbons", Record::Slot, Slot::ribbon(0), kRibbons, FieldTable::None},
    {"mission", Record::Slot, Slot::mission, 1, FieldTable::None, EditRule::Mission},
    {"series", Record::Slot, Slot::series, 1, FieldTable::None, EditRule::Series},
    {"seriesCount", Record::Slot, Slot::seriesCount, 1, FieldTable::None},
    {"seriesList", Record::Slot, Slot::seriesEntry(0), kSeriesListSize, FieldTable::None},
    // Roster row 8 has no word: the word after row 7's is the first ace status.
    {"pilotLost", Record::Slot, Slot::lost(0), kLostWords, FieldTable::None, EditRule::LostToggle},
    {"aceStatus", Record::Slot, Slot::ace(0), kAces, FieldTable::AceStatus, EditRule::AceToggle},
    {"datelineFraction", Record::Slot, Slot::datelineFraction, 1, FieldTable::None},
    {"datelineWhole", Record::Slot, Slot::datelineWhole, 1, FieldTable::None},
    {"ejections", Record::Slot, Slot::ejections, 1, FieldTable::None},
    {"promotion", Record::Slot, Slot::promotion, 1, FieldTable::None, EditRule::Step, 0, kWordMax},
    {"killPoints", Record::Slot, Slot::killPoints, 1, FieldTable::None},
    {"victory", Record::Slot, Slot::victory, 1, FieldTable::None, EditRule::Step, 0, kWordMax},
    // Only campaigns 0 and 1 are switched between.
    {"campaign", Record::Slot, Slot::campaign, 1, FieldTable::Campaign, EditRule::Campaign, 0, 1},

    {"namePart1", Record::Pilot, Pilot::namePart1},
    {"namePart2", Record::Pilot, Pilot::namePart2},
    {"code1", Record::Pilot, Pilot::code1, 1, FieldTable::None, EditRule::Step, 0, 99},
    // Rank 5 is in the table, but no edit makes it.
    {"rank", Record::Pilot, Pilot::rank, 1, FieldTable::Rank, EditRule::Step, 0, 4},
    {"sorties", Record::Pilot, Pilot::sorties, 1, FieldTable::None, EditRule::Step, 0, 99},
    {"kills", Record::Pilot, Pilot::kills, 1, FieldTable::None, EditRule::Step, 0, 999},
    {"code2", Record::Pilot, Pilot::code2, 1, FieldTable::None, EditRule::Step, 0, 99},

    {"type", Record::Nav, Nav::type, 1, FieldTable::NavType},
    {"status", Record::Nav, Nav::status, 1, FieldTable::NavStatus},
    {"x", Record::Nav, Nav::x, 1, FieldTable::None},
    {"y", Record::Nav, Nav::y, 1, FieldTable::None},
    {"z", Record::Nav, Nav::z, 1, FieldTable::None},
};

// The catalogue entry of field `name` of `record`; naming a field the
// catalogue lacks does not compile where the entry is a constant.
constexpr const CatalogueField* catalogueEntry(Record record, std::string_view name) {
    for (const CatalogueField& field : FieldCatalogue)
        if (field.record == record && name == field.name) return &field;
    throw "no such field in the catalogue";
}

// Where element `element` of a number field lies in its slot: in roster
// row or navigation entry `index` for the fields of those records.
constexpr NumberField numberIn(const CatalogueField& field, int index, int element) {
    std::uint16_t offset = static_cast<std::uint16_t>(field.offset + field.size * element);
    switch (field.record) {
        case Record::Slot:
            break;
        case Record::Pilot:
            return Pilot::of(index, NumberField{offset, field.type});
        case Record::Nav:
            return Nav::of(index, NumberField{offset, field.type});
    }
    return {offset, field.type};
}

// One value of one slot: a catalogue field with its roster row or
// navigation entry and its array element.
struct SlotField {
    const CatalogueField* field;
    int record;            // roster row or navigation entry; 0 for a slot field
    int element;           // array element; 0 for a single value
    std::uint16_t offset;  // within the slot

    // "campaign", "ribbons[3]", "pilots[6].kills", "navPoints[2].x".
    std::string name() const;
    bool isText() const { return field->type == FieldType::Text; }
    NumberField number() const;  // a number's place; not for a text
    TextField text() const;      // a text's place
    int min() const;             // the range a number's width and signedness hold
    int max() const;
};

// Every value of a slot (roster rows 0-8 and navigation entries 0-15 each
// with their fields) in offset order. Built once.
const std::vector<SlotField>& slotFields();
// The value that starts at slot offset `offset`; nullptr where none does.
const SlotField* fieldAt(std::size_t offset);
// Whether slot byte `offset` belongs to no named field (a reserved byte).
bool reservedByte(std::size_t offset);
