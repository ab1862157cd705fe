// A save that fails at any one step, driven through the whole run with the
// real file layer in a temporary folder: the run ends with "Unable to save
// changes" and status 1, the save file keeps every byte it had, no
// temporary file is left, and the backup holds the file as read once its
// own step completed.
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console_io.h"
#include "driver/main_sequence.h"
#include "key_input.h"
#include "platform/screen_console.h"
#include "run_to_end.h"
#include "save_builder.h"

namespace {

using fixture::InFolder;
using fixture::TempDir;
using fixture::windowText;

// A file whose series list the load trims, so ESC saves without any edit.
SaveImage trimmedOnLoad() {
    SaveImage image = fixture::patternImage(3);
    for (int game = 1; game < kSlotCount; ++game) image.bytes[kSlotSize * game] = kEmptyMark;
    GameSlot slot = image.slot(0);
    slot.set(Slot::campaign, 1);
    slot.set(Slot::series, 2);
    slot.set(Slot::seriesCount, 3);
    slot.set(Slot::seriesEntry(0), 4);
    slot.set(Slot::seriesEntry(1), 1);
    slot.set(Slot::seriesEntry(2), 2);
    return image;
}

TEST(SaveFailure, EveryStepOfEitherFileFailsCleanly) {
    const FileStep steps[] = {FileStep::CreateTemp, FileStep::ShortWrite, FileStep::WriteError,
                              FileStep::Sync,       FileStep::Close,      FileStep::Rename,
                              FileStep::SyncFolder};
    const SaveImage asRead = trimmedOnLoad();
    const std::vector<std::uint8_t> oldBackup(kImageSize, 0x5A);
    for (const char* failing : {"SAVEGAME.WBK", "SAVEGAME.WLD"}) {
        for (FileStep step : steps) {
            const std::string label = std::string(failing) + " step " + std::to_string(int(step));
            TempDir dir;
            fixture::writeImage(dir / "SAVEGAME.WLD", asRead);
            fixture::writeFile(dir / "SAVEGAME.WBK", oldBackup);
            InFolder inside(dir.path());

            PosixFileAccess files;
            std::vector<std::string> asked;
            files.failStep = [&](FileStep at, const std::string& target) {
                asked.push_back(target);
                return at == step && target.ends_with(failing);
            };
            MemoryConsole con(kEsc);
            RunState state;
            int status = fixture::runToEnd(state, con, files, {"quelm"}).status;
            EXPECT_EQ(status, 1) << label;
            EXPECT_NE(windowText(con.screen()).find("FATAL ERROR:  Unable to save changes"),
                      std::string::npos)
                << label;
            const bool backupFailed = std::string(failing) == "SAVEGAME.WBK";
            const bool backupReplaced = !backupFailed || step == FileStep::SyncFolder;
            const bool saveReplaced = !backupFailed && step == FileStep::SyncFolder;
            // Only a failed folder sync comes after the rename: the data is in
            // place, but its durability is not known, so the run still fails.
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"),
                      fixture::bytesOf(saveReplaced ? state.workImage : asRead))
                << label;
            EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"),
                      backupReplaced ? fixture::bytesOf(asRead) : oldBackup)
                << label;
            EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}))
                << label << ": no temporary file is left";
            if (backupFailed) {
                for (const std::string& target : asked)
                    EXPECT_FALSE(target.ends_with("SAVEGAME.WLD"))
                        << label << ": save file not touched";
            }
        }
    }
}

}  // namespace
