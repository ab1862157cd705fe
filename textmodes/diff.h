// --diff: the fields in which two saves differ.
#pragma once

#include <string>
#include <vector>

#include "savedata/save_image.h"

// One line per field in which `after` differs from `before`
// ("game 0 pilots[6].kills: 23 -> 24"); reserved bytes by their offset.
std::vector<std::string> differences(const SaveImage& before, const SaveImage& after);
