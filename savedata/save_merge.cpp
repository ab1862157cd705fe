/*
 * Compares three images slot by slot and builds the merged one, noting which games came from disk
 * and which clash. Both sides are judged against the game as read. The trim is applied only to
 * copies, so the input images stay as they are.
 */
#include "savedata/save_merge.h"

#include <algorithm>
#include <cstring>

#include "savedata/series_list.h"

namespace {

using SlotBytes = std::array<std::uint8_t, kSlotSize>;

SlotBytes bytesOf(const SaveImage& image, int game) {
    SlotBytes bytes;
    std::copy_n(image.slot(game).bytes(), kSlotSize, bytes.begin());
    return bytes;
}

// The slot as the load leaves it: its series list trimmed.
SlotBytes trimmed(SlotBytes bytes) {
    normaliseSeriesList(GameSlot(bytes.data()));
    return bytes;
}

// Different from the game as read, and from that game after the trim.
bool changedFrom(const SlotBytes& now, const SlotBytes& asRead) {
    // The edited image was trimmed at the load, so the trim alone must not pass for an edit.
    return now != asRead && now != trimmed(asRead);
}

}  // namespace

GameMerge mergeByGame(const SaveImage& asRead, const SaveImage& edited, const SaveImage& onDisk) {
    GameMerge result;
    for (int game = 0; game < kSlotCount; ++game) {
        const SlotBytes read = bytesOf(asRead, game), mine = bytesOf(edited, game),
                        theirs = bytesOf(onDisk, game);
        const bool byUser = changedFrom(mine, read), onDiskToo = changedFrom(theirs, read);
        const SlotBytes taken = byUser ? mine : trimmed(theirs);
        std::copy(taken.begin(), taken.end(), result.merged.bytes.begin() + kSlotSize * game);
        // A game only the user changed is already merged and goes in neither list, nor does one
        // changed alike on both sides.
        if (!onDiskToo) continue;
        if (!byUser)
            result.fromDisk.push_back(game);
        else if (mine != theirs && mine != trimmed(theirs))
            result.conflicts.push_back(game);
    }
    return result;
}
