/*
 * Turns the words of the command line into the switch settings, paths and file names held in
 * RunState. parseCommandLine sends words before a lone "--" through matchSwitch, which tells file
 * words from switches by a table, and takes later words as POSIX paths. The paths meant for the
 * screens are upper-cased either way, and posixNames records which naming rule applies.
 * locateFiles has to run after the parsing, since it reads that flag and replaces the names set
 * there with what the file layer returns.
 */
#include "driver/command_line.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/console_io.h"
#include "driver/after_run.h"

// Changes only ASCII letters, whatever the locale, so the other bytes of a UTF-8 name and the
// length of the text stay as they are.
void upperCase(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

namespace {

// The plain comparison: equal over the shorter of the two, where an '=' in
// the switch ends the comparison early with a match.
bool plainMatch(const std::string& switchName, const char* rowName) {
    // Both a shortened and an overlong switch match: "VID", "VIDEOS" and "VID=5" would all match a
    // row named "VIDEO".
    std::size_t n = std::min(switchName.size(), std::strlen(rowName));
    for (std::size_t i = 0; i < n; ++i) {
        if (switchName[i] == '=') return true;
        if (switchName[i] != rowName[i]) return false;
    }
    return true;
}

bool negatedMatch(const std::string& negated, const char* rowName) {
    std::size_t n = std::min(negated.size(), std::strlen(rowName));
    return negated.compare(0, n, rowName, n) == 0;
}

}  // namespace

// Upper-cases the caller's word in place. The first matching row wins, so the table's order
// decides between names that begin alike, and a row with an empty name must end it. valueText
// receives the whole word for a non-switch, the text after '=' or "NO" for a match, and otherwise
// stays empty.
std::int16_t matchSwitch(std::string& argument, const SwitchEntry* table, std::string& valueText) {
    upperCase(argument);
    valueText.clear();
    if (argument.empty() || (argument[0] != '/' && argument[0] != '-')) {
        valueText = argument;
        return kNotASwitch;
    }
    const std::string switchName = argument.substr(1);
    // At least one character must follow "NO": an empty remainder would compare equal to any row
    // over zero characters.
    const bool hasNegated = switchName.size() > 2 && switchName.compare(0, 2, "NO") == 0;
    const std::string negated = hasNegated ? switchName.substr(2) : std::string();

    for (const SwitchEntry* row = table; row->name[0] != '\0'; ++row) {
        if (plainMatch(switchName, row->name)) {
            std::size_t equals = switchName.find('=');
            if (equals != std::string::npos) valueText = switchName.substr(equals + 1);
            return row->value;
        }
        if (hasNegated && negatedMatch(negated, row->name)) {
            valueText = "NO";
            return row->value;
        }
    }
    return kUnknownSwitch;
}

// Starts at the second word, the first being the program's own name. When several words name a
// file, the last one wins, as each overwrites the paths.
void parseCommandLine(RunState& state, Console& con, const std::vector<std::string>& words) {
    state.assumeVideo = 0;
    int fileArguments = 0;
    bool switchesEnded = false;
    std::string valueText;
    for (std::size_t i = 1; i < words.size(); ++i) {
        // A copy, because matchSwitch upper-cases it while the hints below need the word as typed.
        std::string word = words[i];
        // A lone "--" ends the switches, so any later word, even one that
        // begins with '/' or '-', names the file.
        if (!switchesEnded && word == "--") {
            switchesEnded = true;
            continue;
        }
        if (switchesEnded) {
            // A POSIX path: found on the disk as typed; the screens show
            // it upper-cased, as they show every save file's name.
            state.saveFile = posixSaveName(word);
            state.savePath = state.saveFile;
            upperCase(state.savePath);
            state.backupPath = posixBackupName(state.saveFile);
            upperCase(state.backupPath);
            state.posixNames = true;
            ++fileArguments;
            continue;
        }
        switch (matchSwitch(word, SwitchTable, valueText)) {
            case kNotASwitch: {
                SavePaths paths = savePathsFor(valueText);
                state.savePath = paths.savePath;
                state.backupPath = paths.backupPath;
                state.posixNames = false;
                ++fileArguments;
                break;
            }
            case 0:
                state.assumeVideo = 1;
                break;
            case 1:
                break;
            default:
                // The hints must be stored first, since fatalError leaves by throwing.
                for (std::string& hint : refusedWordHints(words[i], state.longWords))
                    state.afterRunNotes.push_back(std::move(hint));
                fatalError(con, "Invalid input supplied:  %s", word.c_str());
        }
    }
    if (fileArguments == 0) {
        state.savePath = kDefaultSavePaths.savePath;
        state.backupPath = kDefaultSavePaths.backupPath;
    }
    if (!state.posixNames) {
        state.saveFile = state.savePath;
        state.backupFile = state.backupPath;
    }
}

void locateFiles(RunState& state, FileAccess& files) {
    if (!state.posixNames) {
        state.saveFile = files.locate(state.savePath, NameRule::Dos);
        state.backupFile = files.locate(state.backupPath, NameRule::Dos);
        return;
    }
    // The backup's name is derived from the save name just located, so its extension follows the
    // case of that name.
    state.saveFile = files.locate(state.saveFile, NameRule::Posix);
    state.backupFile = files.locate(posixBackupName(state.saveFile), NameRule::Posix);
}

namespace {

// Where the last component of a POSIX path begins.
std::size_t lastComponent(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

bool hasLower(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool hasUpper(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

std::string baseName(const std::string& path) {
    return path.substr(lastComponent(path));
}

// Looks for a dot in the last component only, so "saves.d/demo" becomes "saves.d/demo.WLD".
std::string posixSaveName(const std::string& path) {
    if (path.find('.', lastComponent(path)) == std::string::npos) return path + ".WLD";
    return path;
}

std::string posixBackupName(const std::string& saveName) {
    const std::size_t name = lastComponent(saveName);
    std::size_t dot = saveName.rfind('.');
    // A dot in a folder's name, or one that begins the file's name, starts no extension: ".demo"
    // gives ".demo.wbk".
    if (dot == std::string::npos || dot <= name) dot = saveName.size();
    const std::string_view replaced = std::string_view(saveName).substr(dot);
    // An extension without letters, or none, leaves the case to the name.
    std::string_view caseOf = hasLower(replaced) || hasUpper(replaced)
                                  ? replaced
                                  : std::string_view(saveName).substr(name);
    // Mixed case counts as upper: "demo.wld" gives "demo.wbk", "demo.Wld" gives "demo.WBK", and
    // "demo.001" takes the case of its name and gives "demo.wbk".
    const bool lower = hasLower(caseOf) && !hasUpper(caseOf);
    return saveName.substr(0, dot) + (lower ? ".wbk" : ".WBK");
}

SavePaths savePathsFor(const std::string& fileWord) {
    SavePaths paths;
    paths.savePath = fileWord;
    upperCase(paths.savePath);
    if (paths.savePath.find('.') == std::string::npos) paths.savePath += ".WLD";
    PathParts parts = splitPath(paths.savePath);
    parts.extension = ".WBK";
    paths.backupPath = joinPath(parts);
    return paths;
}

// Each part keeps its own punctuation, so joinPath need only concatenate them: "C:\GAMES\DEMO.WLD"
// splits into "C:", "\GAMES\", "DEMO" and ".WLD".
PathParts splitPath(const std::string& path) {
    PathParts parts;
    std::string rest = path;
    std::size_t colon = rest.find(':');
    if (colon != std::string::npos) {
        parts.drive = rest.substr(0, colon + 1);
        rest = rest.substr(colon + 1);
    }
    // '/' separates folders on POSIX as '\' does on DOS.
    std::size_t separator = rest.find_last_of("\\/");
    if (separator != std::string::npos) {
        parts.directory = rest.substr(0, separator + 1);
        rest = rest.substr(separator + 1);
    }
    // The first dot starts the extension here, unlike in posixBackupName, so the backup of "A.B.C"
    // is "A.WBK".
    std::size_t dot = rest.find('.');
    if (dot != std::string::npos) {
        parts.name = rest.substr(0, dot);
        parts.extension = rest.substr(dot);
    } else {
        parts.name = rest;
    }
    return parts;
}

std::string joinPath(const PathParts& parts) {
    return parts.drive + parts.directory + parts.name + parts.extension;
}
