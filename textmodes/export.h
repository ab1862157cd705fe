// --export: the whole save file as one JSON document, every game with its
// fields by name, the labels the screens give their values, and its bytes.
#pragma once

#include <optional>
#include <string>

#include "savedata/save_image.h"
#include "textmodes/source_record.h"

// The export document of an image, as JSON text: with two blanks per level
// and a newline at its end, or `compact` on one line (without the newline);
// with `source`, the record of the file it was taken from, at the top level
// as "source": {"length": N, "sha256": "...", "name": "..."} (the name where
// the record has one).
std::string exportDocument(const SaveImage& image,
                           const std::optional<SourceRecord>& source = std::nullopt,
                           bool compact = false);
