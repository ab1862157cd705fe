// One edit of one field by its catalogue entry's rule: the step within the
// bounds, the toggles, and the rules that keep a game's campaign, series and
// mission consistent with the campaign plans.
#pragma once

#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"

enum class EditOutcome {
    Refused,       // nothing changed
    Changed,       // the field's value changed
    PlaceChanged,  // the campaign or the series changed, and the fields that follow from it
};

// Steps the value of `field` stored at `stored` in `slot` by `delta` (+1, -1,
// +10 or -10; the toggles ignore it), as the entry's edit rule says. A step
// that would leave the bounds is refused, as is every edit of a field whose
// rule is None and a change of campaign for a game of the Crusade campaign.
EditOutcome editValue(GameSlot slot, const CatalogueField& field, NumberField stored, int delta);
