/*
 * Carries one edit key press to a stored value: kFieldMap supplies the catalogue entry and the
 * storage place, editValue applies the step to workImage, and its outcome decides the return value
 * and whether the display is redrawn.
 */
#include "screens/field_editing.h"

#include "savedata/field_edits.h"
#include "screens/pilot_display.h"
#include "screens/pilot_fields.h"

int editField(RunState& state, Console& con, int game, int section, int row, int delta) {
    if (state.slotEmpty != 0) return 0;
    const PilotField* place = findField(section, row);
    // Row 8 of section 8 is in the map but has no storage, so both results are tested.
    std::optional<NumberField> field = fieldStorage(section, row);
    if (place == nullptr || !field) return 0;
    switch (editValue(state.workImage.slot(game), *place->field, *field, delta)) {
        case EditOutcome::Refused:
            return 0;
        case EditOutcome::Changed:
            return 1;
        case EditOutcome::PlaceChanged:
            // The fields that follow from the campaign or the series changed too.
            drawPilotDisplay(state, con, game, section, row);
            return 1;
    }
    return 0;
}
