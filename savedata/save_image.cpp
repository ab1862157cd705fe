/*
 * Gets and sets the fields of one slot directly in its raw bytes, which the views do not own.
 * Numbers are handled byte by byte, so the machine's byte order does not matter. What is set shows
 * in the next read of the same bytes.
 */
#include "savedata/save_image.h"

#include <cstring>

#include "platform/checked.h"

namespace {
// A field never reaches into the next slot: entry 15 of the navigation table
// is cut at 20 bytes, and its fields end before that.
[[maybe_unused]] bool insideSlot(std::size_t offset, std::size_t width) {
    // The last z field ends exactly at the slot's end: 433 + 25 * 15 + 18 + 2 = 828.
    return offset + width <= kSlotSize;
}
}  // namespace

int SlotView::get(NumberField field) const {
    QUELM_EXPECTS(insideSlot(field.offset, widthOf(field.type)));
    const std::uint8_t* at = bytes_ + field.offset;
    switch (field.type) {
        case FieldType::Int8:
            return static_cast<std::int8_t>(at[0]);
        case FieldType::Uint8:
            return at[0];
        case FieldType::Int16:
            // Bytes FF FF make 65535, which the signed cast turns into -1.
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
        case FieldType::Text:
            break;  // not a number
    }
    return 0;
}

std::string_view SlotView::text(TextField field) const {
    QUELM_EXPECTS(insideSlot(field.offset, field.size));
    const char* at = reinterpret_cast<const char*>(bytes_ + field.offset);
    const void* nul = std::memchr(at, '\0', field.size);
    std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - at) : field.size;
    return {at, length};
}

void GameSlot::set(NumberField field, int value) {
    QUELM_EXPECTS(insideSlot(field.offset, widthOf(field.type)));
    std::uint8_t* at = writable() + field.offset;
    // Higher bits are dropped: 300 in a one-byte field becomes 44.
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    if (field.type == FieldType::Int16) at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
