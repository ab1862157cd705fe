#include "screens/field_editing.h"

#include "savedata/game_tables.h"
#include "savedata/save_file.h"
#include "screens/pilot_display.h"

namespace {

enum class EditRule {
    Step,        // stored + delta, kept when within [lower, upper]
    Campaign,    // a step between campaigns 0 and 1, then the campaign steps
    Series,      // a step within the campaign's series, then the series steps
    Mission,     // a step within the series' missions
    AceToggle,   // 1 becomes 10, anything else 1
    LostToggle,  // above 0 becomes 0, anything else 10
};

struct FieldBounds {
    int section;
    int firstRow, lastRow;
    EditRule rule;
    int lower, upper;  // for Campaign and Step; Series and Mission take theirs from the plan
};

// victory and promotion are bounded only by their 16 bits.
constexpr int kWordMax = 32767;

// Roster row 8 has no status word, so (8, 8) is in no row and is refused.
constexpr FieldBounds kBounds[] = {
    {0, 0, 0, EditRule::Campaign, 0, 1},   {0, 1, 1, EditRule::Series, 1, 0},
    {0, 2, 2, EditRule::Mission, 0, 0},    {0, 3, 3, EditRule::Step, 0, kWordMax},
    {1, 0, 0, EditRule::Step, 0, 20},      {1, 1, 1, EditRule::Step, 0, 20},
    {1, 2, 2, EditRule::Step, 0, 20},      {1, 3, 3, EditRule::Step, 0, 5},
    {1, 4, 4, EditRule::Step, 0, 1},       {1, 5, 5, EditRule::Step, 0, kWordMax},
    {2, 0, 3, EditRule::AceToggle, 0, 0},  {3, 0, 8, EditRule::Step, 0, 4},
    {4, 0, 8, EditRule::Step, 0, 99},      {5, 0, 8, EditRule::Step, 0, 999},
    {6, 0, 8, EditRule::Step, 0, 99},      {7, 0, 8, EditRule::Step, 0, 99},
    {8, 0, 7, EditRule::LostToggle, 0, 0},
};

const FieldBounds* findBounds(int section, int row) {
    for (const FieldBounds& bounds : kBounds)
        if (bounds.section == section && row >= bounds.firstRow && row <= bounds.lastRow)
            return &bounds;
    return nullptr;
}

// The one numeric rule: the exact sum, compared as a signed number.
bool stepWithin(GameSlot slot, NumberField field, int delta, int lower, int upper) {
    int value = slot.get(field) + delta;
    if (value < lower || value > upper) return false;
    slot.set(field, value);
    return true;
}

// After a change of campaign: a series the new campaign lacks (or one below
// 1) restarts the campaign, the series list and victory are reset, and a
// mission beyond the series' missions goes back to the first.
void campaignSteps(GameSlot slot) {
    int campaign = slot.get(Slot::campaign);
    int series = slot.get(Slot::series);
    if (series > seriesInCampaign(campaign) || series < 1) {
        slot.set(Slot::series, 1);
        slot.set(Slot::mission, 0);
    }
    clearSeriesList(slot);
    if (slot.get(Slot::mission) >= missionsInSeries(campaign, slot.get(Slot::series)))
        slot.set(Slot::mission, 0);
    slot.set(Slot::victory, 0);
}

// After a change of series (always one of the campaign's).
void seriesSteps(GameSlot slot) {
    clearSeriesList(slot);
    slot.set(Slot::victory, 0);
    int campaign = slot.get(Slot::campaign);
    if (slot.get(Slot::mission) >= missionsInSeries(campaign, slot.get(Slot::series)))
        slot.set(Slot::mission, 0);
}

}  // namespace

int editField(RunState& state, Console& con, int game, int section, int row, int delta) {
    if (state.slotEmpty != 0) return 0;
    const FieldBounds* bounds = findBounds(section, row);
    std::optional<NumberField> field = fieldStorage(section, row);
    if (bounds == nullptr || !field) return 0;
    GameSlot slot = state.workImage.slot(game);
    switch (bounds->rule) {
        case EditRule::Step:
            return stepWithin(slot, *field, delta, bounds->lower, bounds->upper) ? 1 : 0;
        case EditRule::Campaign:
            // Only 0 and 1 can be switched; a game of campaign 2 or 3 keeps
            // its campaign, and any stored value steps only into 0 or 1.
            if (slot.get(Slot::campaign) == 2) return 0;
            if (!stepWithin(slot, *field, delta, bounds->lower, bounds->upper)) return 0;
            campaignSteps(slot);
            drawPilotDisplay(state, con, game, 0, 0);
            return 1;
        case EditRule::Series: {
            int campaign = slot.get(Slot::campaign);
            if (!campaignInTable(campaign)) return 0;
            if (!stepWithin(slot, *field, delta, 1, seriesInCampaign(campaign))) return 0;
            seriesSteps(slot);
            drawPilotDisplay(state, con, game, 0, 1);
            return 1;
        }
        case EditRule::Mission: {
            int campaign = slot.get(Slot::campaign);
            int series = slot.get(Slot::series);
            if (!seriesInPlan(campaign, series)) return 0;
            return stepWithin(slot, *field, delta, 0, missionsInSeries(campaign, series) - 1) ? 1
                                                                                              : 0;
        }
        case EditRule::AceToggle:
            slot.set(*field, slot.get(*field) == 1 ? 10 : 1);
            return 1;
        case EditRule::LostToggle:
            slot.set(*field, slot.get(*field) > 0 ? 0 : 10);
            return 1;
    }
    return 0;
}
