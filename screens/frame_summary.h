// The title frame around every screen, and the Saved Game Summary, the
// editor's home screen: one line per game, a highlight, and the keys.
#pragma once

#include <functional>
#include <string>

#include "platform/console.h"
#include "runstate/run_state.h"

// Checks the display (unless ASSUME), draws the frame and opens the inner
// text window, screen columns 3-78 and rows 3-24, for every later screen.
void drawFrame(const RunState& state, Console& con);

// The path as the frame's bottom border shows it: whole up to 39 characters,
// else "..." and its last 36, so the label always ends by column 50.
std::string framePathLabel(const std::string& savePath);

enum class SummaryExit {
    SaveAndLeave,  // ESC, once `save` has agreed
    Quit,          // F10, confirmed when something changed: nothing is written
};

// The summary's key loop; returns when the user leaves. ESC calls `save`
// (when given), which saves when something changed and returns whether the
// run may end; false draws the summary again and goes on with the same game
// highlighted.
SummaryExit runSummary(RunState& state, Console& con, const std::function<bool()>& save = {});

// Asked on ESC when the save file on disk is no longer what was read, in the
// place and colours of the F10 question: true for yes.
bool confirmOverwrite(Console& con);
// Asked instead when no game changed both on disk and in the editor, in the
// same place and colours: true for yes.
bool confirmMerge(Console& con);
// Said on ESC when the save was refused, in the place and colours of those
// questions: "Unable to save changes", then as much of `reason` (what
// refused it, "path: why") as the row has room for, the save file's own
// name left out (the frame shows it) and the backup's folder; returns after
// a key, which does nothing else (an extended key is taken whole).
void showSaveRefused(const RunState& state, Console& con, const std::string& reason);
// Clears the inner window and draws the whole summary, no line highlighted.
void drawSummary(const RunState& state, Console& con);
// Draws one game's summary line on the given background colour.
void drawSummaryLine(const RunState& state, Console& con, int game, int background);
