// --diff: the fields in which two saves differ.
#pragma once

#include <cstddef>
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

// One line per difference ("game 0 pilots[6].kills: 23 -> 24"); reserved
// bytes by their offset ("game 0 byte 812: 00 -> 01"), a text's bytes as
// "game 0 gameName bytes: HEX -> HEX".
std::vector<std::string> differences(const SaveImage& before, const SaveImage& after);
