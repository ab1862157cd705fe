// The JSON Schema (draft 2020-12) of the export document, made from the
// field catalogue with the export's own key names, so that the two cannot
// drift apart. tools/make_export_schema writes it; the committed copy is
// doc/quelm-save.schema.json.
#pragma once

#include <string>

// The schema as JSON text, two blanks per level, ending in a newline.
std::string exportSchema();
