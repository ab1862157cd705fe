// The command line's text modes: the whole save file as JSON (--export), a
// JSON patch applied and saved as ESC saves (--import), a report of the
// values the screens cannot show or the edits would not make (--check), the
// fields in which two saves differ (--diff), and three versions merged
// field by field (--merge). None of them starts the full-screen editor or
// needs a terminal; only --import and --merge write a file. Here
// are their words on the command line, the files they name and the loading;
// the work on the loaded images is the textmodes layer's.
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "driver/long_options.h"
#include "files/file_access.h"
#include "platform/escape_text.h"
#include "textmodes/import.h"

// Where a mode writes: its results to `out`, its errors to `err`, its text
// lines on `out` in `charset` (standard error's stream is in the user's
// charset already; JSON is always UTF-8).
struct ModeStreams {
    std::ostream& out;
    std::ostream& err;
    Charset charset = Charset::Utf8;
    bool outIsTerminal = false;  // standard output is a terminal: no save file goes there
};

// Each takes the words after its own (file words name save files as the
// editor's command line does; the default is SAVEGAME.WLD), writes its
// result and its errors to `io`, and returns the exit status.
//   --export [SAVE]         0, or 2
//   --import JSON [SAVE]    0 (saved, or nothing to change), or 2
//   --check [SAVE]          0 when nothing was found, 1 when something was, 2
//   --diff A B | --diff A   0 when equal, 1 when they differ, 2
int exportMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io);
int importMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io);
int checkMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io);
int diffMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io);
//   --history [--json] [SAVE]   0, or 2
//   --restore N [SAVE]          0 (restored, or already so), or 2
int historyMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io);
int restoreMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io);
//   --merge BASE OURS THEIRS  0 when merged clean, 1 with conflicts, 2
int mergeMode(FileAccess& files, std::span<const std::string> args, const ModeStreams& io);

// The rows of the "--" table: the mode with the words after its own. A lone
// "--" among them ends the switches; before it, a word beginning with '-'
// is refused, as is any word before the mode's own.
int exportOption(const LongOptionCall& call);
int importOption(const LongOptionCall& call);
int checkOption(const LongOptionCall& call);
int diffOption(const LongOptionCall& call);
int historyOption(const LongOptionCall& call);
int restoreOption(const LongOptionCall& call);
int mergeOption(const LongOptionCall& call);
