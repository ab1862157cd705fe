// One step of one field of the pilot display: the field's catalogue entry
// decides the edit (savedata/field_edits.h), and a change of campaign or
// series redraws the display.
#pragma once

#include "platform/console.h"
#include "runstate/run_state.h"

// Steps field (section, row) of `game` in workImage by `delta` (+1, -1, +10
// or -10; the toggles ignore it). Returns 1 when a value of the slot changed,
// 0 when the edit was refused (silently: nothing changes). A change of
// campaign or series also resets the fields that depend on it and redraws
// the whole display. Refuses everything while state.slotEmpty is set.
int editField(RunState& state, Console& con, int game, int section, int row, int delta);
