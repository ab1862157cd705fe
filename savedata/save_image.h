// The save file in memory: 8 game slots of 828 bytes, back to back, handled
// as raw bytes. Every field is read and written in place at its offset, so a
// byte that no edit touches is written back exactly as it was read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// How a field's bytes are read: numbers in little-endian two's complement,
// a text as a NUL-terminated string in a fixed number of bytes.
enum class FieldType : std::uint8_t { Int8, Uint8, Int16, Text };

// The bytes of a number of `type`; 0 for a text, whose size is its own.
inline constexpr int widthOf(FieldType type) {
    return type == FieldType::Int16 ? 2 : type == FieldType::Text ? 0 : 1;
}

// Reached only by a NumberField made of a text's type: never a constant
// expression, so such a NumberField constant does not compile; made at run
// time it stops the program rather than read a text as a number.
[[noreturn]] inline void textIsNoNumber() {
    __builtin_trap();
}

// A numeric field: its offset within the slot and how it is read.
struct NumberField {
    std::uint16_t offset;
    FieldType type;

    constexpr NumberField(std::uint16_t offset, FieldType type) : offset(offset), type(type) {
        if (type == FieldType::Text) textIsNoNumber();
    }
};

// A fixed-size text field holding a NUL-terminated string.
struct TextField {
    std::uint16_t offset;
    std::uint16_t size;
};

inline constexpr std::size_t kSlotSize = 828;
inline constexpr int kSlotCount = 8;
inline constexpr std::size_t kImageSize = kSlotSize * kSlotCount;  // 6624
inline constexpr std::uint8_t kEmptyMark = 0x67;                   // 'g' as first name byte
inline constexpr int kRosterRows = 9;
inline constexpr int kLostWords = 8;  // roster row 8 has no pilotLost word
inline constexpr int kAces = 4;
inline constexpr int kRibbons = 12;
inline constexpr int kSeriesListSize = 8;
inline constexpr int kNavPoints = 16;

// GameSlot layout. Offsets 360-361, 416-417 and 428-432 are reserved: never
// read or written.
namespace Slot {
inline constexpr TextField gameName{0, 18};                    // first byte 'g' marks an empty slot
inline constexpr std::uint16_t pilots = 18;                    // PilotEntry[9], 38 bytes each
inline constexpr NumberField lastShip{362, FieldType::Int16};  // index into ShipNames
inline constexpr NumberField bronzeStars{364, FieldType::Int8};
inline constexpr NumberField silverStars{365, FieldType::Int8};
inline constexpr NumberField goldStars{366, FieldType::Int8};
inline constexpr NumberField goldenSuns{367, FieldType::Int8};  // before pewterPlanets
inline constexpr NumberField pewterPlanets{368, FieldType::Int8};
inline constexpr std::uint16_t ribbons = 369;                    // byte[12]: nonzero = ribbon held
inline constexpr NumberField mission{381, FieldType::Int8};      // from 0; shown + 1
inline constexpr NumberField series{382, FieldType::Int8};       // from 1
inline constexpr NumberField seriesCount{383, FieldType::Int8};  // entries in use; <= 0 empty
inline constexpr std::uint16_t seriesList = 384;                 // byte[8]
inline constexpr std::uint16_t pilotLost = 392;                  // int16[8]: nonzero = KIA
inline constexpr std::uint16_t aceStatus = 408;                  // uint8[4]
inline constexpr NumberField datelineFraction{412, FieldType::Int16};
inline constexpr NumberField datelineWhole{414, FieldType::Int16};
inline constexpr NumberField ejections{418, FieldType::Int16};
inline constexpr NumberField promotion{420, FieldType::Int16};
inline constexpr NumberField killPoints{422, FieldType::Int16};
inline constexpr NumberField victory{424, FieldType::Int16};
inline constexpr NumberField campaign{426, FieldType::Int16};  // index 0-3
inline constexpr std::uint16_t navPoints = 433;  // NavPoint[16], 25 bytes; the 16th is cut at 20

inline constexpr NumberField ribbon(int i) {
    return {static_cast<std::uint16_t>(ribbons + i), FieldType::Uint8};
}
inline constexpr NumberField seriesEntry(int i) {
    return {static_cast<std::uint16_t>(seriesList + i), FieldType::Uint8};
}
inline constexpr NumberField lost(int row) {
    return {static_cast<std::uint16_t>(pilotLost + 2 * row), FieldType::Int16};
}
// Ace statuses are read unsigned: values such as 33 and 41 carry meaning.
inline constexpr NumberField ace(int i) {
    return {static_cast<std::uint16_t>(aceStatus + i), FieldType::Uint8};
}
}  // namespace Slot

// PilotEntry (38 bytes), roster row r at slot offset 18 + 38 r.
namespace Pilot {
inline constexpr std::uint16_t kSize = 38;
inline constexpr TextField namePart1{0, 14};
inline constexpr TextField namePart2{14, 14};
inline constexpr NumberField code1{28, FieldType::Int16};
inline constexpr NumberField rank{30, FieldType::Int16};  // index into RankNames
inline constexpr NumberField sorties{32, FieldType::Int16};
inline constexpr NumberField kills{34, FieldType::Int16};
inline constexpr NumberField code2{36, FieldType::Int16};

// A pilot field of roster row r as a slot field.
inline constexpr NumberField of(int row, NumberField field) {
    return {static_cast<std::uint16_t>(Slot::pilots + kSize * row + field.offset), field.type};
}
inline constexpr TextField of(int row, TextField text) {
    return {static_cast<std::uint16_t>(Slot::pilots + kSize * row + text.offset), text.size};
}
}  // namespace Pilot

// NavPoint (25 bytes), entry n at slot offset 433 + 25 n. Bytes 2, 4-9,
// 12-13, 16-17 and 20-24 are reserved. Entry 15 has only its first 20 bytes
// in the slot, which hold every field that is read.
namespace Nav {
inline constexpr std::uint16_t kSize = 25;
inline constexpr NumberField type{0, FieldType::Int16};  // -1 ends the table
inline constexpr NumberField status{3, FieldType::Uint8};
inline constexpr NumberField x{10, FieldType::Int16};
inline constexpr NumberField y{14, FieldType::Int16};
inline constexpr NumberField z{18, FieldType::Int16};
inline constexpr std::int16_t kEndMark = -1;

inline constexpr NumberField of(int entry, NumberField field) {
    return {static_cast<std::uint16_t>(Slot::navPoints + kSize * entry + field.offset), field.type};
}
}  // namespace Nav

// Read-only view of one slot's bytes.
class SlotView {
  public:
    explicit SlotView(const std::uint8_t* bytes) : bytes_(bytes) {}
    // The field's value, sign-extended as its type says.
    int get(NumberField field) const;
    // The text up to its NUL, or up to the end of the field when it has none.
    std::string_view text(TextField field) const;
    bool isEmpty() const { return bytes_[0] == kEmptyMark; }
    const std::uint8_t* bytes() const { return bytes_; }

  protected:
    const std::uint8_t* bytes_;
};

// Writable view of one slot.
class GameSlot : public SlotView {
  public:
    explicit GameSlot(std::uint8_t* bytes) : SlotView(bytes) {}
    // Stores the low bits of `value` that the field's width holds.
    void set(NumberField field, int value);

  private:
    std::uint8_t* writable() const { return const_cast<std::uint8_t*>(bytes_); }
};

struct SaveImage {
    std::array<std::uint8_t, kImageSize> bytes{};

    GameSlot slot(int game) { return GameSlot(bytes.data() + kSlotSize * game); }
    SlotView slot(int game) const { return SlotView(bytes.data() + kSlotSize * game); }
    bool operator==(const SaveImage&) const = default;
};
