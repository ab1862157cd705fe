#include "driver/text_modes.h"

#include <optional>
#include <ostream>

#include "driver/command_line.h"
#include "platform/escape_text.h"
#include "savedata/save_file.h"
#include "screens/pilot_fields.h"
#include "textmodes/check.h"
#include "textmodes/diff.h"
#include "textmodes/export.h"
#include "textmodes/import.h"

namespace {

// The save file a text mode works on: the words name it as the editor's
// command line does, the default SAVEGAME.WLD.
SavePaths pathsOf(const std::vector<std::string>& words) {
    return words.empty() ? kDefaultSavePaths : savePathsFor(words.back());
}

// A save file as a text mode reads it: its image and its bytes.
struct Loaded {
    SaveImage image;
    std::vector<std::uint8_t> bytes;
};

std::optional<Loaded> loadWhole(FileAccess& files, const std::string& path, std::ostream& err) {
    Loaded loaded;
    SaveImage pristine;
    std::optional<std::vector<std::uint8_t>> bytes =
        loadSaveFile(files, path, loaded.image, pristine);
    if (!bytes) {
        err << "quelm: Unable to open " << escapeText(path) << "\n";
        return std::nullopt;
    }
    loaded.bytes = std::move(*bytes);
    return loaded;
}

std::optional<SaveImage> load(FileAccess& files, const std::string& path, std::ostream& err) {
    std::optional<Loaded> loaded = loadWhole(files, path, err);
    if (!loaded) return std::nullopt;
    return loaded->image;
}

int usage(std::ostream& err, const char* line) {
    err << "quelm: usage: " << line << "\n";
    return kTextModeTrouble;
}

using TextMode = int (*)(FileAccess&, const std::vector<std::string>&, std::ostream&,
                         std::ostream&);

int runTextMode(TextMode mode, const LongOptionCall& call) {
    const std::string& name = call.words[call.at];
    if (call.at != 1) {
        call.err << "quelm: " << name << " takes its files after it, not "
                 << escapeText(call.words[1]) << "\n";
        return kTextModeTrouble;
    }
    std::vector<std::string> args;
    bool switchesEnded = false;
    for (std::size_t i = call.at + 1; i < call.words.size(); ++i) {
        const std::string& word = call.words[i];
        if (!switchesEnded && word == "--") {
            switchesEnded = true;
        } else if (!switchesEnded && word.size() > 1 && word[0] == '-') {
            call.err << "quelm: " << name << " has no switch " << escapeText(word)
                     << " (-- before a file name that begins with '-')\n";
            return kTextModeTrouble;
        } else {
            args.push_back(word);
        }
    }
    return mode(call.files, args, call.out, call.err);
}

}  // namespace

int exportMode(FileAccess& files, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    if (args.size() > 1) return usage(err, "quelm --export [SAVE]");
    std::optional<Loaded> loaded = loadWhole(files, pathsOf(args).savePath, err);
    if (!loaded) return kTextModeTrouble;
    // A file longer than a save keeps gets no record: it cannot be saved.
    std::optional<SourceRecord> source;
    if (loaded->bytes.size() <= kLongestSaveFile) source = sourceOf(loaded->bytes);
    out << exportDocument(loaded->image, source);
    return 0;
}

int importMode(FileAccess& files, const std::vector<std::string>& args, std::ostream& out,
               std::ostream& err) {
    if (args.empty() || args.size() > 2) return usage(err, "quelm --import JSON [SAVE]");
    const std::string& jsonPath = args[0];
    const std::string docName = escapeText(jsonPath);
    std::vector<std::uint8_t> text(kMaxDocument + 1);
    std::optional<std::size_t> length = files.readDocument(jsonPath, text.data(), text.size());
    if (!length) {
        err << "quelm: Unable to open " << docName << "\n";
        return kTextModeTrouble;
    }
    if (*length > kMaxDocument) {
        err << "quelm: " << docName << ": longer than any save document\n";
        return kTextModeTrouble;
    }
    const SavePaths paths = pathsOf(std::vector<std::string>(args.begin() + 1, args.end()));
    SaveImage asRead, pristine;
    std::optional<std::vector<std::uint8_t>> saveBytes =
        loadSaveFile(files, paths.savePath, asRead, pristine);
    if (!saveBytes) {
        err << "quelm: Unable to open " << escapeText(paths.savePath) << "\n";
        return kTextModeTrouble;
    }
    return importDocument(
        files, {jsonPath, paths.savePath, paths.backupPath},
        std::string(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(*length)), asRead,
        *saveBytes, out, err);
}

int checkMode(FileAccess& files, const std::vector<std::string>& args, std::ostream& out,
              std::ostream& err) {
    if (args.size() > 1) return usage(err, "quelm --check [SAVE]");
    std::optional<Loaded> loaded = loadWhole(files, pathsOf(args).savePath, err);
    if (!loaded) return kTextModeTrouble;
    std::vector<std::string> found;
    std::string length = lengthFinding(loaded->bytes.size(), kLongestSaveFile);
    if (!length.empty()) found.push_back(std::move(length));
    for (std::string& line : checkImage(loaded->image, kShownFields))
        found.push_back(std::move(line));
    for (const std::string& line : found) out << line << "\n";
    return found.empty() ? 0 : 1;
}

int diffMode(FileAccess& files, const std::vector<std::string>& args, std::ostream& out,
             std::ostream& err) {
    if (args.size() > 2) return usage(err, "quelm --diff [SAVE] | quelm --diff A B");
    // With one file or none: its backup (the older) against the save.
    std::string first, second;
    if (args.size() < 2) {
        const SavePaths paths = pathsOf(args);
        first = paths.backupPath;
        second = paths.savePath;
    } else {
        first = savePathsFor(args[0]).savePath;
        second = savePathsFor(args[1]).savePath;
    }
    std::optional<SaveImage> a = load(files, first, err);
    // A save that was never saved by the editor has no backup yet: say
    // which file that is, not just that it cannot be opened.
    if (!a && args.size() < 2)
        err << "quelm: " << escapeText(first) << " is the backup of " << escapeText(second)
            << ", written when the editor saves\n";
    std::optional<SaveImage> b = load(files, second, err);
    if (!a || !b) return kTextModeTrouble;
    std::vector<std::string> lines = differences(*a, *b);
    for (const std::string& line : lines) out << line << "\n";
    return lines.empty() ? 0 : 1;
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
