/*
 * Carries a patch from document text to a written save, stopping at the first stage that objects.
 * importDocument applies the patch in memory, then refuses on a foreign or outdated source record,
 * on errors in the edits and, unless forced, on findings the edits would introduce. What passes
 * goes to another file or standard output, ends as no change or a dry run, or is saved with a
 * backup. The stages tell the ImportReport what happened, and the number returned is the exit
 * status.
 */
#include "textmodes/import.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <tuple>
#include <variant>

#include "platform/escape_text.h"
#include "platform/fatal_exit.h"
#include "savedata/save_file.h"
#include "textmodes/check.h"
#include "textmodes/exit_status.h"
#include "textmodes/field_values.h"

namespace {

std::string stateOf(const SourceRecord& record) {
    return std::to_string(record.length) + " bytes, SHA-256 " + record.sha256;
}

// An export of another file, or of another state of this one: its values,
// and what it leaves out, say nothing true about the file as it is now.
// False when the record is the file as read (or there is none).
bool staleExport(const PatchResult& patch, const ImportFiles& names,
                 std::span<const std::uint8_t> fileAsRead, ImportReport& report) {
    // A document without a source record is tied to no state of the file, so it is applied to
    // whatever was read.
    if (!patch.source) return false;
    const SourceRecord now = sourceOf(fileAsRead, names.saveName);
    if (patch.source->sameBytes(now)) return false;
    const std::string doc = escapeText(names.document), save = escapeText(names.save);
    const Json fields = {{"pointer", "/source"}};
    // The names only choose the message, once the bytes are found to differ. With either name
    // missing, as for standard input, another file cannot be told from an older state, so the
    // stale-export wording is used.
    if (!patch.source->name.empty() && !names.saveName.empty() &&
        patch.source->name != names.saveName) {
        report.problem("other-file",
                       "quelm: " + doc + " was exported from " + escapeText(patch.source->name) +
                           ", not from " + save + ": the export's \"source\" says " +
                           stateOf(*patch.source) + "; " + save + " has " + stateOf(now),
                       fields);
        report.note("quelm: export " + save +
                    " and make the changes in its export, or remove "
                    "\"source\" from " +
                    doc + " to apply the document to " + save + " as it is");
        return true;
    }
    report.problem("stale-export",
                   "quelm: " + save + " changed since " + doc +
                       " was exported from it: the export's \"source\" says " +
                       stateOf(*patch.source) + "; the file now has " + stateOf(now),
                   fields);
    report.note(
        "quelm: export it again and make the changes in the new export, or remove "
        "\"source\" from " +
        doc + " to apply the document to the file as it is now");
    return true;
}

// The findings of --check that the patched file has and the file as read
// did not: a value the edits would not make, or one that leaves the game
// out of its campaign's plan, is written only when forced.
std::vector<ImportError> newFindings(const SaveImage& asRead, const SaveImage& patched,
                                     std::span<const CatalogueField* const> shown) {
    // Two findings count as the same when game, field offset and kind agree; the value is not part
    // of the key. A finding the file already had in game 2 therefore does not block an edit to
    // game 5.
    auto keyOf = [](const Finding& f) { return std::tuple(f.game, f.field->offset, f.kind); };
    std::set<std::tuple<int, std::uint16_t, FindingKind>> had;
    for (const Finding& finding : checkFindings(asRead, shown)) had.insert(keyOf(finding));
    std::vector<ImportError> found;
    for (const Finding& finding : checkFindings(patched, shown)) {
        if (had.count(keyOf(finding)) != 0) continue;
        const SlotField& f = *finding.field;
        // The place is left empty because the finding comes from the patched image, not from a
        // line of the document; the pointer locates it instead.
        ImportError error{"new-finding",
                          pointerOf(finding.game, f),
                          std::nullopt,
                          finding.game,
                          f.name(),
                          describeValue(patched.slot(finding.game), f) + ": " + finding.meaning +
                              "; --check would report it, --force writes it all the same",
                          findingCode(finding.kind)};
        found.push_back(std::move(error));
    }
    return found;
}

// When `result` is no save: says why (changed on disk, a signal, or what
// each file holds) and gives the status; nothing when it saved.
std::optional<int> notSaved(const SaveResult& result, const std::string& savePath,
                            const std::string& backupPath, ImportReport& report) {
    if (std::holds_alternative<ChangedOnDisk>(result)) {
        report.problem("changed-on-disk", "quelm: " + escapeText(savePath) +
                                              " changed since it was read; nothing written");
        return report.finish(kFailed, "", false, kTextModeTrouble);
    }
    // The status carries the signal's number: 128 + 15 = 143 for SIGTERM.
    if (const EndedBySignal* ended = std::get_if<EndedBySignal>(&result))
        return report.finish(kFailed, "nothing written", false, signalExitStatus(ended->signal));
    if (std::holds_alternative<NotSaved>(result)) {
        report.problem("unwritable", "quelm: Unable to save changes");
        for (const std::string& note : fileStateNotes(savePath, backupPath, result))
            report.note(note);
        return report.finish(kFailed, "", false, kTextModeTrouble);
    }
    return std::nullopt;
}

// The save as ESC saves it: the file as read to the backup, then the
// patched file, provided nobody wrote the file since it was read here.
int save(FileAccess& files, const ImportFiles& names, const SaveImage& asRead,
         std::span<const std::uint8_t> fileAsRead, const SaveImage& patched, ImportReport& report) {
    // The bytes and the image are both needed: the backup gets the bytes as they were read, the
    // save file gets the patched image. The mark makes the history show this save as an import.
    const SaveResult result = writeSaveFiles(files, names.save, names.backup, fileAsRead, patched,
                                             std::nullopt, HistoryMark{MadeBy::Import});
    if (std::optional<int> status = notSaved(result, names.save, names.backup, report))
        return *status;
    // std::get throws on any other alternative, so a new kind of failure in SaveResult has to be
    // handled in notSaved first.
    const Saved& saved = std::get<Saved>(result);
    report.changes(asRead, patched);
    // A signal held off during the write does not undo the save: the result is still kSaved, and
    // the exit status tells of the signal, such as 130 for an interrupt (128 + 2).
    const int status = report.finish(
        kSaved,
        escapeText(names.save) + ": saved; the file as read is in " + escapeText(names.backup),
        true, saved.heldSignal != 0 ? signalExitStatus(saved.heldSignal) : 0);
    for (const std::string& note : fileStateNotes(names.save, names.backup, result))
        report.note(note);
    return status;
}

// The patched file whole in another file, or on standard output.
int output(FileAccess& files, const ImportFiles& names, const SaveImage& asRead,
           const SaveImage& patched, ImportReport& report) {
    const std::vector<std::uint8_t> bytes(patched.bytes.begin(), patched.bytes.end());
    const std::string target = names.output == "-" ? "standard output" : escapeText(names.output);
    const std::string what =
        patched == asRead
            ? ": written, no change from " + escapeText(names.save)
            : ": written with the changes; " + escapeText(names.save) + " is as it was";
    if (names.output == "-") {
        report.changes(asRead, patched);
        report.fileBytes(bytes);
        return report.finish(patched == asRead ? kNoChange : kWritten, target + what, true, 0);
    }
    const ReplaceReport written = files.replaceFile({names.output, bytes});
    const int signal = written.heldSignal != 0 ? signalExitStatus(written.heldSignal) : 0;
    // The target still holds what it held before. A held signal takes precedence over the general
    // trouble status.
    if (written.state == FileState::AsBefore) {
        report.problem("unwritable",
                       "quelm: Unable to write " + target + ": " + escapeText(written.reason));
        return report.finish(kFailed, "nothing written", false,
                             signal != 0 ? signal : kTextModeTrouble);
    }
    report.changes(asRead, patched);
    const int status =
        report.finish(patched == asRead ? kNoChange : kWritten, target + what, true, signal);
    if (written.state == FileState::NotDurable) {
        report.problem("unwritable",
                       "quelm: " + target + " is written, but its folder could not be synced (" +
                           escapeText(written.reason) + "): a crash may still undo it");
        return signal != 0 ? signal : kTextModeTrouble;
    }
    return status;
}

}  // namespace

int lastLine(const std::string& line, std::ostream& out, std::ostream& err, Charset charset,
             int status) {
    out << inCharset(line, charset) << "\n";
    // Flushing brings out a failure that buffering would hide, such as a full disk, and a stream
    // that failed on an earlier line is still failed here. The line then goes to the error stream
    // unconverted, and the status stays as given.
    if (!out.flush()) err << "quelm: " << line << "\n";
    return status;
}

std::optional<int> notSavedStatus(const SaveResult& result, const std::string& savePath,
                                  const std::string& backupPath, std::ostream& err) {
    // The text form says all of it on standard error.
    ImportReport report(err, err, Charset::Utf8, false, "");
    // The document name can be empty because notSaved reports through problem, note and finish,
    // none of which prints it.
    return notSaved(result, savePath, backupPath, report);
}

int importDocument(FileAccess& files, const ImportFiles& names, const std::string& document,
                   const SaveImage& asRead, std::span<const std::uint8_t> fileAsRead,
                   const ImportOptions& options, ImportReport& report) {
    const std::string save = escapeText(names.save);
    PatchResult patch = applyPatch(asRead, document);
    // Comes before the edit errors: judged against another state of the file those would mislead,
    // and the remedy is a new export, not a corrected edit.
    if (staleExport(patch, names, fileAsRead, report))
        return report.finish(kRefused, "nothing written", false, kTextModeTrouble);
    if (!patch.errors.empty()) {
        report.errors(patch.errors, patch.unlisted);
        return report.finish(kRefused, "nothing written", false, kTextModeTrouble);
    }
    // Force skips this comparison alone; a stale source or an error in the edits has already
    // refused the document above.
    if (!options.force) {
        const std::vector<ImportError> found = newFindings(asRead, patch.patched, options.shown);
        if (!found.empty()) {
            report.errors(found, 0);
            return report.finish(kRefused, "nothing written", false, kTextModeTrouble);
        }
    }
    // Taken before the no-change test, because the other file is written whole even when the patch
    // changes nothing.
    if (options.write == ImportWrite::Output)
        return output(files, names, asRead, patch.patched, report);
    // Also covers a dry run, which returns 0 here when nothing would change and kTextModeFound
    // below when something would.
    if (patch.patched == asRead)
        return report.finish(kNoChange, save + ": no change; nothing written", true, 0);
    if (options.write == ImportWrite::DryRun) {
        report.changes(asRead, patch.patched);
        return report.finish(kWouldChange,
                             save + ": would change as listed; nothing written (dry run)", true,
                             kTextModeFound);
    }
    // The qualifier is needed: the local string save hides the function of that name.
    return ::save(files, names, asRead, fileAsRead, patch.patched, report);
}
