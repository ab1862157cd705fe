// The order of the whole run: command line, load, frame, normalisation,
// the interactive screens, and the save on ESC.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/file_access.h"
#include "platform/console.h"
#include "runstate/run_state.h"

// Campaign of the first occupied slot, or 100 when every slot is empty.
std::int16_t findFirstCampaign(const SaveImage& image);

// On ESC: when anything changed, writes the backup and then the save file
// and records the save in state.saved, or ends the run with "Unable to save
// changes". When the save file was changed on disk since it was read, asks
// first: to merge the edits into it game by game when no game changed on
// both sides, else to write over it (still keeping the disk's version of
// every game the user did not change). The backup then holds the file as
// found on disk. Returns false when the user said no and nothing was
// written, true when the run may end.
bool saveChanges(RunState& state, Console& con, FileAccess& files);

// For a run that ends with edits that no save took (a signal, a lost
// terminal, a fatal error, F10 after a refused save): keeps them as an `unsaved` generation of the
// save file's history and sets keptGeneration; the save file is not
// touched. A history that cannot take them adds a note saying why.
void keepUnsavedEdits(RunState& state, FileAccess& files);

// Whether the run has edits that no save took: none once a save put them
// in the save file, even one that then failed to make that durable.
bool editsUnsaved(const RunState& state);

// Runs the editor from the command line (`words`, the program's name first)
// to its end and returns exit status 0; a fatal error throws FatalExit.
int runMainSequence(RunState& state, Console& con, FileAccess& files,
                    const std::vector<std::string>& words);
