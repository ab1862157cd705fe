// The edits merged game by game into a save file that another program (the
// game, another editor) wrote while the editor was open, so that neither
// side's work is lost where the two did not touch the same game.
#pragma once

#include <vector>

#include "savedata/save_image.h"

struct GameMerge {
    // What the save writes: each game the user changed as the user left it,
    // every other game as it now is on disk, with the trim the load gives.
    SaveImage merged;
    std::vector<int> fromDisk;   // changed on disk and not by the user: the disk's version kept
    std::vector<int> conflicts;  // changed on both sides, differently: the user's version wins
};

// Merges three images of the file: `asRead` (its first 6624 bytes at the
// load, before the trim), `edited` (the edits, after the trim) and `onDisk`
// (the file as it now is). A game counts as changed on either side when it
// differs from the game as read and from that game trimmed; a game the user
// made into what the disk now holds (trimmed or not) is no conflict.
GameMerge mergeByGame(const SaveImage& asRead, const SaveImage& edited, const SaveImage& onDisk);
