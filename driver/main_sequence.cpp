#include "driver/main_sequence.h"

#include "console/console_io.h"
#include "driver/command_line.h"
#include "savedata/save_file.h"
#include "screens/frame_summary.h"

std::int16_t findFirstCampaign(const SaveImage& image) {
    for (int game = 0; game < kSlotCount; ++game) {
        SlotView slot = image.slot(game);
        if (!slot.isEmpty()) return static_cast<std::int16_t>(slot.get(Slot::campaign));
    }
    return 100;
}

void saveChanges(RunState& state, Console& con, FileAccess& files) {
    if (state.fieldsChanged == 0 && state.seriesChanged == 0) return;
    if (!writeSaveFiles(files, state.savePath, state.backupPath, state.pristineImage,
                        state.workImage))
        fatalError(con, "Unable to save changes");
    state.filesWritten = true;
}

int runMainSequence(RunState& state, Console& con, FileAccess& files,
                    const std::vector<std::string>& words) {
    con.clearWindow();
    parseCommandLine(state, con, words);
    if (!loadSaveFile(files, state.savePath, state.workImage, state.pristineImage))
        fatalError(con, "Unable to open %s", state.savePath.c_str());
    // A first occupied game that stores campaign 100 is refused like an
    // all-empty file: the test is on the value, as it always was.
    if (findFirstCampaign(state.workImage) == 100) fatalError(con, "Game save file is empty");
    drawFrame(state, con);
    state.fieldsChanged = 0;
    state.seriesChanged = normaliseSeriesLists(state.workImage) ? 1 : 0;
    if (runSummary(state, con) == SummaryExit::SaveAndLeave) saveChanges(state, con, files);
    con.window(1, 1, 80, 25);
    con.gotoXY(1, 25);
    return 0;
}
