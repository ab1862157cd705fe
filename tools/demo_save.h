// The demo save file's invented games: several campaigns, named pilots,
// medals, ribbons, ace statuses, a navigation table and an empty slot. Shared
// by make_demo_save and the fuzz seed tool.
#pragma once

#include "savedata/save_image.h"
#include "tools/slot_builder.h"

namespace demo {

using builder::setText;

// One row of the navigation table, in the order the braces in kGames give it: {4, 3, 1200, -340,
// 90} is type 4, status 3, then x, y and z.
struct DemoNav {
    int type, status, x, y, z;
};

// Filled by position in kGames, so a member added, removed or moved here means changing every game
// there. Neighbouring members are mostly int, and a swapped pair would compile without complaint.
struct DemoGame {
    int slot;
    // Must not begin with 'g', or the slot would count as empty.
    const char* name;
    int campaign, series, mission, victory, promotion;
    int medals[5];        // bronze, silver, gold, golden sun, pewter planet
    // Needs at least kRibbons characters, since fill() indexes the string that far without looking
    // for its end.
    const char* ribbons;  // one '1' per ribbon held, in ribbon order
    int aces[4];
    int whole, fraction, lastShip, killPoints, ejections;
    int seriesCount;
    // Entries left out of the braces are zero, and fill() writes them too: {1, 3} with seriesCount
    // 2 stores 1, 3 and then zeros.
    int seriesList[8];
    builder::RosterRow pilots[kRosterRows];
    DemoNav nav[7];
    // Rows of nav to write, at most the seven it holds. A row of type -1 listed there is counted
    // like the others: "Shadow Run" has two points and such a row, so 3.
    int navCount;
};

// clang-format off
inline const DemoGame kGames[] = {
    {0, "Morning Patrol", 0, 3, 1, 120, 340, {2, 1, 0, 0, 1}, "110100000000", {1, 9, 10, 33},
     2654, 112, 0, 85, 0, 2, {1, 3},
     {{"Ada", "Quillon", 2, 14, 23, 4, 7, 0}, {"Brann", "Okoye", 1, 11, 9, 2, 3, 0},
      {"Cyra", "Vale", 1, 9, 12, 3, 1, 0}, {"Dov", "Hartmann", 0, 4, 2, 1, 0, 10},
      {"Esme", "Rook", 3, 22, 41, 9, 8, 0}, {"Faro", "Lindqvist", 0, 2, 0, 0, 0, 0},
      {"Gael", "Moreau", 0, 1, 1, 0, 2, 0}, {"Hux", "Tamsin", 1, 7, 5, 2, 2, 0},
      {"Ivo", "Sterling", 4, 30, 77, 12, 11, 0}},
     {{0, 3, 0, 0, 0}, {4, 3, 1200, -340, 90}, {0, 3, 4000, 2200, 0}, {2, 2, 4100, 2350, 10},
      {3, 0, 8000, 0, -50}, {1, 4, 9100, 150, 0}, {0, 7, 0, 0, 0}}, 7},
    {1, "Shadow Run", 1, 4, 2, 60, 95, {1, 0, 0, 0, 0}, "101000010000", {10, 10, 1, 41},
     2655, 7, 3, 40, 1, 0, {0},
     {{"Jun", "Abara", 1, 8, 6, 1, 4, 0}, {"Kell", "Navarro", 0, 3, 1, 0, 0, 10},
      {"Lio", "Petrov", 2, 12, 15, 5, 5, 0}, {"Mara", "Ekwueme", 0, 0, 0, 0, 0, 0},
      {"Nils", "Ortega", 0, 0, 0, 0, 0, 0}, {"Oona", "Fitch", 0, 1, 0, 0, 0, 0},
      {"Pax", "Delacroix", 1, 5, 3, 1, 1, 0}, {"Quin", "Marlowe", 0, 2, 1, 0, 0, 0},
      {"Rhea", "Castell", 5, 40, 96, 20, 19, 0}},
     {{0, 3, 100, 100, 100}, {4, 2, -500, 800, 0}, {-1, 0, 0, 0, 0}}, 3},
    {3, "Long Crusade", 2, 6, 0, 15, 410, {5, 3, 1, 1, 2}, "111111110111", {3, 7, 21, 200},
     2668, 450, 9, 12, 2, 3, {1, 2, 4},
     {{"Sable", "Ng", 3, 55, 140, 30, 21, 0}, {"Teo", "Varga", 2, 40, 88, 11, 9, 0},
      {"Uma", "Lindgren", 2, 38, 70, 8, 8, 10}, {"Vik", "Osei", 1, 20, 31, 4, 4, 0},
      {"Wren", "Adler", 1, 18, 22, 3, 3, 0}, {"Xan", "Brightwater", 0, 6, 4, 1, 0, 0},
      {"Yara", "Solberg", 0, 5, 2, 0, 0, 10}, {"Zed", "Harlan", 0, 3, 1, 0, 0, 0},
      {"Arlo", "Finch", 4, 60, 150, 33, 30, 0}},
     {{0, 7, 0, 0, 0}, {0, 3, 2500, 2500, 0}, {4, 6, 2600, 2700, 30}, {3, 1, 0, 0, 0},
      {-1, 0, 0, 0, 0}}, 5},
    {6, "Last Stand", 3, 17, 4, 500, 1200, {20, 20, 20, 1, 5}, "111111111111", {1, 1, 10, 10},
     2681, 999, 7, 230, 0, 1, {1},
     {{"Bex", "Corrigan", 4, 99, 999, 99, 99, 0}, {"Cato", "Reyes", 4, 90, 512, 50, 40, 0},
      {"Dara", "Whitlock", 3, 80, 300, 42, 33, 0}, {"Emil", "Kovacs", 3, 70, 250, 30, 30, 0},
      {"Fen", "Ashby", 2, 60, 180, 20, 20, 0}, {"Gil", "Mbeki", 2, 50, 120, 10, 10, 10},
      {"Hana", "Sato", 1, 40, 90, 9, 9, 0}, {"Ira", "Volkov", 1, 30, 60, 8, 8, 0},
      {"Jax", "Thorne", 0, 20, 30, 7, 7, 0}},
     {{1, 2, 0, 0, 0}, {0, 0, 300, 300, 300}, {0, 3, 600, 600, 600}, {-1, 0, 0, 0, 0}}, 4},
};
// clang-format on

inline void fill(SaveImage& image, const DemoGame& g) {
    // A handle onto the image's own bytes: the helpers below take it by value, yet what they write
    // lands in `image`.
    GameSlot slot = image.slot(g.slot);
    setText(slot, Slot::gameName, g.name);
    slot.set(Slot::campaign, g.campaign);
    slot.set(Slot::series, g.series);
    slot.set(Slot::mission, g.mission);
    slot.set(Slot::victory, g.victory);
    slot.set(Slot::promotion, g.promotion);
    // Same order as DemoGame::medals, since the two are paired by index: {2, 1, 0, 0, 1} stores 2
    // bronze, 1 silver and 1 pewter planet.
    const NumberField medals[5] = {Slot::bronzeStars, Slot::silverStars, Slot::goldStars,
                                   Slot::goldenSuns, Slot::pewterPlanets};
    for (int i = 0; i < 5; ++i) slot.set(medals[i], g.medals[i]);
    // The comparison stores 1 or 0, so "110100000000" sets ribbons 0, 1 and 3 and clears the
    // others.
    for (int i = 0; i < kRibbons; ++i) slot.set(Slot::ribbon(i), g.ribbons[i] == '1');
    for (int i = 0; i < kAces; ++i) slot.set(Slot::ace(i), g.aces[i]);
    slot.set(Slot::datelineWhole, g.whole);
    slot.set(Slot::datelineFraction, g.fraction);
    slot.set(Slot::lastShip, g.lastShip);
    slot.set(Slot::killPoints, g.killPoints);
    slot.set(Slot::ejections, g.ejections);
    slot.set(Slot::seriesCount, g.seriesCount);
    for (int i = 0; i < kSeriesListSize; ++i) slot.set(Slot::seriesEntry(i), g.seriesList[i]);
    // The last pilot's `lost` value goes nowhere, as that row has no status word.
    builder::fillRoster(slot, g.pilots);
    for (int n = 0; n < g.navCount; ++n) {
        const DemoNav& nav = g.nav[n];
        slot.set(Nav::of(n, Nav::type), nav.type);
        slot.set(Nav::of(n, Nav::status), nav.status);
        slot.set(Nav::of(n, Nav::x), nav.x);
        slot.set(Nav::of(n, Nav::y), nav.y);
        slot.set(Nav::of(n, Nav::z), nav.z);
    }
    // The mark goes in the type of the first row not written, row 3 when navCount is 3. A full
    // table has no row left for it, and writing one would run past the table.
    if (g.navCount < kNavPoints) slot.set(Nav::of(g.navCount, Nav::type), Nav::kEndMark);
}

// The whole demo image: the games above, every other slot empty.
inline SaveImage demoImage() {
    SaveImage image;
    // Unused slots are empty: their name begins with 'g'.
    for (int game = 0; game < kSlotCount; ++game)
        setText(image.slot(game), Slot::gameName, "game empty");
    // Must follow the loop above, which would otherwise name these games empty again. Slots that
    // no game claims, such as 2, 4 and 5, keep the empty name.
    for (const DemoGame& game : kGames) fill(image, game);
    return image;
}

}  // namespace demo
