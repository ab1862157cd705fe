// Writing games field by field, for the demo save file, the fuzz seeds and
// the test fixtures: text fields and the nine rows of the roster.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "savedata/save_image.h"

namespace builder {

// Writes `text` into a text field, cut at the field's size; a shorter text
// is NUL-terminated and the rest of the field zeroed. A text as long as the
// field fills it without a NUL, which the editor reads up to the field's
// end, so that a builder can make every field that the editor must read.
inline void setText(GameSlot slot, TextField field, std::string_view text) {
    auto* at = const_cast<std::uint8_t*>(slot.bytes()) + field.offset;
    std::memset(at, 0, field.size);
    std::memcpy(at, text.data(), std::min<std::size_t>(text.size(), field.size));
}

// One pilot of the roster: the two parts of the name, the numeric fields and
// the status word (pilotLost), which the last row does not have.
struct RosterRow {
    const char* part1;
    const char* part2;
    int rank, sorties, kills, code1, code2, lost;
};

inline void fillRoster(GameSlot slot, const RosterRow (&roster)[kRosterRows]) {
    for (int r = 0; r < kRosterRows; ++r) {
        const RosterRow& p = roster[r];
        setText(slot, Pilot::of(r, Pilot::namePart1), p.part1);
        setText(slot, Pilot::of(r, Pilot::namePart2), p.part2);
        slot.set(Pilot::of(r, Pilot::rank), p.rank);
        slot.set(Pilot::of(r, Pilot::sorties), p.sorties);
        slot.set(Pilot::of(r, Pilot::kills), p.kills);
        slot.set(Pilot::of(r, Pilot::code1), p.code1);
        slot.set(Pilot::of(r, Pilot::code2), p.code2);
        if (r < kLostWords) slot.set(Slot::lost(r), p.lost);
    }
}

}  // namespace builder
