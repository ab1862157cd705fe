// --diff: the fields in which two saves differ.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"

// One difference between two saves: a field, or a reserved byte.
struct Difference {
    int game;
    const SlotField* field;  // nullptr for a reserved byte
    std::size_t offset;      // in the slot: the field's first byte, or the reserved byte
    bool textBytes;          // a text that reads the same, its bytes after the NUL differ
};

// Every difference, game by game in offset order.
std::vector<Difference> differencesOf(const SaveImage& before, const SaveImage& after);

// What changed: "23 -> 24", "\"Ace\" -> \"Aces\"", or bytes in hex.
std::string differenceText(const SaveImage& before, const SaveImage& after, const Difference& d);

// The line of one difference, as `differences` gives it.
std::string differenceLine(const SaveImage& before, const SaveImage& after, const Difference& d);

// One line per difference ("game 0 pilots[6].kills: 23 -> 24"); reserved
// bytes by their offset ("game 0 byte 812: 00 -> 01"), a text's bytes as
// "game 0 gameName bytes: HEX -> HEX".
std::vector<std::string> differences(const SaveImage& before, const SaveImage& after);

// How two files differ as files, beside their games: in length, or, at one
// length, in the bytes after the 6624 of the games. The games alone cannot
// show either (a file cut short reads as one padded with zeros), and a
// script that trusts "no difference" must not be told two files are the
// same that cmp tells apart.
struct FileDifference {
    bool length;  // the lengths differ; else the bytes after the games do
    std::size_t oldLength, newLength;
    std::size_t offset;  // the bytes after the games: the first file byte that differs
};

// The difference of two files as read, each up to `longestRead` + 1 bytes
// (a longer file shows as "more than `longestRead`"); nothing when their
// lengths and their bytes after the games are the same.
std::optional<FileDifference> fileDifference(std::span<const std::uint8_t> before,
                                             std::span<const std::uint8_t> after);

// What differs, as differenceText says it: "6624 -> 6637", or "differ from
// file byte 6630 on".
std::string fileDifferenceText(const FileDifference& d, std::size_t longestRead);

// The field the difference is in, "length" or "bytes after the games".
const char* fileDifferenceField(const FileDifference& d);

// "length: 6624 -> 6637": the line comes before the games' differences.
std::string fileDifferenceLine(const FileDifference& d, std::size_t longestRead);
