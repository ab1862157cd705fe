// --export: the whole save file as one JSON document, every game with its
// fields by name, the labels the screens give their values, and its bytes.
#pragma once

#include <string>

#include "savedata/save_image.h"

// The export document of an image, as JSON text.
std::string exportDocument(const SaveImage& image);
