/*
 * Compares two saves on two levels: the games slot by slot, and the files by length and by what
 * follows the games. differencesOf records only where slots differ, not the values, so the text
 * functions read both images again and need the same pair in the same order. The file comparison
 * works on raw bytes and does not look inside the games.
 */
#include "textmodes/diff.h"

#include <algorithm>

#include "textmodes/check.h"
#include "textmodes/field_values.h"

std::vector<Difference> differencesOf(const SaveImage& before, const SaveImage& after) {
    std::vector<Difference> out;
    for (int game = 0; game < kSlotCount; ++game) {
        SlotView a = before.slot(game), b = after.slot(game);
        if (std::equal(a.bytes(), a.bytes() + kSlotSize, b.bytes())) continue;
        std::size_t next = 0;  // reserved bytes are reported in offset order with the fields
        auto reservedUpTo = [&](std::size_t end) {
            for (; next < end; ++next)
                if (reservedByte(next) && a.bytes()[next] != b.bytes()[next])
                    out.push_back({game, nullptr, next, false});
        };
        for (const SlotField& f : slotFields()) {
            reservedUpTo(f.offset);
            const std::size_t size = f.field->size;
            // Moved on before the comparison, so an equal field is passed too. With a 2-byte field
            // at 10, next becomes 12; the max keeps it from going back and reporting a reserved
            // byte twice.
            next = std::max<std::size_t>(next, f.offset + size);
            if (std::equal(a.bytes() + f.offset, a.bytes() + f.offset + size, b.bytes() + f.offset))
                continue;
            // A text whose bytes differ after its NUL reads the same.
            const bool textBytes = describeValue(a, f) == describeValue(b, f);
            // Only a text can have textBytes set: a number whose bytes differ also prints
            // differently.
            out.push_back({game, &f, f.offset, textBytes});
        }
        // Reserved bytes behind the last field have no later field to trigger their report.
        reservedUpTo(kSlotSize);
    }
    return out;
}

std::string differenceText(const SaveImage& before, const SaveImage& after, const Difference& d) {
    SlotView a = before.slot(d.game), b = after.slot(d.game);
    // A null field must be tested first, as the size below is read through it.
    if (d.field == nullptr || d.textBytes) {
        const std::size_t size = d.field == nullptr ? 1 : d.field->field->size;
        return hex(a.bytes() + d.offset, size) + " -> " + hex(b.bytes() + d.offset, size);
    }
    return describeValue(a, *d.field) + " -> " + describeValue(b, *d.field);
}

std::string differenceLine(const SaveImage& before, const SaveImage& after, const Difference& d) {
    const std::string name = d.field == nullptr ? "byte " + std::to_string(d.offset)
                             : d.textBytes      ? d.field->name() + " bytes"
                                                : d.field->name();
    return fieldTitle(d.game, name) + ": " + differenceText(before, after, d);
}

std::vector<std::string> differences(const SaveImage& before, const SaveImage& after) {
    std::vector<std::string> out;
    for (const Difference& d : differencesOf(before, after))
        out.push_back(differenceLine(before, after, d));
    return out;
}

std::optional<FileDifference> fileDifference(std::span<const std::uint8_t> before,
                                             std::span<const std::uint8_t> after) {
    // Unequal lengths settle it: no bytes are compared and the offset stays 0 without meaning.
    if (before.size() != after.size()) return FileDifference{true, before.size(), after.size(), 0};
    // Equal files no longer than the games skip this loop, even if their games differ. Two files
    // of 6637 bytes that first differ at 6630 give offset 6630.
    for (std::size_t at = kImageSize; at < before.size(); ++at)
        if (before[at] != after[at]) return FileDifference{false, before.size(), after.size(), at};
    return std::nullopt;
}

std::string fileDifferenceText(const FileDifference& d, std::size_t longestRead) {
    if (d.length)
        return lengthText(d.oldLength, longestRead) + " -> " + lengthText(d.newLength, longestRead);
    return "differ from file byte " + std::to_string(d.offset) + " on";
}

const char* fileDifferenceField(const FileDifference& d) {
    return d.length ? "length" : "bytes after the games";
}

std::string fileDifferenceLine(const FileDifference& d, std::size_t longestRead) {
    return std::string(fileDifferenceField(d)) + ": " + fileDifferenceText(d, longestRead);
}
