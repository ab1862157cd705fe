// The shared state of one run, owned by the main sequence and handed by
// reference to the screens. Nothing else keeps state between calls, so a
// test can make as many runs as it likes. It sits below the screens and the
// driver, so both can name it without the screens knowing the driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "savedata/save_image.h"
#include "savedata/save_result.h"

struct RunState {
    SaveImage workImage;      // the data being edited, written to savePath
    SaveImage pristineImage;  // the data as read, before normalisation; written to backupPath
    // The save file as read, byte for byte, whatever its length (up to one
    // byte past the longest that is saved): what the save compares the file
    // on disk with, and what goes to the backup.
    std::vector<std::uint8_t> fileAsRead;
    std::string savePath;  // upper case, as named on the command line
    std::string backupPath;
    // The two files as the disk names them: what the file layer is handed,
    // and what the lines on standard error name. Set from the command line,
    // then found on the disk before the load (locateFiles).
    std::string saveFile;
    std::string backupFile;
    bool posixNames = false;         // the file word came after "--": a POSIX path
    std::int16_t assumeVideo = 0;    // ASSUME: draw without probing the display
    std::int16_t fieldsChanged = 0;  // a field edit changed a value
    std::int16_t seriesChanged = 0;  // normalisation or F6 altered a series list
    std::int16_t slotEmpty = 0;      // the game whose pilot display was drawn last is empty
    // The save on ESC, once it wrote the backup and the save file: what the
    // closing line tells of it.
    std::optional<Saved> saved;
    // The last save on ESC that was refused, its edits kept, or that failed
    // once the save file held the edits (which ends the run): what it left
    // in the files, which the closing line of a run that then ends without
    // saving tells of.
    std::optional<NotSaved> refused;
    // How many of the last afterRunNotes the last refused save added: what
    // they say of the files holds only until another save is made or
    // refused, whose notes take their place.
    std::size_t refusalNotes = 0;
    // A run that ended with edits no save took keeps them, once the
    // terminal is given back, as this generation of the save file's history
    // (1); 0 when they were not kept.
    int keptGeneration = 0;
    // Lines for standard error, printed by the program entry after the final
    // screen: hints after a refused word, what happened to the files.
    std::vector<std::string> afterRunNotes;
    // The program entry's "--" words, which a refused word's hint may find
    // it close to; none where the entry has no such words.
    std::vector<std::string> longWords;
};
