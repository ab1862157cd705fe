// The save files a text mode names: a file word as a name on the disk (a
// POSIX path, standard input, or a generation of a save file's history),
// the names shown for it, and its loading.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/file_access.h"
#include "savedata/save_file.h"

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

inline constexpr const char* kDefaultSave = "SAVEGAME.WLD";

// A generation's number written as `digits`: 1 to kMostGenerations without
// a leading zero; else 0.
int generationNumber(std::string_view digits);

// The N of a word that ends in "@{N}", N from 1 to kMostGenerations
// written without a leading zero, with `base` the word before it; else 0.
int generationOf(std::string_view word, std::string_view& base);

// A file word as a save file: "-" is standard input (a file named "-" is
// "./-"); any other word a POSIX path, taken as typed when anything is there
// by that name (a file without an extension, /dev/null, /dev/fd/63 from a
// shell's <(...)); else with ".WLD" appended when its last component has no
// '.', found as typed or else ignoring case. A word that ends in "@{N}" and
// names no file names generation N of the file that the rest of it names
// (git's reflog form). The one place where a text mode's file word becomes
// a name on the disk.
SaveName saveNamed(FileAccess& files, std::string_view word);

// The base name of the file a save file word names, as an export's record
// gives it: a generation's is its save file's, so that an import of its
// export into that file is no other file's; standard input has none.
std::string fileName(const SaveName& save);

// The backup beside a save file found on the disk.
std::string backupOf(FileAccess& files, const std::string& saveFile);

// What a mode does with a save file: a file that is only read may also be
// a FIFO or a character device; one that is written is a regular file.
enum class SaveUse { Read, Written };

// The line for a save file that could not be read.
std::string unreadableLine(const SaveName& name, const ReadFailure& why);

// Loads a save file; says on `err` (when given) when it cannot be read, and
// why in `why` when given. `bytes` gets the file's bytes as read.
std::optional<SaveImage> loadSave(FileAccess& files, const SaveName& name, SaveUse use,
                                  std::ostream* err, std::vector<std::uint8_t>* bytes = nullptr,
                                  ReadFailure* why = nullptr);
