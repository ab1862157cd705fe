// The lines the program leaves on standard error after the final screen:
// what became of the files, and hints after a word the command line refused.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "runstate/run_state.h"

// What the run did to the files, for a run that ended regularly
// (`signalNumber` 0) or by a signal: saved (naming both files), nothing
// changed, or changes discarded by F10 or the signal. After the user chose
// to save over a file changed since it was read, the backup holds that file
// as found, and the line says so, and which games changed on disk were merged
// in and which lost to the edits. The names are the files' names on disk
// (saveFile, backupFile), as found before the load, escaped as escapeText
// shows outside text.
// A run that kept its edits as a generation (keptGeneration) ends with them
// named: "ended by SIGNAL; the changes were not saved: they are kept as
// generation 1 (quelm --restore 1 -- SAVEGAME.WLD)".
std::string closingLine(const RunState& state, int signalNumber);

// "the changes were not saved: they are kept as generation N (quelm
// --restore N -- NAME)", the name as a shell word; empty when the run kept
// none.
std::string keptLine(const RunState& state);

// The lines after a run that a word ended as "Invalid input supplied", or a
// text mode refused as a switch: which of `longWords` (the program's "--"
// words, or a mode's modifiers) or of the editor's switches it is close to
// ("did you mean '--check'?"), or, for a prefix of several, which those are;
// for a '/' word that holds another '/' (an absolute path), how to open such
// a file; and last, always, the pointer to --help.
std::vector<std::string> refusedWordHints(const std::string& word,
                                          std::span<const std::string> longWords);

// The last of them alone: "quelm: try 'quelm --help' for the switches and options".
std::string helpHint();
