// A JSON patch (a document in the export's form that names only the fields
// to change) read strictly and applied to an image: the image as patched,
// or every error, each with its code, its place and the field.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "savedata/save_image.h"
#include "textmodes/source_record.h"
#include "textmodes/strict_json.h"

// One error of an import, as a script reads it: a stable code (the manual
// lists them), where it is (a JSON Pointer into the document, or the line
// and column of a fault in its JSON), the game and the field (or what is
// wrong where no field is), and what is wrong.
struct ImportError {
    std::string code;
    std::string pointer;
    std::optional<JsonPlace> place;
    int game = -1;      // -1: no game
    std::string field;  // "pilots[6].kills"; "the format marker"; empty for a whole game
    std::string message;
    std::string finding = {};  // a value --check would report: the code it gives it
};

// The error as a line gives it after the document's name: "LINE:COLUMN:
// MESSAGE" (for a fault in the JSON, after "DOC:"), else "POINTER, GAME
// FIELD: MESSAGE" (after "DOC: "), outside text escaped.
std::string errorText(const ImportError& error);

// A patch applied to `image`: the image as patched, or the errors. A
// document that is not JSON, or has a key twice in one object, has one
// error, placed by line and column. The first hundred errors are listed,
// the others counted.
struct PatchResult {
    SaveImage patched;
    std::vector<ImportError> errors;
    std::size_t unlisted = 0;
    // The export's record of the file it was taken from, when the document has one.
    std::optional<SourceRecord> source;
};
PatchResult applyPatch(const SaveImage& image, const std::string& document);
