// Every field of a game slot by name: where it lies, how wide it is, how it
// is read and which game table gives its value a meaning. The whole-file
// text modes (export, import, check, diff) all walk this one table, so a
// field has the same name wherever it is shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "savedata/save_image.h"

// The record a field belongs to: the slot itself, each of its nine roster
// rows, or each of its sixteen navigation entries.
enum class Record : std::uint8_t { Slot, Pilot, Nav };

enum class FieldKind : std::uint8_t {
    Int8,
    Uint8,
    Int16,
    Text,  // a NUL-terminated string in a fixed number of bytes
};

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

struct CatalogueField {
    const char* name;
    Record record;
    std::uint16_t offset;  // of element 0, within its record
    FieldKind kind;
    std::uint16_t size;  // bytes of one element
    std::uint8_t count;  // elements of an array field, 1 for a single value
    FieldTable table;
};

// In offset order within each record.
inline constexpr CatalogueField FieldCatalogue[] = {
    {"gameName", Record::Slot, Slot::gameName.offset, FieldKind::Text, Slot::gameName.size, 1,
     FieldTable::None},
    {"lastShip", Record::Slot, Slot::lastShip.offset, FieldKind::Int16, 2, 1, FieldTable::Ship},
    {"bronzeStars", Record::Slot, Slot::bronzeStars.offset, FieldKind::Int8, 1, 1,
     FieldTable::None},
    {"silverStars", Record::Slot, Slot::silverStars.offset, FieldKind::Int8, 1, 1,
     FieldTable::None},
    {"goldStars", Record::Slot, Slot::goldStars.offset, FieldKind::Int8, 1, 1, FieldTable::None},
    {"goldenSuns", Record::Slot, Slot::goldenSuns.offset, FieldKind::Int8, 1, 1, FieldTable::None},
    {"pewterPlanets", Record::Slot, Slot::pewterPlanets.offset, FieldKind::Int8, 1, 1,
     FieldTable::None},
    {"ribbons", Record::Slot, Slot::ribbons, FieldKind::Uint8, 1, kRibbons, FieldTable::None},
    {"mission", Record::Slot, Slot::mission.offset, FieldKind::Int8, 1, 1, FieldTable::None},
    {"series", Record::Slot, Slot::series.offset, FieldKind::Int8, 1, 1, FieldTable::None},
    {"seriesCount", Record::Slot, Slot::seriesCount.offset, FieldKind::Int8, 1, 1,
     FieldTable::None},
    {"seriesList", Record::Slot, Slot::seriesList, FieldKind::Uint8, 1, kSeriesListSize,
     FieldTable::None},
    {"pilotLost", Record::Slot, Slot::pilotLost, FieldKind::Int16, 2, kLostWords, FieldTable::None},
    {"aceStatus", Record::Slot, Slot::aceStatus, FieldKind::Uint8, 1, kAces, FieldTable::AceStatus},
    {"datelineFraction", Record::Slot, Slot::datelineFraction.offset, FieldKind::Int16, 2, 1,
     FieldTable::None},
    {"datelineWhole", Record::Slot, Slot::datelineWhole.offset, FieldKind::Int16, 2, 1,
     FieldTable::None},
    {"ejections", Record::Slot, Slot::ejections.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"promotion", Record::Slot, Slot::promotion.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"killPoints", Record::Slot, Slot::killPoints.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"victory", Record::Slot, Slot::victory.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"campaign", Record::Slot, Slot::campaign.offset, FieldKind::Int16, 2, 1, FieldTable::Campaign},

    {"namePart1", Record::Pilot, Pilot::namePart1.offset, FieldKind::Text, Pilot::namePart1.size, 1,
     FieldTable::None},
    {"namePart2", Record::Pilot, Pilot::namePart2.offset, FieldKind::Text, Pilot::namePart2.size, 1,
     FieldTable::None},
    {"code1", Record::Pilot, Pilot::code1.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"rank", Record::Pilot, Pilot::rank.offset, FieldKind::Int16, 2, 1, FieldTable::Rank},
    {"sorties", Record::Pilot, Pilot::sorties.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"kills", Record::Pilot, Pilot::kills.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"code2", Record::Pilot, Pilot::code2.offset, FieldKind::Int16, 2, 1, FieldTable::None},

    {"type", Record::Nav, Nav::type.offset, FieldKind::Int16, 2, 1, FieldTable::NavType},
    {"status", Record::Nav, Nav::status.offset, FieldKind::Uint8, 1, 1, FieldTable::NavStatus},
    {"x", Record::Nav, Nav::x.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"y", Record::Nav, Nav::y.offset, FieldKind::Int16, 2, 1, FieldTable::None},
    {"z", Record::Nav, Nav::z.offset, FieldKind::Int16, 2, 1, FieldTable::None},
};

// One value of one slot: a catalogue field with its roster row or
// navigation entry and its array element.
struct SlotField {
    const CatalogueField* field;
    int record;            // roster row or navigation entry; 0 for a slot field
    int element;           // array element; 0 for a single value
    std::uint16_t offset;  // within the slot

    // "campaign", "ribbons[3]", "pilots[6].kills", "navPoints[2].x".
    std::string name() const;
    bool isText() const { return field->kind == FieldKind::Text; }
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
