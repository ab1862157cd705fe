// The command line: switches introduced by '/' or '-', and the name of the
// save file, from which the backup file's name is derived.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Upper-cases `argument` in place and looks it up: the matching row's value,
// kUnknownSwitch, or kNotASwitch for a file name. `valueText` gets the text
// after '=' (plain form), "NO" (NO form), or the whole argument (file name).
std::int16_t matchSwitch(std::string& argument, const SwitchEntry* table, std::string& valueText);

// Sets savePath, backupPath and assumeVideo from the words after the
// program's name; a lone "--" ends the switches, and every later word names
// the file. Ends the run through fatalError at an unknown switch, with a hint
// in afterRunNotes where one helps.
void parseCommandLine(RunState& state, Console& con, const std::vector<std::string>& words);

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
