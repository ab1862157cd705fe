/*
 * Merges three versions of a save file by cutting each into units and putting every unit through
 * one three-way rule. mergeSaves() loads the three into images of one size, starts from a copy of
 * ours and copies in the units the rule gives to theirs; a conflict leaves ours in place and is
 * recorded. The slots come first, then the length and the trailing bytes, which settle how long
 * the merged file is. conflictLine() loads the files again to show the values behind one conflict,
 * so it must be given the same three files.
 */
#include "textmodes/merge.h"

#include <algorithm>

#include "savedata/save_file.h"
#include "textmodes/check.h"
#include "textmodes/field_values.h"

namespace {

// A side's bytes in [from, from + count) of its image (zero past its end,
// as the load reads a short file).
std::vector<std::uint8_t> bytesAt(const SaveImage& image, std::size_t from, std::size_t count) {
    return {image.bytes.begin() + static_cast<std::ptrdiff_t>(from),
            image.bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// A file's bytes after the games, and its length: one unit.
struct Tail {
    // Two files that end before or with the games both have no `bytes` here, so they differ by
    // this length alone.
    std::size_t length;
    std::vector<std::uint8_t> bytes;
    bool operator==(const Tail&) const = default;
};

Tail tailOf(std::span<const std::uint8_t> file) {
    Tail tail{file.size(), {}};
    // Without the test, begin() + kImageSize would lie past the end of a shorter file.
    if (file.size() > kImageSize) tail.bytes.assign(file.begin() + kImageSize, file.end());
    return tail;
}

// The three-way rule on one unit: which side's value the merge keeps.
enum class Take { Ours, Theirs, Conflict };

// Value needs only ==, so the same rule serves byte vectors and Tail.
template <class Value>
Take take(const Value& base, const Value& ours, const Value& theirs) {
    // Asked first, so that the same change on both sides is no conflict: base 1, ours 30, theirs
    // 30 keeps ours, as does theirs 1. With ours 1 and theirs 40 the next line gives theirs, and
    // 30 against 40 falls through to a conflict.
    if (theirs == base || theirs == ours) return Take::Ours;
    if (ours == base) return Take::Theirs;
    return Take::Conflict;
}

// The units of one slot, in offset order: each field whole, each reserved
// byte alone.
struct Unit {
    std::size_t offset, size;
    const SlotField* field;
};

// Built on the first call and shared by all slots. Each unit starts where the one before it ends,
// so they leave no gap and no byte is merged twice.
const std::vector<Unit>& slotUnits() {
    static const std::vector<Unit> units = [] {
        std::vector<Unit> all;
        for (std::size_t at = 0; at < kSlotSize;) {
            // The walk steps over a field's whole size and so meets the next one at its first
            // byte: a field of 2 bytes at offset 10 leads on to offset 12.
            if (const SlotField* f = fieldAt(at)) {
                all.push_back({at, f->field->size, f});
                at += f->field->size;
            } else {
                all.push_back({at, 1, nullptr});
                ++at;
            }
        }
        return all;
    }();
    return units;
}

std::string shownBytes(const SaveImage& image, std::size_t from, std::size_t count) {
    return hex(image.bytes.data() + from, count);
}

}  // namespace

MergeResult mergeSaves(std::span<const std::uint8_t> base, std::span<const std::uint8_t> ours,
                       std::span<const std::uint8_t> theirs) {
    const SaveImage b = imageOfBytes(base), o = imageOfBytes(ours), t = imageOfBytes(theirs);
    // Starting from ours means that Take::Ours and a conflict both need no copying.
    SaveImage merged = o;
    MergeResult result;
    auto apply = [&](Take what, std::size_t from, std::size_t count, MergeConflict conflict) {
        if (what == Take::Theirs) {
            std::copy_n(t.bytes.begin() + static_cast<std::ptrdiff_t>(from), count,
                        merged.bytes.begin() + static_cast<std::ptrdiff_t>(from));
            // Counts units, not bytes: a whole slot taken from theirs adds one, just as a single
            // field does.
            ++result.fromTheirs;
        } else if (what == Take::Conflict) {
            result.conflicts.push_back(conflict);
        }
    };
    for (int game = 0; game < kSlotCount; ++game) {
        const std::size_t start = kSlotSize * static_cast<std::size_t>(game);
        // True when either side differs from the base in being empty. Merged field by field, such
        // a slot could mix a game's values with those of an empty slot. If theirs emptied a game
        // in which ours changed one field, the whole slot is one conflict and ours stays.
        const bool emptied = b.slot(game).isEmpty() != o.slot(game).isEmpty() ||
                             b.slot(game).isEmpty() != t.slot(game).isEmpty();
        if (emptied) {
            // A game made or taken away is no field's change: the slot as one.
            apply(take(bytesAt(b, start, kSlotSize), bytesAt(o, start, kSlotSize),
                       bytesAt(t, start, kSlotSize)),
                  start, kSlotSize, {game, nullptr, 0, true});
            continue;
        }
        for (const Unit& unit : slotUnits())
            apply(take(bytesAt(b, start + unit.offset, unit.size),
                       bytesAt(o, start + unit.offset, unit.size),
                       bytesAt(t, start + unit.offset, unit.size)),
                  start + unit.offset, unit.size, {game, unit.field, unit.offset, false});
    }
    // The length and the bytes after the games, as one.
    const Tail baseTail = tailOf(base), ourTail = tailOf(ours), theirTail = tailOf(theirs);
    // Does not go through apply(), because the tail is no part of the images; a conflict here is
    // marked by game -1.
    const Take tailTake = take(baseTail, ourTail, theirTail);
    if (tailTake == Take::Conflict) result.conflicts.push_back({-1, nullptr, 0, false});
    if (tailTake == Take::Theirs) ++result.fromTheirs;
    // A conflict falls to ours here too.
    const Tail& tail = tailTake == Take::Theirs ? theirTail : ourTail;
    result.merged.assign(merged.bytes.begin(), merged.bytes.end());
    if (tail.length < kImageSize)
        result.merged.resize(tail.length);
    else
        result.merged.insert(result.merged.end(), tail.bytes.begin(), tail.bytes.end());
    return result;
}

std::string conflictLine(std::span<const std::uint8_t> base, std::span<const std::uint8_t> ours,
                         std::span<const std::uint8_t> theirs, const MergeConflict& conflict) {
    // Has to come first, since a game of -1 names no slot to read.
    if (conflict.game < 0)
        return "length and bytes after the games: base " +
               lengthText(base.size(), kLongestSaveFile) + ", ours " +
               lengthText(ours.size(), kLongestSaveFile) + ", theirs " +
               lengthText(theirs.size(), kLongestSaveFile) + " bytes; ours kept";
    const SaveImage b = imageOfBytes(base), o = imageOfBytes(ours), t = imageOfBytes(theirs);
    auto shown = [&](const SaveImage& image) {
        SlotView slot = image.slot(conflict.game);
        if (conflict.wholeGame) return std::string(slot.isEmpty() ? "empty" : "a game");
        // A reserved byte has no field to describe it, so it is shown as two hex digits.
        if (conflict.field == nullptr)
            return shownBytes(
                image, kSlotSize * static_cast<std::size_t>(conflict.game) + conflict.offset, 1);
        return describeValue(slot, *conflict.field);
    };
    const std::string name = conflict.wholeGame          ? "the whole game"
                             : conflict.field == nullptr ? "byte " + std::to_string(conflict.offset)
                                                         : conflict.field->name();
    return fieldTitle(conflict.game, name) + ": base " + shown(b) + ", ours " + shown(o) +
           ", theirs " + shown(t) + "; ours kept";
}
