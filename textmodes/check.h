// --check: the values of a save that the screens cannot show as they are,
// or that the editor's edits would not make.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"

// One line per damaged value of the occupied games: "game G FIELD: VALUE:
// what it means". `shown` names the catalogue entries in the order the
// editor shows them; a value outside the bounds of its edits is reported in
// that order, after the others.
std::vector<std::string> checkImage(const SaveImage& image,
                                    std::span<const CatalogueField* const> shown);
