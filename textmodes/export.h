// --export: the whole save file as one JSON document, every game with its
// fields by name, the labels the screens give their values, and its bytes.
#pragma once

#include <optional>
#include <string>

#include "savedata/save_image.h"
#include "textmodes/source_record.h"

// The export document of an image, as JSON text; with `source`, the record
// of the file it was taken from, at the top level as "source": {"length":
// N, "sha256": "..."}.
std::string exportDocument(const SaveImage& image,
                           const std::optional<SourceRecord>& source = std::nullopt);
