// --check: the values of a save that the screens cannot show as they are,
// or that the editor's edits would not make.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"

// One damaged value: the game, the field and what its value means.
struct Finding {
    int game;
    const SlotField* field;
    std::string meaning;
};

// Every damaged value of the occupied games. `shown` names the catalogue
// entries in the order the editor shows them; a value outside the bounds of
// its edits is reported in that order, after the others.
std::vector<Finding> checkFindings(const SaveImage& image,
                                   std::span<const CatalogueField* const> shown);

// One line per finding: "game G FIELD: VALUE: what it means".
std::vector<std::string> findingLines(const SaveImage& image, const std::vector<Finding>& found);

// The lines of every finding.
std::vector<std::string> checkImage(const SaveImage& image,
                                    std::span<const CatalogueField* const> shown);

// The finding on a save file of `length` bytes, read up to one byte past
// `longestRead`, when that is not 6624: "length: 6632 bytes: long by 8 (a
// save file has 6624)", or empty, or short by N. Empty text for 6624.
std::string lengthFinding(std::size_t length, std::size_t longestRead);
