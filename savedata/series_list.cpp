/*
 * Shifts, shortens or empties series lists in place. A GameSlot passed by value still points at
 * the caller's bytes, so the changes reach the image.
 */
#include "savedata/series_list.h"

#include <algorithm>

bool normaliseSeriesList(GameSlot slot) {
    if (slot.isEmpty()) return false;
    int count = slot.get(Slot::seriesCount);
    // The list has 8 entries; a larger stored count cannot be walked.
    if (count > kSeriesListSize) return false;

    // Entries 1, 2, 1, 3, 4 with count 5: the 1 at position 2 sets shift to 2, leaving 1, 3, 4, 0,
    // 0 and count 3.
    int shift = 0;
    for (int j = 1; j < count; ++j) {
        if (slot.get(Slot::seriesEntry(j)) == 1) shift = j;
        if (shift != 0) {
            slot.set(Slot::seriesEntry(j - shift), slot.get(Slot::seriesEntry(j)));
            slot.set(Slot::seriesEntry(j), 0);
        }
    }
    count -= shift;
    // Stored before the clear below, which reads the count back from the slot.
    slot.set(Slot::seriesCount, count);

    bool emptied = false;
    if (count > 0 && slot.get(Slot::series) == 1) {
        clearSeriesList(slot);
        emptied = true;
    }
    return shift != 0 || emptied;
}

bool normaliseSeriesLists(SaveImage& image) {
    bool changed = false;
    for (int game = 0; game < kSlotCount; ++game)
        if (normaliseSeriesList(image.slot(game))) changed = true;
    return changed;
}

void clearSeriesList(GameSlot slot) {
    int count = slot.get(Slot::seriesCount);
    // A negative count clears no entry but still becomes 0.
    int entries = count > kSeriesListSize ? kSeriesListSize : std::max(count, 0);
    for (int i = 0; i < entries; ++i) slot.set(Slot::seriesEntry(i), 0);
    slot.set(Slot::seriesCount, 0);
}
