#include "savedata/save_image.h"

#include <cstring>

int SlotView::get(FieldSpec field) const {
    const std::uint8_t* at = bytes_ + field.offset;
    switch (field.type) {
        case FieldType::Int8:
            return static_cast<std::int8_t>(at[0]);
        case FieldType::Uint8:
            return at[0];
        case FieldType::Int16:
            return static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | (at[1] << 8)));
    }
    return 0;
}

std::string_view SlotView::text(TextSpec field) const {
    const char* at = reinterpret_cast<const char*>(bytes_ + field.offset);
    const void* nul = std::memchr(at, '\0', field.size);
    std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - at)
                             : field.size;
    return {at, length};
}

void GameSlot::set(FieldSpec field, int value) {
    std::uint8_t* at = writable() + field.offset;
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    if (field.type == FieldType::Int16) at[1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}
