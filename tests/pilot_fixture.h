// A game with something in every field of the pilot display, for the
// screen, key and end-to-end tests.
#pragma once

#include <string_view>

#include "save_builder.h"

namespace fixture {

// Row 1's first name fills its 14 bytes with no NUL; row 2's rank has no
// label; row 3's status word is negative. Row 8 has no status word.
inline constexpr builder::RosterRow kRoster[kRosterRows] = {
    {"Ada", "Quillon", 2, 14, 23, 4, 7, 0},    {"Abcdefghijklmn", "Okoye", 1, 11, 9, 2, 3, 0},
    {"Cyra", "Vale", 9, 9, 12, 3, 1, 0},       {"Dov", "Hartmann", 0, 4, 2, 1, 0, -1},
    {"Esme", "Rook", 3, 22, 41, 9, 8, 10},     {"Faro", "Lindqvist", 5, 2, 0, 0, 0, 0},
    {"Gael", "Moreau", 0, 1, 1, 0, 2, 0},      {"Hux", "Tamsin", 1, 7, 5, 2, 2, 0},
    {"Ivo", "Sterling", 4, 30, 77, 12, 11, 0},
};

// Campaign 0, series 3, mission 0 (shown as 1), a series list of two
// entries that the load-time trim leaves alone, and the aces 1, 41, 32, 200.
inline GameSlot fullGame(SaveImage& image, int game, std::string_view name, int campaign = 0) {
    GameSlot slot = occupy(image, game, name, campaign, 3, 0);
    slot.set(Slot::seriesCount, 2);
    slot.set(Slot::seriesEntry(0), 4);
    slot.set(Slot::seriesEntry(1), 2);
    slot.set(Slot::datelineWhole, 2654);
    slot.set(Slot::datelineFraction, 112);
    slot.set(Slot::victory, 120);
    slot.set(Slot::bronzeStars, 0xFF);
    slot.set(Slot::silverStars, 20);
    slot.set(Slot::goldStars, 3);
    slot.set(Slot::pewterPlanets, 4);
    slot.set(Slot::goldenSuns, 1);
    slot.set(Slot::promotion, 340);
    slot.set(Slot::ribbon(2), 1);
    slot.set(Slot::ribbon(7), 5);
    const int aces[kAces] = {1, 41, 32, 200};
    for (int i = 0; i < kAces; ++i) slot.set(Slot::ace(i), aces[i]);
    builder::fillRoster(slot, kRoster);
    slot.set(Slot::lastShip, 2);
    slot.set(Slot::killPoints, 35);
    slot.set(Slot::ejections, 1);
    return slot;
}

// Window position and width of every field as the pilot display draws it.
struct FieldCell {
    int column, line, width;
};

inline FieldCell fieldCell(int section, int row) {
    struct Single {
        int column, line, width;
    };
    static const Single kUpper[3][6] = {
        {{1, 3, 18}, {15, 4, 5}, {15, 5, 5}, {15, 8, 5}},
        {{40, 3, 5}, {40, 4, 5}, {40, 5, 5}, {40, 6, 5}, {40, 7, 5}, {40, 8, 5}},
        {{62, 3, 8}, {62, 4, 8}, {62, 5, 8}, {62, 6, 8}},
    };
    static const Single kRosterColumns[6] = {{1, 13, 4},  {37, 13, 3}, {45, 13, 3},
                                             {51, 13, 3}, {58, 13, 3}, {65, 13, 6}};
    if (section < 3) {
        const Single& s = kUpper[section][row];
        return {s.column, s.line, s.width};
    }
    const Single& s = kRosterColumns[section - 3];
    return {s.column, s.line + row, s.width};
}

}  // namespace fixture
