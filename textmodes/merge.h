// --merge: three versions of a save file merged field by field, as git's
// merge driver merges them (%O %A %B): a value that one side changed from
// the base is taken from that side; a value both changed, to different
// values, is a conflict, and ours keeps its value. The units are the
// catalogue's fields (a text with all its bytes), the reserved bytes one by
// one, a game as a whole where either side emptied or filled its slot, and
// the file's length with its bytes after the games: a field added to the
// catalogue is merged with no code of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "savedata/field_catalogue.h"

// One unit that both sides changed, to different values.
struct MergeConflict {
    int game;                // -1 for the file's length and its bytes after the games
    const SlotField* field;  // nullptr for a reserved byte, a whole game or the length
    std::size_t offset;      // in the slot: the field's or reserved byte's
    bool wholeGame;          // the game's empty state changed: the slot as one
};

struct MergeResult {
    std::vector<std::uint8_t> merged;  // the file as merged
    std::vector<MergeConflict> conflicts;
    std::size_t fromTheirs = 0;  // units taken from theirs
};

// The merge of `ours` and `theirs`, both from `base`; each a file as read
// (any length: a short one reads as padded with zeros, as the editor reads it).
MergeResult mergeSaves(std::span<const std::uint8_t> base, std::span<const std::uint8_t> ours,
                       std::span<const std::uint8_t> theirs);

// A conflict as a line: "game 0 pilots[6].kills: base 1, ours 30, theirs
// 40; ours kept".
std::string conflictLine(std::span<const std::uint8_t> base, std::span<const std::uint8_t> ours,
                         std::span<const std::uint8_t> theirs, const MergeConflict& conflict);
