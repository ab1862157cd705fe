#include "savedata/field_edits.h"

#include "savedata/game_tables.h"
#include "savedata/series_list.h"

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

EditOutcome changedIf(bool changed) {
    return changed ? EditOutcome::Changed : EditOutcome::Refused;
}

}  // namespace

EditOutcome editValue(GameSlot slot, const CatalogueField& field, NumberField stored, int delta) {
    switch (field.edit) {
        case EditRule::None:
            break;
        case EditRule::Step:
            return changedIf(stepWithin(slot, stored, delta, field.lower, field.upper));
        case EditRule::Campaign:
            // Only 0 and 1 can be switched; a game of campaign 2 or 3 keeps
            // its campaign, and any stored value steps only into 0 or 1.
            if (slot.get(Slot::campaign) == kCrusadeCampaign) return EditOutcome::Refused;
            if (!stepWithin(slot, stored, delta, field.lower, field.upper))
                return EditOutcome::Refused;
            campaignSteps(slot);
            return EditOutcome::PlaceChanged;
        case EditRule::Series: {
            int campaign = slot.get(Slot::campaign);
            if (!campaignInTable(campaign)) return EditOutcome::Refused;
            if (!stepWithin(slot, stored, delta, 1, seriesInCampaign(campaign)))
                return EditOutcome::Refused;
            seriesSteps(slot);
            return EditOutcome::PlaceChanged;
        }
        case EditRule::Mission: {
            int campaign = slot.get(Slot::campaign);
            int series = slot.get(Slot::series);
            if (!seriesInPlan(campaign, series)) return EditOutcome::Refused;
            return changedIf(
                stepWithin(slot, stored, delta, 0, missionsInSeries(campaign, series) - 1));
        }
        case EditRule::AceToggle:
            slot.set(stored, slot.get(stored) == 1 ? 10 : 1);
            return EditOutcome::Changed;
        case EditRule::LostToggle:
            slot.set(stored, slot.get(stored) > 0 ? 0 : 10);
            return EditOutcome::Changed;
    }
    return EditOutcome::Refused;
}
