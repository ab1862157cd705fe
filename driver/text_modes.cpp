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

namespace {

// A save file a text mode reads: a POSIX path found on the disk, "-",
// standard input, or a generation of a save file's history.
struct SaveName {
    std::string file;  // as the disk names it; "-" for standard input; FILE@{N}
    bool standardInput = false;
    int generation = 0;  // FILE@{N}: N; 0 for a file
    std::string base;    // FILE@{N}: the save file, as the disk names it

    static SaveName ofFile(std::string file) {
        SaveName name;
        name.file = std::move(file);
        return name;
    }
};

constexpr const char* kDefaultSave = "SAVEGAME.WLD";

// The N of a word that ends in "@{N}", N from 1 to kMostGenerations
// written without a leading zero, with `base` the word before it; else 0.
int generationOf(std::string_view word, std::string_view& base) {
    const std::size_t at = word.rfind("@{");
    if (at == std::string_view::npos || at == 0 || word.back() != '}') return 0;
    const std::string_view digits = word.substr(at + 2, word.size() - at - 3);
    if (digits.empty() || digits.size() > 3 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int number = std::stoi(std::string(digits));
    if (number > kMostGenerations) return 0;
    base = word.substr(0, at);
    return number;
}

// A file word as a save file: "-" is standard input (a file named "-" is
// "./-"); any other word a POSIX path, taken as typed when anything is there
// by that name (a file without an extension, /dev/null, /dev/fd/63 from a
// shell's <(...)); else with ".WLD" appended when its last component has no
// '.', found as typed or else ignoring case. A word that ends in "@{N}" and
// names no file names generation N of the file that the rest of it names
// (git's reflog form). The one place where a text mode's file word becomes
// a name on the disk.
SaveName saveNamed(FileAccess& files, std::string_view word) {
    if (word == "-") {
        SaveName input = SaveName::ofFile("-");
        input.standardInput = true;
        return input;
    }
    const std::string typed(word);
    if (files.exists(typed)) return SaveName::ofFile(typed);
    std::string file = files.locate(posixSaveName(typed), NameRule::Posix);
    std::string_view base;
    const int generation = generationOf(word, base);
    if (generation == 0 || files.exists(file)) return SaveName::ofFile(std::move(file));
    SaveName name;
    name.generation = generation;
    name.base = files.locate(posixSaveName(std::string(base)), NameRule::Posix);
    name.file = name.base + "@{" + std::to_string(generation) + "}";
    return name;
}

// The last component of a path: the file's own name.
std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The base name of the file a save file word names, as an export's record
// gives it: a generation's is its save file's, so that an import of its
// export into that file is no other file's; standard input has none.
std::string fileName(const SaveName& save) {
    if (save.standardInput) return {};
    return baseName(save.generation != 0 ? save.base : save.file);
}

// The backup beside a save file found on the disk.
std::string backupOf(FileAccess& files, const std::string& saveFile) {
    return files.locate(posixBackupName(saveFile), NameRule::Posix);
}

// What a mode does with a save file: a file that is only read may also be
// a FIFO or a character device; one that is written is a regular file.
enum class SaveUse { Read, Written };

// The line for a save file that could not be read.
std::string unreadableLine(const SaveName& name, const ReadFailure& why) {
    return name.standardInput ? "quelm: -: standard input could not be read"
                              : unableToOpenLine(name.file, why);
}

// Loads a save file; says on `err` (when given) when it cannot be read, and
// why in `why` when given. `bytes` gets the file's bytes as read.
std::optional<SaveImage> load(FileAccess& files, const SaveName& name, SaveUse use,
                              std::ostream* err, std::vector<std::uint8_t>* bytes = nullptr,
                              ReadFailure* why = nullptr) {
    SaveImage image, pristine;
    std::optional<std::vector<std::uint8_t>> got;
    if (name.generation != 0) {
        GenerationRead read = files.readGeneration(name.base, name.generation);
        if (!read.bytes) {
            const std::string line =
                "quelm: " + escapeText(name.file) + ": " + escapeText(read.trouble);
            if (err != nullptr) *err << line << "\n";
            if (why != nullptr) *why = ReadFailure{read.trouble, {}};
            return std::nullopt;
        }
        image = imageOfBytes(*read.bytes);
        got = std::move(read.bytes);
    } else if (name.standardInput || use == SaveUse::Read) {
        // As long as a save file is read, so that its length and its
        // record are the same as of the file; the room is left as the
        // system gives it (no page of it touched but those read into), so
        // that a file of 6624 bytes costs no more than its own pages.
        constexpr std::size_t kRoom = kLongestSaveFile + 1;
        const std::unique_ptr<std::uint8_t[]> room(new std::uint8_t[kRoom]);
        std::optional<std::size_t> length =
            name.standardInput ? files.readStandardInput(room.get(), kRoom)
                               : files.readFileOrStream(name.file, room.get(), kRoom);
        if (length) {
            std::vector<std::uint8_t> read(room.get(), room.get() + *length);
            image = imageOfBytes(read);
            got = std::move(read);
        }
    } else {
        got = loadSaveFile(files, name.file, image, pristine);
    }
    if (!got) {
        const ReadFailure failure = name.standardInput
                                        ? ReadFailure{"standard input could not be read", {}}
                                        : files.lastReadFailure();
        if (err != nullptr) *err << unreadableLine(name, failure) << "\n";
        if (why != nullptr) *why = failure;
        return std::nullopt;
    }
    if (bytes != nullptr) *bytes = std::move(*got);
    return image;
}

int usage(std::ostream& err, const char* line) {
    err << "quelm: usage: " << line << "\n";
    return kTextModeTrouble;
}

// The file words of a mode, as views of the command line's own words, so
// that many files cost no copy of their names: the words after the
// modifiers, less the "--" that ended the switches among them.
class FileWords {
  public:
    explicit FileWords(std::span<const std::string> words = {}) : words_(words) {}
    void skipAt(std::size_t at) { skip_ = at; }
    std::size_t size() const { return words_.size() - (skip_ < words_.size() ? 1 : 0); }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t i) const { return words_[i < skip_ ? i : i + 1]; }

  private:
    std::span<const std::string> words_;
    std::size_t skip_ = std::numeric_limits<std::size_t>::max();
};

// The words after a mode's own: its modifiers (which come first), then the
// file words. A lone "--" ends the modifiers and switches, so a later word
// beginning with '-' is a file; before it, such a word is refused. "-"
// alone is a file word, standard input.
struct ModeWords {
    FileWords files;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    bool compact = false;
    bool force = false;
    std::optional<std::string> output;
};

// A modifier of a mode: its word and the flag it sets, or the value it takes
// (from the next word, or after '=' in its own, as getopt_long takes them).
struct Modifier {
    const char* name;
    bool ModeWords::*flag = nullptr;
    std::optional<std::string> ModeWords::*value = nullptr;
};

constexpr Modifier kDryRun{"--dry-run", &ModeWords::dryRun};
constexpr Modifier kJson{"--json", &ModeWords::json};
constexpr Modifier kQuiet{"--quiet", &ModeWords::quiet};
constexpr Modifier kForce{"--force", &ModeWords::force};
constexpr Modifier kOutput{"--output", nullptr, &ModeWords::output};
constexpr Modifier kCompact{"--compact", &ModeWords::compact};

// A refused word's lines: `what`, then what it may have meant among the
// mode's modifiers, then the pointer to --help.
void refuse(std::ostream& err, const std::string& what, const std::string& word,
            std::span<const std::string> names) {
    err << "quelm: " << what << "\n";
    std::vector<std::string> hints = refusedWordHints(word, names);
    for (const std::string& hint : hints) err << hint << "\n";
}

std::optional<ModeWords> modeWords(const char* mode, std::initializer_list<Modifier> modifiers,
                                   std::span<const std::string> args, std::ostream& err) {
    std::vector<std::string> names;
    for (const Modifier& m : modifiers) names.emplace_back(m.name);
    // The modifier a word names, whole or by a prefix, and its value after
    // '=' when it has one.
    auto modifierOf = [&](const std::string& word, std::optional<std::string>* value,
                          std::vector<std::string>* candidates) -> const Modifier* {
        const std::size_t equals = word.find('=');
        const WordMatch match = matchWord(std::string_view(word).substr(0, equals), names);
        if (candidates != nullptr) *candidates = match.candidates;
        for (const Modifier& m : modifiers) {
            if (match.name != m.name) continue;
            if (equals != std::string::npos && value != nullptr) *value = word.substr(equals + 1);
            return &m;
        }
        return nullptr;
    };
    ModeWords words;
    std::size_t first = 0;
    for (; first < args.size() && args[first].starts_with("--") && args[first] != "--"; ++first) {
        const std::string& word = args[first];
        std::optional<std::string> value;
        std::vector<std::string> candidates;
        const Modifier* modifier = modifierOf(word, &value, &candidates);
        if (!candidates.empty()) {
            refuse(err, std::string(mode) + ": " + escapeText(word) + " is ambiguous", word, names);
            return std::nullopt;
        }
        if (modifier == nullptr) break;
        if (modifier->flag != nullptr && !value) {
            words.*(modifier->flag) = true;
            continue;
        }
        if (modifier->value == nullptr) {
            err << "quelm: " << mode << ": " << modifier->name << " takes no value\n";
            return std::nullopt;
        }
        if (!value) {
            if (first + 1 == args.size()) {
                err << "quelm: " << mode << ": " << modifier->name << " needs a file after it\n";
                return std::nullopt;
            }
            value = args[++first];
        }
        words.*(modifier->value) = std::move(value);
    }
    const std::span<const std::string> rest = args.subspan(first);
    words.files = FileWords(rest);
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& word = rest[i];
        if (word == "--") {
            words.files.skipAt(i);
            break;
        }
        if (word.size() < 2 || word[0] != '-') continue;
        if (const Modifier* modifier = modifierOf(word, nullptr, nullptr))
            err << "quelm: " << mode << ": " << modifier->name << " comes right after " << mode
                << ", before the files\n";
        else
            refuse(err,
                   std::string(mode) + " has no switch " + escapeText(word) +
                       " (-- before a file name that begins with '-')",
                   word, names);
        return std::nullopt;
    }
    return words;
}

// A mode given no file word takes SAVEGAME.WLD: said when that fails, so
// that a forgotten word is plain.
void tookDefault(std::ostream& err, const char* mode, const std::string& file) {
    err << "quelm: " << mode << " named no file, so it took " << escapeText(file)
        << " as the save file\n";
}

using TextMode = int (*)(FileAccess&, std::span<const std::string>, const ModeStreams&);

int runTextMode(TextMode mode, const LongOptionCall& call) {
    const std::string& name = call.words[call.at];
    if (call.at != 1) {
        call.err << "quelm: " << name << " takes its files after it, not "
                 << escapeText(call.words[1]) << "\n";
        return kTextModeTrouble;
    }
    return mode(call.files, std::span(call.words).subspan(2),
                {call.out, call.err, call.charset, call.outIsTerminal});
}

}  // namespace

int exportMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    std::optional<ModeWords> words = modeWords("--export", {kCompact}, args, err);
    if (!words) return kTextModeTrouble;
    const bool named = !words->files.empty();
    const std::size_t count = named ? words->files.size() : 1;
    std::size_t standardInputs = 0;
    for (std::size_t i = 0; named && i < count; ++i) standardInputs += words->files[i] == "-";
    if (standardInputs > 1)
        return usage(err, "quelm --export [--compact] [SAVE...]: standard input, -, only once");
    // Many files in one call: JSON Lines, one document per file in the
    // order given, so that a question over a tree costs one process.
    const bool lines = count > 1;
    bool trouble = false;
    for (std::size_t i = 0; i < count; ++i) {
        const SaveName save = saveNamed(files, named ? words->files[i] : kDefaultSave);
        std::vector<std::uint8_t> bytes;
        ReadFailure why;
        std::optional<SaveImage> image = load(files, save, SaveUse::Read, &err, &bytes, &why);
        if (!image) {
            if (!named) tookDefault(err, "--export", save.file);
            if (lines) out << unreadableJsonLine(save.file, why) << "\n";
            trouble = true;
            continue;
        }
        // A file longer than a save keeps gets no record: it cannot be saved.
        std::optional<SourceRecord> source;
        if (bytes.size() <= kLongestSaveFile) source = sourceOf(bytes, fileName(save));
        out << exportDocument(*image, source, lines || words->compact);
        if (lines || words->compact) out << "\n";
    }
    return trouble ? kTextModeTrouble : 0;
}

int importMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    constexpr const char* kUsage =
        "quelm --import [--dry-run | --output OUT] [--force] [--json] JSON [SAVE]";
    // The words' own refusal, given as JSON too when --json is among them.
    std::ostringstream refusal;
    std::optional<ModeWords> words =
        modeWords("--import", {kDryRun, kOutput, kForce, kJson}, args, refusal);
    const bool json =
        words ? words->json : std::any_of(args.begin(), args.end(), [](const auto& w) {
            return matchWord(w, std::vector<std::string>{"--json"}).name == "--json";
        });
    const bool toStandardOutput = words && words->output && *words->output == "-";
    ImportReport report(io.out, io.err, io.charset, json, "", toStandardOutput);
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
    const bool onlyRead = words->dryRun || words->output;
    const std::string docWord(named[0]);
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
    std::vector<std::uint8_t> text(kMaxDocument + 1);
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
    std::optional<SaveImage> asRead =
        load(files, save, onlyRead ? SaveUse::Read : SaveUse::Written, nullptr, &saveBytes, &why);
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
    return importDocument(
        files, names,
        std::string(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*length)), *asRead,
        saveBytes, options, report);
}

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
        std::optional<SaveImage> image = load(files, save, SaveUse::Read, &err, &bytes, &why);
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
    std::optional<SaveImage> a = load(files, first, SaveUse::Read, &err, &aBytes, &aWhy);
    // A save that was never saved by the editor has no backup yet: say
    // which file that is, not just that it cannot be opened.
    if (!a && named.size() < 2 && first.generation == 0)
        err << "quelm: " << escapeText(first.file) << " is the backup of "
            << escapeText(second.file) << ", written when the editor saves\n";
    std::optional<SaveImage> b = load(files, second, SaveUse::Read, &err, &bBytes, &bWhy);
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
    if (listing.generations.empty()) return 0;
    // The games of each generation against the file as it is now; a file
    // that cannot be read now is compared with none.
    std::optional<SaveImage> now = load(files, save, SaveUse::Read, &err);
    bool trouble = false;
    for (const Generation& listed : listing.generations) {
        std::optional<std::vector<int>> games;
        GenerationRead read = files.readGeneration(save.file, listed.number);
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

int restoreMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io) {
    std::ostream& out = io.out;
    std::ostream& err = io.err;
    constexpr const char* kUsage = "quelm --restore N [SAVE]";
    std::optional<ModeWords> words = modeWords("--restore", {}, args, err);
    if (!words) return kTextModeTrouble;
    if (words->files.empty() || words->files.size() > 2) return usage(err, kUsage);
    std::string_view none;
    const int number = generationOf("x@{" + std::string(words->files[0]) + "}", none);
    if (number == 0)
        return usage(err,
                     "quelm --restore N [SAVE]: N is a generation's number, 1 to 100, as "
                     "quelm --history lists them");
    const SaveName save =
        saveNamed(files, words->files.size() == 2 ? words->files[1] : kDefaultSave);
    if (save.standardInput || save.generation != 0)
        return usage(err, "quelm --restore N [SAVE]: SAVE is the save file that is written");
    const std::string shown = escapeText(save.file);
    GenerationRead generation = files.readGeneration(save.file, number);
    if (!generation.bytes) {
        err << "quelm: --restore: " << shown << ": " << escapeText(generation.trouble) << "\n";
        return kTextModeTrouble;
    }
    // The file as it is now goes to the backup and into the history, as
    // every save's does.
    std::vector<std::uint8_t> now;
    if (!load(files, save, SaveUse::Written, &err, &now)) {
        if (words->files.size() < 2) tookDefault(err, "--restore", save.file);
        err << "quelm: --restore writes over a save file that is there; to bring back one that "
               "is gone, make an empty file of that name first\n";
        return kTextModeTrouble;
    }
    const std::string what = "generation " + std::to_string(number) + " (" +
                             localTimeText(generation.generation.time) + ", " +
                             makerText(generation.generation) + ")";
    if (now == *generation.bytes)
        return lastLine(shown + ": already holds " + what + "; nothing written", out, err,
                        io.charset, 0);
    const std::string backup = backupOf(files, save.file);
    const SaveResult result = writeSaveBytes(files, save.file, backup, now, *generation.bytes,
                                             HistoryMark{MadeBy::Restore});
    if (std::optional<int> status = notSavedStatus(result, save.file, backup, err)) return *status;
    const Saved& saved = std::get<Saved>(result);
    std::string line =
        shown + ": " + what + " restored; the file it replaced is in " + escapeText(backup);
    if (saved.historyTrouble.empty()) line += " and is generation 1";
    const int status = lastLine(line, out, err, io.charset,
                                saved.heldSignal != 0 ? signalExitStatus(saved.heldSignal) : 0);
    for (const std::string& note : fileStateNotes(save.file, backup, result)) err << note << "\n";
    return status;
}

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
    const bool baseRead = load(files, base, SaveUse::Read, &err, &baseBytes).has_value();
    const bool oursRead = load(files, ours, SaveUse::Written, &err, &ourBytes).has_value();
    const bool theirsRead = load(files, theirs, SaveUse::Read, &err, &theirBytes).has_value();
    if (!baseRead || !oursRead || !theirsRead) return kTextModeTrouble;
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
    if (held != 0) return signalExitStatus(held);
    return merge.conflicts.empty() ? 0 : kTextModeFound;
}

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

int restoreOption(const LongOptionCall& call) {
    return runTextMode(restoreMode, call);
}
