// What an import tells, in one of two forms: as text (the changes and the
// last line on standard output, errors and notes on standard error, as a
// person reads them), or, with --json, as JSON Lines on standard output,
// each object with its stable code and ending with one {"result": ...}, so
// that a script reads the outcome without parsing English.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "platform/escape_text.h"
#include "savedata/save_image.h"
#include "textmodes/field_values.h"
#include "textmodes/patch.h"

// The results an import ends with.
inline constexpr const char* kSaved = "saved";               // the save file written
inline constexpr const char* kWritten = "written";           // --output written
inline constexpr const char* kNoChange = "no-change";        // nothing to write
inline constexpr const char* kWouldChange = "would-change";  // a dry run that would write
inline constexpr const char* kRefused = "refused";           // the document refused
inline constexpr const char* kFailed = "failed";             // a file, or the command line

class ImportReport {
  public:
    // `document`: the document's name, for the text of its errors.
    // `outputTaken`: standard output carries the patched file (--output -),
    // so the lines meant for it go to standard error.
    ImportReport(std::ostream& out, std::ostream& err, Charset charset, bool json,
                 std::string document, bool outputTaken = false);

    // The errors of a document (and how many more were not listed).
    void errors(const std::vector<ImportError>& found, std::size_t unlisted);
    // A failure that is not the document's content: its code and its line
    // ("quelm: ..."), in JSON with the fields given.
    void problem(const char* code, const std::string& line, const Json& fields = Json::object());
    // A file that could not be read, with the system's reason, and its line.
    void unreadable(const std::string& file, const ReadFailure& why, const std::string& line);
    // The document's name, once it is known, for the text of its errors.
    void setDocument(const std::string& document);
    // A note for standard error after the outcome (what each file holds,
    // a file of another length): as it is, or {"code": "note", "message"}.
    void note(const std::string& line);
    // Every change from `before` to `after`.
    void changes(const SaveImage& before, const SaveImage& after);
    // The patched file itself, on standard output (--output -).
    void fileBytes(std::span<const std::uint8_t> bytes);
    // The last line, on standard output (`toOutput`) or standard error (no
    // line when it is empty), or the {"result": ...} object; returns
    // `status`. A last line for
    // standard output that it cannot take goes to standard error as well,
    // so that a save is never reported only as an output that failed.
    int finish(const char* result, const std::string& line, bool toOutput, int status);

  private:
    void jsonLine(const Json& object);
    void outputLine(const std::string& line);

    std::ostream& out_;
    std::ostream& err_;
    Charset charset_;
    bool json_;
    std::string document_;  // escaped
    bool outputTaken_;
};
