// The rules of a game's series list (the series played so far in its
// campaign): the trim that the load makes to every occupied game, and the
// emptying that F6 and a change of campaign or series make.
#pragma once

#include "savedata/save_image.h"

// Trims the series list of every occupied slot so that it starts at its last
// entry equal to 1 after position 0, and empties it when the game is in
// series 1. A slot whose stored count is above 8 is left alone. Returns
// whether any list was altered.
bool normaliseSeriesLists(SaveImage& image);

// The same trim for one slot; an empty slot is left alone. Returns whether
// the list was altered.
bool normaliseSeriesList(GameSlot slot);

// Empties one slot's series list: its first `seriesCount` entries (all 8
// when the stored count is above 8) become 0, and the count 0.
void clearSeriesList(GameSlot slot);
