// The JSON Schemas (draft 2020-12) of the two documents, made from the
// field catalogue with the documents' own key names, so that they cannot
// drift apart from the program: the export document, which --export prints
// (a damaged file's export too), and the import document, which --import
// takes, with every width, table, bound and text it enforces on a value of
// its own. tools/make_export_schema writes them; the committed copies are
// doc/quelm-save.schema.json and doc/quelm-import.schema.json.
#pragma once

#include <string>

// Each as JSON text, two blanks per level, ending in a newline.
std::string exportSchema();
std::string importSchema();
