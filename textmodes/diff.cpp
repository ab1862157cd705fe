#include "textmodes/diff.h"

#include <algorithm>

#include "textmodes/field_values.h"

std::vector<std::string> differences(const SaveImage& before, const SaveImage& after) {
    std::vector<std::string> out;
    for (int game = 0; game < kSlotCount; ++game) {
        SlotView a = before.slot(game), b = after.slot(game);
        if (std::equal(a.bytes(), a.bytes() + kSlotSize, b.bytes())) continue;
        std::size_t next = 0;  // reserved bytes are reported in offset order with the fields
        auto reservedUpTo = [&](std::size_t end) {
            for (; next < end; ++next)
                if (reservedByte(next) && a.bytes()[next] != b.bytes()[next])
                    out.push_back(fieldTitle(game, "byte " + std::to_string(next)) + ": " +
                                  hex(a.bytes() + next, 1) + " -> " + hex(b.bytes() + next, 1));
        };
        for (const SlotField& f : slotFields()) {
            reservedUpTo(f.offset);
            const std::size_t size = f.field->size;
            next = std::max<std::size_t>(next, f.offset + size);
            if (std::equal(a.bytes() + f.offset, a.bytes() + f.offset + size, b.bytes() + f.offset))
                continue;
            std::string from = describeValue(a, f), to = describeValue(b, f);
            if (from == to) {  // a text whose bytes differ after its NUL
                out.push_back(fieldTitle(game, f.name()) +
                              " bytes: " + hex(a.bytes() + f.offset, size) + " -> " +
                              hex(b.bytes() + f.offset, size));
                continue;
            }
            out.push_back(fieldTitle(game, f.name()) + ": " + from + " -> " + to);
        }
        reservedUpTo(kSlotSize);
    }
    return out;
}
