/*
 * Turns a word of the command line into a save file and reads it. saveNamed settles whether the
 * word is standard input, a file or a generation of a history, and loadSave picks the way of
 * reading from that SaveName and from whether the mode will write the file. Failures come back as
 * an empty result, with the line and the reason given to the callers that ask for them.
 */
#include "driver/save_words.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <utility>

#include "driver/after_run.h"
#include "driver/command_line.h"
#include "platform/escape_text.h"

int generationNumber(std::string_view digits) {
    // At most three digits keeps stoi far from overflow, and refusing a leading zero also refuses
    // "0" itself, so 0 is free to mean no number.
    if (digits.empty() || digits.size() > 3 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int number = std::stoi(std::string(digits));
    return number > kMostGenerations ? 0 : number;
}

int generationOf(std::string_view word, std::string_view& base) {
    const std::size_t at = word.rfind("@{");
    if (at == std::string_view::npos || at == 0 || word.back() != '}') return 0;
    // For "a.wld@{12}" `at` is 5 and the size 10, so the digits start at 7 and are 10 - 5 - 3 = 2
    // long. The closing '}' checked above keeps that length from going below zero; "a@{}" gives no
    // digits and so 0, with `base` left alone.
    const int number = generationNumber(word.substr(at + 2, word.size() - at - 3));
    if (number != 0) base = word.substr(0, at);
    return number;
}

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
    // A file that really has such a name wins over the history, so a generation is meant just when
    // neither lookup finds a file.
    if (generation == 0 || files.exists(file)) return SaveName::ofFile(std::move(file));
    SaveName name;
    name.generation = generation;
    name.base = files.locate(posixSaveName(std::string(base)), NameRule::Posix);
    name.file = name.base + "@{" + std::to_string(generation) + "}";
    return name;
}

std::string fileName(const SaveName& save) {
    if (save.standardInput) return {};
    return baseName(save.generation != 0 ? save.base : save.file);
}

std::string backupOf(FileAccess& files, const std::string& saveFile) {
    return files.locate(posixBackupName(saveFile), NameRule::Posix);
}

std::string unreadableLine(const SaveName& name, const ReadFailure& why) {
    return name.standardInput ? "quelm: -: standard input could not be read"
                              : unableToOpenLine(name.file, why);
}

std::optional<SaveImage> loadSave(FileAccess& files, const SaveName& name, SaveUse use,
                                  std::ostream* err, std::vector<std::uint8_t>* bytes,
                                  ReadFailure* why) {
    SaveImage image, pristine;
    std::optional<std::vector<std::uint8_t>> got;
    if (name.generation != 0) {
        // The history tells its own trouble, so this failure is handled here and not by the common
        // one below, which asks lastReadFailure.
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
        // Plain new leaves the bytes unset, where make_unique would clear them and so touch every
        // page. The one byte past kLongestSaveFile lets callers tell a file that is too long by
        // its size.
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
