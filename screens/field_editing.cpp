#include "screens/field_editing.h"

#include "savedata/game_tables.h"
#include "savedata/save_file.h"
#include "screens/pilot_display.h"
#include "screens/pilot_fields.h"

namespace {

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
    const PilotField* place = findField(section, row);
    std::optional<NumberField> field = fieldStorage(section, row);
    if (place == nullptr || !field) return 0;
    GameSlot slot = state.workImage.slot(game);
    const CatalogueField& entry = *place->field;
    switch (entry.edit) {
        case EditRule::Step:
            return stepWithin(slot, *field, delta, entry.lower, entry.upper) ? 1 : 0;
        case EditRule::Campaign:
            // Only 0 and 1 can be switched; a game of campaign 2 or 3 keeps
            // its campaign, and any stored value steps only into 0 or 1.
            if (slot.get(Slot::campaign) == kCrusadeCampaign) return 0;
            if (!stepWithin(slot, *field, delta, entry.lower, entry.upper)) return 0;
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
        case EditRule::None:
            break;
    }
    return 0;
}
