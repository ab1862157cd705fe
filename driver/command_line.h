// The command line: switches introduced by '/' or '-', and the name of the
// save file, from which the backup file's name is derived.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "platform/console.h"
#include "runstate/run_state.h"

struct SwitchEntry {
    char name[11];  // upper case; an empty name ends the table
    std::int16_t value;
};

inline constexpr SwitchEntry SwitchTable[] = {
    {"ASSUME", 0},
    {"HELP", 1},
    {"?", 1},
    {"", -1},
};

inline constexpr std::int16_t kNotASwitch = -2;
inline constexpr std::int16_t kUnknownSwitch = -1;

// Upper-cases the ASCII letters of `text` in place, as switches and DOS
// names are read: any other byte stays as it is.
void upperCase(std::string& text);

// Upper-cases `argument` in place and looks it up: the matching row's value,
// kUnknownSwitch, or kNotASwitch for a file name. `valueText` gets the text
// after '=' (plain form), "NO" (NO form), or the whole argument (file name).
std::int16_t matchSwitch(std::string& argument, const SwitchEntry* table, std::string& valueText);

// Sets savePath, backupPath and assumeVideo from the words after the
// program's name; a lone "--" ends the switches, and every later word names
// the file as a POSIX path (posixSaveName). Ends the run through fatalError
// at an unknown switch, with a hint in afterRunNotes where one helps.
void parseCommandLine(RunState& state, Console& con, const std::vector<std::string>& words);

// Sets saveFile and backupFile to the names under which the disk holds the
// save file and its backup. A POSIX save file's backup follows the name
// found (posixBackupName).
void locateFiles(RunState& state, FileAccess& files);

// The last component of a POSIX path: the file's own name.
std::string baseName(const std::string& path);

// The save file a POSIX path names: ".WLD" appended when the path's last
// component holds no '.'. Folders may hold a '.'; '\' is no separator.
std::string posixSaveName(const std::string& path);

// The backup beside a POSIX save file: the last extension of its name
// replaced by ".WBK" ("a.v1.wld" gives "a.v1.wbk"), in lower case when the
// extension it replaces is ("GAME.WLD" gives "GAME.WBK"); a name without an
// extension (a leading '.' is none) gets ".WBK" appended in the name's case.
std::string posixBackupName(const std::string& saveName);

// The save file a file word names and its backup: upper case, ".WLD"
// appended when the word holds no '.', the backup beside it with ".WBK".
struct SavePaths {
    std::string savePath;
    std::string backupPath;
};
SavePaths savePathsFor(const std::string& fileWord);
// The paths when the command line names no file.
inline const SavePaths kDefaultSavePaths{"SAVEGAME.WLD", "SAVEGAME.WBK"};

struct PathParts {
    std::string drive;      // up to and including the first ':'
    std::string directory;  // up to and including the last '\' or '/'
    std::string name;       // before the first '.' of what remains
    std::string extension;  // from that '.' on
};

PathParts splitPath(const std::string& path);
std::string joinPath(const PathParts& parts);
