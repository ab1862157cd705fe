// Moving the save data between disk and memory, and the load-time trim of
// each game's series list. Failures are returned; the caller reports them.
#pragma once

#include <string>

#include "platform/file_access.h"
#include "savedata/save_image.h"

// Reads the first 6624 bytes of the file into `work` (a shorter file leaves
// the rest zero) and copies them into `pristine`. False when the file cannot
// be opened or read.
bool loadSaveFile(FileAccess& files, const std::string& savePath, SaveImage& work,
                  SaveImage& pristine);

// Trims the series list of every occupied slot so that it starts at its last
// entry equal to 1 after position 0, and empties it when the game is in
// series 1. A slot whose stored count is above 8 is left alone. Returns
// whether any list was altered.
bool normaliseSeriesLists(SaveImage& image);

// Empties one slot's series list: its first `seriesCount` entries (all 8
// when the stored count is above 8) become 0, and the count 0.
void clearSeriesList(GameSlot slot);

// Writes `pristine` to the backup file and then `work` to the save file, each
// replaced whole. The backup is safely in place before the save file is
// touched. False at the first step that fails.
bool writeSaveFiles(FileAccess& files, const std::string& savePath, const std::string& backupPath,
                    const SaveImage& pristine, const SaveImage& work);
