/*
 * Renders what an import does in one of two forms fixed at construction: JSON objects, one per
 * line on the output stream, or plain lines split between output and error. Callers of problem and
 * note supply the plain wording, and the JSON message is derived from it. Plain lines meant for
 * output move to the error stream when the output is taken by the file's bytes. finish reports the
 * result and returns the status it was given, so a caller can return it directly.
 */
#include "textmodes/import_report.h"

#include <ostream>

#include "textmodes/diff.h"
#include "textmodes/field_values.h"
#include "textmodes/import.h"
#include "textmodes/json_results.h"

ImportReport::ImportReport(std::ostream& out, std::ostream& err, Charset charset, bool json,
                           std::string document, bool outputTaken)
    : out_(out),
      err_(err),
      charset_(charset),
      json_(json),
      document_(escapeText(document)),
      outputTaken_(outputTaken) {}

void ImportReport::jsonLine(const Json& object) {
    out_ << jsonText(object) << "\n";
}

void ImportReport::outputLine(const std::string& line) {
    (outputTaken_ ? err_ : out_) << inCharset(line, charset_) << "\n";
}

void ImportReport::errors(const std::vector<ImportError>& found, std::size_t unlisted) {
    if (json_) {
        for (const ImportError& error : found) {
            Json object = {{"code", error.code}};
            // A place in the document's text wins over the pointer, so an object has one or the
            // other. A negative game number means that no game is named.
            if (error.place) {
                object["line"] = error.place->line;
                object["column"] = error.place->column;
            } else {
                object["pointer"] = error.pointer;
            }
            if (error.game >= 0) object["game"] = error.game;
            if (!error.field.empty()) object["field"] = error.field;
            if (!error.finding.empty()) object["finding"] = error.finding;
            object["message"] = error.message;
            jsonLine(object);
        }
        if (unlisted > 0)
            jsonLine({{"code", "unlisted"},
                      {"count", unlisted},
                      {"message", std::to_string(unlisted) + " more errors, not listed"}});
        return;
    }
    // Standard error writes at once what it is given: the lines go in
    // blocks, so that a document with a great many errors is not reported
    // a few bytes per write.
    std::string block;
    // A block goes out once it reaches 65536 bytes; the write after the loop sends the remainder.
    auto add = [&](const std::string& text) {
        block += "quelm: " + document_ + text + "\n";
        if (block.size() >= 1u << 16) {
            err_ << block;
            block.clear();
        }
    };
    for (const ImportError& error : found) add((error.place ? ":" : ": ") + errorText(error));
    if (unlisted > 0) add(": " + std::to_string(unlisted) + " more errors, not listed");
    err_ << block;
}

void ImportReport::problem(const char* code, const std::string& line, const Json& fields) {
    if (!json_) {
        err_ << line << "\n";
        return;
    }
    // The object keeps insertion order, so the code comes first and the message last. A key named
    // "code" in the fields would replace the one set here.
    Json object = {{"code", code}};
    for (const auto& [key, value] : fields.items()) object[key] = value;
    // The line without the program's name before it.
    object["message"] = line.starts_with("quelm: ") ? line.substr(7) : line;
    jsonLine(object);
}

void ImportReport::unreadable(const std::string& file, const ReadFailure& why,
                              const std::string& line) {
    // The details come from an existing JSON line; its code and error are removed, since problem
    // sets the code itself and gives the line as the message.
    Json fields = Json::parse(unreadableJsonLine(file, why));
    fields.erase("code");
    fields.erase("error");
    problem("unreadable", line, fields);
}

void ImportReport::setDocument(const std::string& document) {
    document_ = escapeText(document);
}

void ImportReport::note(const std::string& line) {
    if (json_)
        jsonLine(
            {{"code", "note"}, {"message", line.starts_with("quelm: ") ? line.substr(7) : line}});
    else
        err_ << line << "\n";
}

void ImportReport::changes(const SaveImage& before, const SaveImage& after) {
    for (const Difference& d : differencesOf(before, after)) {
        if (json_) {
            Json object = {{"code", "change"}};
            // Copied key by key into an object that already has its code, so that the code leads
            // the line.
            const Json entry = differenceJson(before, after, d);
            for (const auto& [key, value] : entry.items()) object[key] = value;
            jsonLine(object);
        } else {
            outputLine(differenceLine(before, after, d));
        }
    }
}

void ImportReport::fileBytes(std::span<const std::uint8_t> bytes) {
    // Written raw, since a charset conversion or an added line end would alter the save.
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

int ImportReport::finish(const char* result, const std::string& line, bool toOutput, int status) {
    // In JSON the result goes to the output stream whatever toOutput says.
    if (json_) {
        jsonLine({{"result", result}, {"message", line}, {"status", status}});
        if (!out_.flush()) err_ << "quelm: " << line << "\n";
        return status;
    }
    if (!toOutput) {
        // Callers pass an empty line when problem has already given the reason.
        if (!line.empty()) err_ << "quelm: " << line << "\n";
        return status;
    }
    return lastLine(line, outputTaken_ ? err_ : out_, err_, charset_, status);
}
