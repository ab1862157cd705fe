// --import: a JSON patch (a document in the export's form that names only
// the fields to change) checked against the save as read, applied, and saved
// as ESC saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "savedata/save_image.h"
#include "savedata/save_result.h"
#include "textmodes/source_record.h"

// A patch longer than this is not one: even a whole export is far shorter.
inline constexpr std::size_t kMaxDocument = 16u << 20;

// A patch applied to `image`: the image as patched, or the errors, each
// naming the document location and the field. A document that is not JSON,
// or has a key twice in one object, has one error that begins with its
// place, "LINE:COLUMN: " (`placed`).
struct PatchResult {
    SaveImage patched;
    std::vector<std::string> errors;
    bool placed = false;
    // The export's record of the file it was taken from, when the document has one.
    std::optional<SourceRecord> source;
};
PatchResult applyPatch(const SaveImage& image, const std::string& document);

// The files of an import, as the command line named them.
struct ImportFiles {
    std::string document;  // the patch, named in its errors
    std::string save, backup;
};

// Applies `document` to the save as loaded (`asRead`, from the file's bytes
// `fileAsRead`) and saves the result with the file as read as its backup,
// byte for byte, unless the file changed on disk since. A document whose
// "source" record is not the file as read was exported from another state
// of the file: nothing is applied, and `err` says how to go on. Writes the
// differences and the outcome to `out`, the patch's errors, a failed save's
// notes and a note on a file of another length than 6624 to `err`. Returns 0
// (saved, or nothing to change), kTextModeTrouble, or 128 + a signal held off
// during the save. A dry run writes nothing: it lists the differences the
// import would make and returns 0 when there are none, kTextModeFound when
// there are, as diff does.
int importDocument(FileAccess& files, const ImportFiles& names, const std::string& document,
                   const SaveImage& asRead, std::span<const std::uint8_t> fileAsRead, bool dryRun,
                   std::ostream& out, std::ostream& err, Charset charset = Charset::Utf8);

// The last line of a mode that writes, on `out` in `charset`, or on `err`
// when `out` cannot take it; returns `status`.
int lastLine(const std::string& line, std::ostream& out, std::ostream& err, Charset charset,
             int status);

// For a text mode's save (--import, --restore): when it did not save, says
// why on `err` (changed on disk, a signal, or what each file holds) and
// gives the mode's status; nothing when it saved (the caller then says
// what it did, and the file states).
std::optional<int> notSavedStatus(const SaveResult& result, const std::string& savePath,
                                  const std::string& backupPath, std::ostream& err);
