// --check --json and --diff --json: one JSON object per file (per pair for
// --diff) on one line, each finding or difference with its place as a JSON
// Pointer into the export document of the file, its values and labels.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "savedata/save_image.h"
#include "textmodes/check.h"
#include "textmodes/diff.h"
#include "textmodes/field_values.h"

// {"file": NAME, "findings": [{"code", "pointer", "game", "field", "value",
// "label" (where the field has one), "message"}, ...]}. A file of another
// length than 6624 bytes has that first, as {"code": "file-length",
// "pointer": "/source/length", "field": "length", "value": LENGTH,
// "message"}, the place of the length in the export's source record.
std::string checkJsonLine(const std::string& file, std::size_t length, const SaveImage& image,
                          const std::vector<Finding>& findings);

// One difference as --diff --json and --import --json give it: {"pointer",
// "game", "field", "old", "new", labels, "message"}, as described below.
Json differenceJson(const SaveImage& before, const SaveImage& after, const Difference& d);

// {"oldFile": A, "newFile": B, "differences": [{"pointer", "game",
// "field", "old", "new", "oldLabel" and "newLabel" (where the field has
// them), "message"}, ...]}. A byte with no place in the export (a reserved
// byte, a navigation entry after both files' end marker) has the pointer
// "/games/N/bytes" and its "offset" in the slot; a text whose bytes differ
// only after its NUL, the pointer of its bytes and the bytes in hex. A
// difference of the files themselves (`file`) comes first: their lengths
// under "/source/length", or their bytes after the games under
// "/source/sha256", with the files' digests and the first "offset" that
// differs. `oldBytes` and `newBytes` are the files as read.
std::string diffJsonLine(const std::string& oldFile, const std::string& newFile,
                         std::span<const std::uint8_t> oldBytes,
                         std::span<const std::uint8_t> newBytes, const SaveImage& before,
                         const SaveImage& after, const std::optional<FileDifference>& file,
                         const std::vector<Difference>& differences);

// {"file": NAME, "code": "unreadable", "error": "unable to open", "reason":
// WHY, "folder": WHERE}, for a file that could not be read (the reason and
// the folder where known), so that a script need not read standard error.
std::string unreadableJsonLine(const std::string& file, const ReadFailure& why);
