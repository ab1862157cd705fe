// --import: a JSON patch (patch.h) applied to a save file as read, refused
// where it would write a value that --check would report and the file did
// not already hold (unless forced), then saved as ESC saves, written to
// another file with no backup, or only listed (a dry run).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

#include "files/file_access.h"
#include "savedata/field_catalogue.h"
#include "savedata/save_image.h"
#include "savedata/save_result.h"
#include "textmodes/import_report.h"

// A patch longer than this is not one: even a whole export is far shorter.
inline constexpr std::size_t kMaxDocument = 16u << 20;

// What becomes of the patched save.
enum class ImportWrite {
    Save,    // saved as ESC saves: the file as read to the backup, then the patched file
    DryRun,  // listed, nothing written
    Output,  // written whole to another file, or standard output; no backup
};

// The files of an import, as the disk names them.
struct ImportFiles {
    std::string document;  // the patch, named in its errors
    std::string save, backup;
    std::string saveName;  // the save file's base name; empty for standard input
    std::string output;    // Output: the file, or "-" for standard output
};

struct ImportOptions {
    ImportWrite write = ImportWrite::Save;
    // Writes values --check would report all the same (not those outside
    // a field's width or table, nor texts the screens cannot show, which no
    // import writes).
    bool force = false;
    // The catalogue fields in the order the editor shows them, as --check
    // reports them.
    std::span<const CatalogueField* const> shown;
};

// Applies `document` to the save as loaded (`asRead`, from the file's bytes
// `fileAsRead`) and writes the result as `options` asks, telling `report`
// what it did. A document whose "source" record is not the file as read
// was exported from another state of the file (stale-export) or from
// another file (other-file): nothing is applied. Returns 0 (done, or
// nothing to change), kTextModeFound (a dry run that would change),
// kTextModeTrouble, or 128 + a signal held off while a file was written.
int importDocument(FileAccess& files, const ImportFiles& names, const std::string& document,
                   const SaveImage& asRead, std::span<const std::uint8_t> fileAsRead,
                   const ImportOptions& options, ImportReport& report);

// The last line of a mode that writes, on `out` in `charset`, or on `err`
// when `out` cannot take it; returns `status`.
int lastLine(const std::string& line, std::ostream& out, std::ostream& err, Charset charset,
             int status);

// For a text mode's save (--restore): when it did not save, says why on
// `err` (changed on disk, a signal, or what each file holds) and gives the
// mode's status; nothing when it saved (the caller then says what it did,
// and the file states).
std::optional<int> notSavedStatus(const SaveResult& result, const std::string& savePath,
                                  const std::string& backupPath, std::ostream& err);
