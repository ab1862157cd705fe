/*
 * Carries out the text modes, which export, import, check, compare, list, restore and merge saves
 * without the interactive screens. Control comes from an option function through runTextMode to a
 * mode, which sorts its words with modeWords, names files with saveNamed, reads them with loadSave
 * and leaves the work on the contents to the textmodes functions. The modes share no state; what
 * one leaves for a later run is in the files. The exit status tells the outcome: 0, kTextModeFound
 * for findings, differences or conflicts, or kTextModeTrouble, with a signal's status where a
 * write reports one.
 */
#include "driver/text_modes.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string_view>
#include <utility>
#include <variant>

#include "driver/after_run.h"
#include "driver/command_line.h"
#include "driver/mode_words.h"
#include "driver/save_words.h"
#include "driver/word_match.h"
#include "platform/escape_text.h"
#include "platform/fatal_exit.h"
#include "savedata/save_file.h"
#include "screens/pilot_fields.h"
#include "textmodes/check.h"
#include "textmodes/diff.h"
#include "textmodes/exit_status.h"
#include "textmodes/export.h"
#include "textmodes/history_lines.h"
#include "textmodes/import.h"
#include "textmodes/import_report.h"
#include "textmodes/json_results.h"
#include "textmodes/merge.h"
#include "textmodes/source_record.h"

// A file that cannot be read does not stop the run: the loop says so, goes on to the next and lets
// the status be kTextModeTrouble at the end.
int exportMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    std::optional<ModeWords> words = modeWords("--export", {kCompact}, args, err);
    if (!words) return kTextModeTrouble;
    const bool named = !words->files.empty();
    const std::size_t count = named ? words->files.size() : 1;
    std::size_t standardInputs = 0;
    // `named` guards the index: with no file word `count` is 1 for the default save, but there is
    // no files[0] to look at. Standard input can be read through just once, so a second "-" would
    // find nothing.
    for (std::size_t i = 0; named && i < count; ++i) standardInputs += words->files[i] == "-";
    if (standardInputs > 1)
        return usage(err, "quelm --export [--compact] [SAVE...]: standard input, -, only once");
    // Many files in one call: JSON Lines, one document per file in the
    // order given, so that a question over a tree costs one process.
    const bool lines = count > 1;
    // JSON Lines needs a document on one line, so several files turn the compact form on even
    // without --compact.
    Exporter exporter(lines || words->compact);
    bool trouble = false;
    for (std::size_t i = 0; i < count; ++i) {
        const SaveName save = saveNamed(files, named ? words->files[i] : kDefaultSave);
        std::vector<std::uint8_t> bytes;
        ReadFailure why;
        std::optional<SaveImage> image = loadSave(files, save, SaveUse::Read, &err, &bytes, &why);
        if (!image) {
            if (!named) tookDefault(err, "--export", save.file);
            // The unreadable file keeps its place in the output: of A, B and C with B missing
            // there are still three lines, the second for B.
            if (lines) out << unreadableJsonLine(save.file, why) << "\n";
            trouble = true;
            continue;
        }
        // A file longer than a save keeps gets no record: it cannot be saved.
        std::optional<SourceRecord> source;
        if (bytes.size() <= kLongestSaveFile) source = sourceOf(bytes, fileName(save));
        out << exporter.document(*image, source);
        if (lines || words->compact) out << "\n";
    }
    return trouble ? kTextModeTrouble : 0;
}

// Takes the words in stages, each refusing what the later ones rely on: the words, the clashes
// between them, the file names, the document, then the save. Messages go through `report`, so they
// come out as text or JSON alike, and no file is written before importDocument gets everything.
int importMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    constexpr const char* kUsage =
        "quelm --import [--dry-run | --output OUT] [--force] [--json] JSON [SAVE]";
    // The words' own refusal, given as JSON too when --json is among them.
    std::ostringstream refusal;
    std::optional<ModeWords> words =
        modeWords("--import", {kDryRun, kOutput, kForce, kJson}, args, refusal);
    // With the words refused there is no parsed json flag, so the raw words are searched, by
    // prefix too: "--js" asks for JSON as well. `report` needs the answer before it can give the
    // refusal.
    const bool json =
        words ? words->json : std::any_of(args.begin(), args.end(), [](const auto& w) {
            return matchWord(w, std::vector<std::string>{"--json"}).name == "--json";
        });
    const bool toStandardOutput = words && words->output && *words->output == "-";
    ImportReport report(io.out, io.err, io.charset, json, "", toStandardOutput);
    // A refusal may hold several lines, the fault and its hints, and each becomes a problem of its
    // own in the report.
    auto refused = [&](const std::string& lines) {
        std::istringstream each(lines);
        for (std::string line; std::getline(each, line);) report.problem("usage", line);
        return report.finish(kFailed, "", false, kTextModeTrouble);
    };
    auto usageError = [&](const std::string& why) {
        return refused("quelm: usage: " + std::string(kUsage) + (why.empty() ? "" : ": " + why));
    };
    if (!words) return refused(refusal.str());
    const FileWords& named = words->files;
    if (named.empty() || named.size() > 2) return usageError("");
    if (words->dryRun && words->output) return usageError("--dry-run or --output, not both");
    // With the save not written, it may also be standard input, a generation or a FIFO; this one
    // flag opens those cases below and leaves out the backup.
    const bool onlyRead = words->dryRun || words->output;
    const std::string docWord(named[0]);
    // A single word is the document, never the save: "--import a.json" works on SAVEGAME.WLD.
    const std::string saveWord(named.size() == 2 ? named[1] : kDefaultSave);
    if (docWord == "-" && saveWord == "-") return usageError("standard input, -, only once");
    if (saveWord == "-" && !onlyRead)
        return usageError(
            "the save file is written, so it cannot be standard input (a dry run or "
            "--output reads it from there)");
    if (toStandardOutput && json)
        return usageError("--output - and --json would both write standard output");
    if (toStandardOutput && io.outIsTerminal)
        return usageError("--output - writes a save file, no text for a terminal: redirect it");
    const SaveName save = saveNamed(files, saveWord);
    if (save.generation != 0 && !onlyRead)
        return usageError(
            "a generation of the history is read-only; quelm --restore N SAVE puts one back");
    std::string output;
    if (words->output && !toStandardOutput) {
        const SaveName out = saveNamed(files, *words->output);
        if (out.generation != 0)
            return usageError("OUT is written, so it cannot be a generation of the history");
        output = out.file;
        // Two different names can reach one file, through a link for example, so comparing the
        // names is not enough and sameFile is asked too. Standard input has no name to compare.
        if (!save.standardInput && (output == save.file || files.sameFile(output, save.file)))
            return usageError(escapeText(output) +
                              " is the save file: --output writes another (without it, "
                              "--import saves in place, with the backup)");
    } else if (toStandardOutput) {
        output = "-";
    }
    // With one word, it is the document: said when that fails, as the user
    // may have meant the save file.
    auto sayWhichIsWhich = [&] {
        if (named.size() == 1)
            report.note("quelm: --import took " + escapeText(docWord) +
                        " as the JSON document and " + escapeText(save.file) +
                        " as the save file (usage: " + kUsage + ")");
    };
    // One byte over the limit: a document that fills it is too long, while one of exactly
    // kMaxDocument bytes still passes the test below.
    std::vector<std::uint8_t> text(kMaxDocument + 1);
    // The document's word goes to locate as typed, without posixSaveName, so it gets no ".WLD" and
    // has no "@{N}" form.
    SaveName doc =
        SaveName::ofFile(docWord == "-" ? docWord : files.locate(docWord, NameRule::Posix));
    doc.standardInput = docWord == "-";
    report.setDocument(doc.file);
    std::optional<std::size_t> length =
        doc.standardInput ? files.readStandardInput(text.data(), text.size())
                          : files.readDocument(doc.file, text.data(), text.size());
    if (!length) {
        const ReadFailure failure = doc.standardInput ? ReadFailure{} : files.lastReadFailure();
        report.unreadable(doc.file, failure, unableToOpenLine(doc.file, failure));
        sayWhichIsWhich();
        return report.finish(kFailed, "", false, kTextModeTrouble);
    }
    if (*length > kMaxDocument) {
        report.problem("bad-value",
                       "quelm: " + escapeText(doc.file) + ": longer than any save document");
        return report.finish(kFailed, "", false, kTextModeTrouble);
    }
    std::vector<std::uint8_t> saveBytes;
    ReadFailure why;
    // No error stream is passed, since `report` gives the line itself, as text or JSON.
    // SaveUse::Written keeps a FIFO or device from being taken for a save that is to be replaced.
    std::optional<SaveImage> asRead = loadSave(
        files, save, onlyRead ? SaveUse::Read : SaveUse::Written, nullptr, &saveBytes, &why);
    if (!asRead) {
        report.unreadable(save.standardInput ? "-" : save.file, why, unreadableLine(save, why));
        sayWhichIsWhich();
        return report.finish(kFailed, "", false, kTextModeTrouble);
    }
    const ImportFiles names{doc.file, save.file,
                            onlyRead ? std::string() : backupOf(files, save.file), fileName(save),
                            output};
    ImportOptions options;
    options.write = words->dryRun   ? ImportWrite::DryRun
                    : words->output ? ImportWrite::Output
                                    : ImportWrite::Save;
    options.force = words->force;
    options.shown = kShownFields;
    // Just the first *length bytes are text; the rest of the buffer is no part of the document.
    // The save goes along both as an image and as the bytes read.
    return importDocument(
        files, names,
        std::string(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*length)), *asRead,
        saveBytes, options, report);
}

// Goes through the files in order and gathers two flags, `found` and `trouble`. At the end trouble
// outranks findings: with one save that has findings and one missing file the status is
// kTextModeTrouble.
int checkMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    std::optional<ModeWords> words = modeWords("--check", {kJson, kQuiet}, args, err);
    if (!words) return kTextModeTrouble;
    const bool named = !words->files.empty();
    const std::size_t count = named ? words->files.size() : 1;
    auto fileWord = [&](std::size_t i) {
        return named ? words->files[i] : std::string_view(kDefaultSave);
    };
    std::size_t standardInputs = 0;
    for (std::size_t i = 0; i < count; ++i) standardInputs += fileWord(i) == "-" ? 1 : 0;
    if (standardInputs > 1)
        return usage(err,
                     "quelm --check [--json] [--quiet] [SAVE...]: standard input, -, only once");
    // With more than one file each line begins with the file's name, as
    // grep's do.
    const bool prefixed = count > 1;
    bool found = false, trouble = false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view word = fileWord(i);
        const SaveName save = saveNamed(files, word);
        std::vector<std::uint8_t> bytes;
        ReadFailure why;
        std::optional<SaveImage> image = loadSave(files, save, SaveUse::Read, &err, &bytes, &why);
        if (!image) {
            if (!named) tookDefault(err, "--check", save.file);
            if (words->json && !words->quiet) out << unreadableJsonLine(save.file, why) << "\n";
            trouble = true;
            continue;
        }
        const std::vector<Finding> findings = checkFindings(*image, kShownFields);
        // A file of another length than a save's: its first finding.
        const std::vector<std::string> lines =
            checkLines(*image, bytes.size(), kLongestSaveFile, findings);
        // The text lines settle the status even under --json and --quiet, because they also report
        // a wrong length, which checkFindings is not given.
        found = found || !lines.empty();
        // As grep -q: the status alone, though errors still go to standard
        // error.
        if (words->quiet) continue;
        if (words->json) {
            out << checkJsonLine(save.file, bytes.size(), *image, findings) << "\n";
            continue;
        }
        const std::string prefix = prefixed ? escapeText(save.file) + ": " : std::string();
        for (const std::string& line : lines) out << inCharset(prefix + line, io.charset) << "\n";
    }
    return trouble ? kTextModeTrouble : found ? kTextModeFound : 0;
}

// Sorts zero, one or two words into a pair, `first` and `second`, reads both, then compares them
// twice: the raw bytes and the games. Either kind of difference gives kTextModeFound.
int diffMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    std::optional<ModeWords> words = modeWords("--diff", {kJson}, args, err);
    if (!words) return kTextModeTrouble;
    const FileWords& named = words->files;
    if (named.size() > 2)
        return usage(err, "quelm --diff [--json] [SAVE] | quelm --diff [--json] A B");
    if (named.size() == 2 && named[0] == "-" && named[1] == "-")
        return usage(err, "quelm --diff [--json] A B: standard input, -, only once");
    // With one file or none: its backup (the older) against the save.
    SaveName first, second;
    if (named.size() < 2) {
        // For "A.WLD@{3}" `second` starts as generation 3; exchange moves it to `first` and puts
        // A.WLD in its place, so the older one still comes first. For "A.WLD" `first` becomes its
        // backup.
        second = saveNamed(files, named.empty() ? kDefaultSave : named[0]);
        if (second.standardInput)
            return usage(err,
                         "quelm --diff [--json] [SAVE]: standard input has no backup; "
                         "quelm --diff A - compares it with A");
        // A generation alone: against the file as it is now.
        if (second.generation != 0)
            first = std::exchange(second, SaveName::ofFile(second.base));
        else
            first = SaveName::ofFile(backupOf(files, second.file));
    } else {
        first = saveNamed(files, named[0]);
        second = saveNamed(files, named[1]);
    }
    std::vector<std::uint8_t> aBytes, bBytes;
    ReadFailure aWhy, bWhy;
    std::optional<SaveImage> a = loadSave(files, first, SaveUse::Read, &err, &aBytes, &aWhy);
    // A save that was never saved by the editor has no backup yet: say
    // which file that is, not just that it cannot be opened.
    if (!a && named.size() < 2 && first.generation == 0)
        err << "quelm: " << escapeText(first.file) << " is the backup of "
            << escapeText(second.file) << ", written when the editor saves\n";
    // Read even when `a` failed, so that one run reports both files.
    std::optional<SaveImage> b = loadSave(files, second, SaveUse::Read, &err, &bBytes, &bWhy);
    if (!b && named.empty()) tookDefault(err, "--diff", second.file);
    if (!a || !b) {
        // A line for each file of the pair that could not be read.
        if (words->json) {
            if (!a) out << unreadableJsonLine(first.file, aWhy) << "\n";
            if (!b) out << unreadableJsonLine(second.file, bWhy) << "\n";
        }
        return kTextModeTrouble;
    }
    // Two files read only up to the bound that are the same so far may
    // still differ after it: not reported as the same.
    if (aBytes.size() > kLongestSaveFile && aBytes == bBytes) {
        err << "quelm: " << escapeText(first.file) << " and " << escapeText(second.file)
            << " are both longer than " << kLongestSaveFile
            << " bytes, the most a save file is read, and the same that far\n";
        return kTextModeTrouble;
    }
    // Kept apart from the list of differences, so that a difference of the files as a whole counts
    // for the status even when that list is empty.
    const std::optional<FileDifference> file = fileDifference(aBytes, bBytes);
    const std::vector<Difference> found = differencesOf(*a, *b);
    if (words->json) {
        out << diffJsonLine(first.file, second.file, aBytes, bBytes, *a, *b, file, found) << "\n";
    } else {
        if (file) out << fileDifferenceLine(*file, kLongestSaveFile) << "\n";
        for (const std::string& line : differences(*a, *b))
            out << inCharset(line, io.charset) << "\n";
    }
    return found.empty() && !file ? 0 : kTextModeFound;
}

// Lists the generations as history() gives them, then reads each one to tell which games differ
// from the save as it is now. One that cannot be read keeps its line, without games, and makes the
// status kTextModeTrouble.
int historyMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    std::optional<ModeWords> words = modeWords("--history", {kJson}, args, err);
    if (!words) return kTextModeTrouble;
    constexpr const char* kUsage = "quelm --history [--json] [SAVE]";
    if (words->files.size() > 1) return usage(err, kUsage);
    const SaveName save = saveNamed(files, words->files.empty() ? kDefaultSave : words->files[0]);
    if (save.standardInput || save.generation != 0)
        return usage(err, "quelm --history [--json] [SAVE]: SAVE is a save file");
    const HistoryListing listing = files.history(save.file);
    if (!listing.trouble.empty()) {
        err << "quelm: --history: " << escapeText(save.file) << ": " << escapeText(listing.trouble)
            << "\n";
        return kTextModeTrouble;
    }
    // A save with no history yet prints nothing and is no error; the save itself is not read in
    // that case.
    if (listing.generations.empty()) return 0;
    // The games of each generation against the file as it is now; a file
    // that cannot be read now is compared with none.
    std::optional<SaveImage> now = loadSave(files, save, SaveUse::Read, &err);
    bool trouble = false;
    for (const Generation& listed : listing.generations) {
        // nullopt says the games could not be compared; an empty list would say that no game
        // differs.
        std::optional<std::vector<int>> games;
        GenerationRead read = files.readGeneration(save.file, listed.number);
        // Numbers move when a save adds a generation: one listed as 2 becomes 3, and number 2 then
        // reads other bytes. The listed sha256 shows this, and the bytes are dropped so that the
        // wrong games are not printed on its line.
        if (read.bytes && read.generation.sha256 != listed.sha256) {
            read.bytes.reset();
            read.trouble = "the history changed while it was listed";
        }
        if (!read.bytes) {
            err << "quelm: " << escapeText(save.file) << "@{" << listed.number
                << "}: " << escapeText(read.trouble) << "\n";
            trouble = true;
        } else if (now) {
            games = gamesDiffering(imageOfBytes(*read.bytes), *now);
        }
        out << (words->json ? historyJsonLine(listed, games)
                            : inCharset(historyLine(listed, games), io.charset))
            << "\n";
    }
    return trouble ? kTextModeTrouble : 0;
}

// Puts a generation back as an ordinary save: it reads the generation, then the present file, and
// writes the one over the other with the backup and a history entry marked Restore. Until
// writeSaveBytes a failure leaves the file untouched.
int restoreMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    constexpr const char* kUsage = "quelm --restore N [SAVE]";
    std::optional<ModeWords> words = modeWords("--restore", {}, args, err);
    if (!words) return kTextModeTrouble;
    if (words->files.empty() || words->files.size() > 2) return usage(err, kUsage);
    // The first file word is the number here, so "007" or "abc" gives 0 and is refused before any
    // file is opened.
    const int number = generationNumber(words->files[0]);
    if (number == 0)
        return usage(err,
                     "quelm --restore N [SAVE]: N is a generation's number, 1 to 100, as "
                     "quelm --history lists them");
    const SaveName save =
        saveNamed(files, words->files.size() == 2 ? words->files[1] : kDefaultSave);
    if (save.standardInput || save.generation != 0)
        return usage(err, "quelm --restore N [SAVE]: SAVE is the save file that is written");
    const std::string shown = escapeText(save.file);
    // The bytes are taken into memory before the write, as that write adds a generation and may
    // shift the number asked for.
    GenerationRead generation = files.readGeneration(save.file, number);
    if (!generation.bytes) {
        err << "quelm: --restore: " << shown << ": " << escapeText(generation.trouble) << "\n";
        return kTextModeTrouble;
    }
    // The file as it is now goes to the backup and into the history, as
    // every save's does.
    std::vector<std::uint8_t> now;
    if (!loadSave(files, save, SaveUse::Written, &err, &now)) {
        if (words->files.size() < 2) tookDefault(err, "--restore", save.file);
        err << "quelm: --restore writes over a save file that is there; to bring back one that "
               "is gone, make an empty file of that name first\n";
        return kTextModeTrouble;
    }
    const std::string what = "generation " + std::to_string(number) + " (" +
                             localTimeText(generation.generation.time) + ", " +
                             makerText(generation.generation) + ")";
    // Equal bytes end the run with status 0 and no write, so the history gets no second copy.
    if (now == *generation.bytes)
        return lastLine(shown + ": already holds " + what + "; nothing written", out, err,
                        io.charset, 0);
    const std::string backup = backupOf(files, save.file);
    const SaveResult result = writeSaveBytes(files, save.file, backup, now, *generation.bytes,
                                             HistoryMark{MadeBy::Restore});
    // Returns for a result that is not Saved; std::get after it would throw bad_variant_access on
    // one.
    if (std::optional<int> status = notSavedStatus(result, save.file, backup, err)) return *status;
    const Saved& saved = std::get<Saved>(result);
    std::string line =
        shown + ": " + what + " restored; the file it replaced is in " + escapeText(backup);
    if (saved.historyTrouble.empty()) line += " and is generation 1";
    // A signal reported by the write does not undo the restore, but the exit status is then the
    // signal's.
    const int status = lastLine(line, out, err, io.charset,
                                saved.heldSignal != 0 ? signalExitStatus(saved.heldSignal) : 0);
    for (const std::string& note : fileStateNotes(save.file, backup, result)) err << note << "\n";
    return status;
}

// A merge driver for git: it works on the bytes of three files, prints a line for each conflict,
// and puts the result in OURS even when there are conflicts. Status 0 tells git that the merge is
// clean.
int mergeMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    constexpr const char* kUsage = "quelm --merge BASE OURS THEIRS (git's %O %A %B)";
    std::optional<ModeWords> words = modeWords("--merge", {}, args, err);
    if (!words) return kTextModeTrouble;
    if (words->files.size() != 3) return usage(err, kUsage);
    if (words->files[1] == "-")
        return usage(err,
                     "quelm --merge BASE OURS THEIRS: OURS is written, so it cannot be "
                     "standard input");
    if (words->files[0] == "-" && words->files[2] == "-")
        return usage(err, "quelm --merge BASE OURS THEIRS: standard input, -, only once");
    const SaveName base = saveNamed(files, words->files[0]);
    const SaveName ours = saveNamed(files, words->files[1]);
    const SaveName theirs = saveNamed(files, words->files[2]);
    std::vector<std::uint8_t> baseBytes, ourBytes, theirBytes;
    // Each is read, so that every file that cannot be is said at once.
    const bool baseRead = loadSave(files, base, SaveUse::Read, &err, &baseBytes).has_value();
    // OURS is read as a file that will be written, so a FIFO or a device is refused here and not
    // after the merge.
    const bool oursRead = loadSave(files, ours, SaveUse::Written, &err, &ourBytes).has_value();
    const bool theirsRead = loadSave(files, theirs, SaveUse::Read, &err, &theirBytes).has_value();
    if (!baseRead || !oursRead || !theirsRead) return kTextModeTrouble;
    // A longer file may have been read just up to the bound, and merging it would lose what
    // follows.
    for (const auto& [name, bytes] : {std::pair{&base, &baseBytes}, std::pair{&ours, &ourBytes},
                                      std::pair{&theirs, &theirBytes}})
        if (bytes->size() > kLongestSaveFile) {
            err << "quelm: " << escapeText(name->file) << ": longer than " << kLongestSaveFile
                << " bytes, more than a save file holds; nothing merged\n";
            return kTextModeTrouble;
        }
    const MergeResult merge = mergeSaves(baseBytes, ourBytes, theirBytes);
    for (const MergeConflict& conflict : merge.conflicts)
        out << inCharset(conflictLine(baseBytes, ourBytes, theirBytes, conflict), io.charset)
            << "\n";
    // The result in OURS's place, whole, as git expects; no backup: git
    // keeps every version.
    int held = 0;
    if (merge.merged != ourBytes) {
        const ReplaceReport written = files.replaceFile({ours.file, merge.merged});
        held = written.heldSignal;
        // AsBefore means the old file is still in place, so the merge failed; with NotDurable
        // below, the new bytes are in the file but not surely on the disk. Both end as trouble,
        // unless a signal was reported, whose status then comes first.
        if (written.state == FileState::AsBefore) {
            err << "quelm: Unable to write the merge: " << escapeText(written.reason) << "\n"
                << "quelm: " << escapeText(ours.file) << " is as it was\n";
            return held != 0 ? signalExitStatus(held) : kTextModeTrouble;
        }
        if (written.state == FileState::NotDurable) {
            err << "quelm: " << escapeText(ours.file)
                << " holds the merge, but its folder could not be synced ("
                << escapeText(written.reason) << "): a crash may still undo it\n";
            return held != 0 ? signalExitStatus(held) : kTextModeTrouble;
        }
    }
    // A signal's status comes before that of conflicts or a clean merge, so the caller sees that
    // the run was interrupted.
    if (held != 0) return signalExitStatus(held);
    return merge.conflicts.empty() ? 0 : kTextModeFound;
}

// These one-line functions have the form the "--" table calls; a mode takes a file access, words
// and streams instead, and runTextMode turns the one into the other.
int mergeOption(const LongOptionCall& call) {
    return runTextMode(mergeMode, call);
}

int exportOption(const LongOptionCall& call) {
    return runTextMode(exportMode, call);
}

int importOption(const LongOptionCall& call) {
    return runTextMode(importMode, call);
}

int checkOption(const LongOptionCall& call) {
    return runTextMode(checkMode, call);
}

int diffOption(const LongOptionCall& call) {
    return runTextMode(diffMode, call);
}

int historyOption(const LongOptionCall& call) {
    return runTextMode(historyMode, call);
}

// N reaches restoreMode as its first file word: for "quelm --restore 3 A.WLD" the words passed on
// are "3" and "A.WLD".
int restoreOption(const LongOptionCall& call) {
    return runTextMode(restoreMode, call);
}
