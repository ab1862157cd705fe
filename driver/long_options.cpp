/*
 * Finds the "--" mode a command line asks for, runs its handler, and builds the help text. One
 * constant table drives it all: the lookup, the list of names, the synopsis and the option list
 * walk the same rows, so a new row appears in each of them. A caller first gets a row and the
 * index of its word from findLongOption, then hands both to runLongOption, the index inside the
 * call. Handlers write to the call's streams and return a status, which stands only if the output
 * went through. No state is kept between calls.
 */
#include "driver/long_options.h"

#include <algorithm>
#include <string_view>

#include "driver/text_modes.h"
#include "driver/word_match.h"
#include "textmodes/exit_status.h"

#ifndef QUELM_VERSION
#error "QUELM_VERSION must name the program's version"
#endif

namespace {

// The 0 is provisional: a failed write is not looked for here but in runLongOption, which then
// replaces the status.
int showHelp(const LongOptionCall& call) {
    call.out << usageText();
    return 0;
}

int showVersion(const LongOptionCall& call) {
    // QUELM_VERSION is joined to its neighbours as adjacent string literals, so it must be defined
    // with its quotes; a bare number would pass the #error test above and fail to compile here.
    call.out << "quelm " QUELM_VERSION
                "\n"
                "Copyright (C) 2026 the QUELM developers\n"
                "License MIT: <https://spdx.org/licenses/MIT.html>; the whole text is in\n"
                "the file LICENSE of the source (the package: /usr/share/doc/quelm/copyright).\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n";
    return 0;
}

// A row's usage is "ARGUMENTS\tDESCRIPTION"; the description may go on over
// further lines after '\n'.
constexpr LongOption LongOptionTable[] = {
    {"--help", showHelp, "\tprint this text and exit"},
    {"--version", showVersion, "\tprint the name, the version and the licence and exit"},
    {"--export", exportOption,
     "[--compact] [SAVE...]\tprint the whole save file as JSON; --compact on\n"
     "one line; several files as JSON Lines, one\n"
     "document per file and line in the order given"},
    {"--import", importOption,
     "[--dry-run | --output OUT] [--force] [--json] JSON [SAVE]\t"
     "change the fields the JSON document names and save\n"
     "as ESC does (the file as read to the backup first);\n"
     "--dry-run lists the changes and writes nothing,\n"
     "exit status 1 when there are any; --output writes\n"
     "the result to OUT (- for standard output) with no\n"
     "backup, SAVE untouched; --force writes values that\n"
     "--check would report; --json gives every change,\n"
     "error and the result as JSON Lines"},
    {"--check", checkOption,
     "[--json] [--quiet] [SAVE...]\tlist the values the screens cannot show or the\n"
     "edits would not make; exit status 1 when any; with\n"
     "several files each line begins with the file's name;\n"
     "--quiet prints nothing, the exit status alone"},
    {"--diff", diffOption,
     "[--json] [A [B]]\tlist the fields in which save A differs from B;\n"
     "with one save, its backup against it; exit status 1\n"
     "when they differ"},
    {"--history", historyOption,
     "[--json] [SAVE]\tlist the files the saves of SAVE replaced, newest\n"
     "first (the last 100): number, time, what saved,\n"
     "length, the games that differ from SAVE now"},
    {"--restore", restoreOption,
     "N [SAVE]\tput generation N of SAVE's history back, saved\n"
     "as ESC saves (the file it replaces to the backup\n"
     "and to the history, so a restore can be undone)"},
    {"--merge", mergeOption,
     "BASE OURS THEIRS\tmerge the fields THEIRS changed from BASE into\n"
     "OURS, as git's merge driver (%O %A %B); a field\n"
     "both changed is a conflict, listed, OURS keeping\n"
     "its value, and exit status 1"},
};

// usageText puts one line per mode straight after this, so it must end in '\n'. Those lines are
// indented by seven spaces, the width of "Usage: ".
constexpr std::string_view kSynopsis =
    "Usage: quelm [switches] [save file]\n"
    "       quelm [switches] -- [save file]\n";

// Opens with an empty line to part it from the synopsis and ends without one, because the
// generated mode lines carry on the same list. The descriptions are aligned by hand to
// kDescriptionColumn.
constexpr std::string_view kSwitches =
    "\n"
    "A full-screen editor for SAVEGAME.WLD, the save file of a squadron combat\n"
    "game (eight saved games of 828 bytes), on an 80x25 colour screen.\n"
    "\n"
    "Switches (case does not matter, any prefix of a name, /NOname acts alike):\n"
    "  /ASSUME, -a             draw without checking the terminal's size and colours\n"
    "  /HELP, /?               accepted; they do nothing\n"
    "  --                      ends the switches: every later word is a file name,\n"
    "                          so quelm -- /home/me/saves/game1 opens that file;\n"
    "                          after it a name is a POSIX path (.WLD when its last\n"
    "                          part has no '.', the backup's name from the last '.')\n";

// Its leading empty line closes the list of modes. The text is streamed and never used as a printf
// format, so the percent signs of the merge example stand single.
constexpr std::string_view kRest =
    "\n"
    "Any other word beginning with '/' or '-' ends the run with\n"
    "\"Invalid input supplied\".\n"
    "\n"
    "Files:\n"
    "  SAVEGAME.WLD            the save file when no name is given, in this folder;\n"
    "                          a name without a '.' gets .WLD, case does not matter,\n"
    "                          '\\' separates folders as '/' does\n"
    "  SAVEGAME.WBK            the backup beside the save file (its name with .WBK):\n"
    "                          the file as it was read, written just before a save\n"
    "  ~/.local/state/quelm/history/\n"
    "                          the files the last 100 saves of each save file\n"
    "                          replaced ($XDG_STATE_HOME/quelm/history/ where set;\n"
    "                          QUELM_HISTORY=0 keeps none): quelm --history,\n"
    "                          SAVE@{N} in the modes, quelm --restore N\n"
    "\n"
    "Saved Game Summary keys:\n"
    "  Enter, 0-7              open the highlighted game, or that game\n"
    "  Up or -, Down or +      previous, next game\n"
    "  ESC                     save the changes (after the backup) and leave\n"
    "  F10                     leave without saving (asks when something changed)\n"
    "Pilot display keys:\n"
    "  Up, Down, Left, Right   previous, next field; previous, next section\n"
    "  PgUp, PgDn, 0-7         previous, next game; that game\n"
    "  + = F3, -, *, /         the field's value +1, -1, +10, -10\n"
    "  F1, F2                  help screen, last-mission view (ESC returns)\n"
    "  F6                      zero out the game's series list\n"
    "  ESC                     back to the summary\n"
    "\n"
    "Exit status: 0 after ESC or F10, 1 after a fatal error, 128 plus the signal's\n"
    "number when a signal ended the editor (130 for Ctrl-C). The modes --export,\n"
    "--import, --check and --diff end with 2 when a file could not be read or\n"
    "written or a document was refused (a refused document writes nothing);\n"
    "every mode ends with 2 when its output could not be written.\n"
    "\n"
    "In the modes a file name is a POSIX path (.WLD appended when its last part\n"
    "has no '.'; found as typed, else without regard to case), and - is standard\n"
    "input (never for a save that is written). --json prints one JSON object\n"
    "per file (per pair for --diff) and line, each finding with its JSON Pointer\n"
    "into the --export document. For example:\n"
    "  for f in saves/*/SAVEGAME.WLD; do\n"
    "      quelm --export \"$f\" | jq -r .games[0].gameName; done\n"
    "  quelm --check --json saves/*/SAVEGAME.WLD |\n"
    "      jq -r 'select(.findings != []) | .file'\n"
    "  quelm --import --dry-run patch.json game1 || echo 'would change, or trouble'\n"
    "  quelm --merge %O %A %B     (git's merge driver; see man quelm)\n"
    "\n"
    "The manual: man quelm (doc/quelm.1 in the source tree).\n"
    "Report problems where you obtained QUELM from; man quelm says under BUGS\n"
    "what a report needs.\n";

// The hand-aligned lines of kSwitches and kRest start their descriptions after 26 characters too;
// a change here means realigning them.
constexpr std::size_t kDescriptionColumn = 26;

// The view points into the row's usage string and owns nothing. It is empty when the usage starts
// with the tab, as for --help, and when there is no tab at all.
std::string_view argumentsOf(const LongOption& option) {
    std::string_view usage = option.usage;
    std::size_t tab = usage.find('\t');
    return tab == std::string_view::npos ? std::string_view() : usage.substr(0, tab);
}

// Without a tab the whole usage counts as description, the counterpart of argumentsOf giving
// nothing, so no text is lost. For "N [SAVE]\tput ..." the tab is at index 8 and the description
// starts at 9.
std::string_view descriptionOf(const LongOption& option) {
    std::string_view usage = option.usage;
    std::size_t tab = usage.find('\t');
    return tab == std::string_view::npos ? usage : usage.substr(tab + 1);
}

// "--name ARGUMENTS", as the synopsis and the list of options show it.
std::string callOf(const LongOption& option) {
    std::string call = option.name;
    std::string_view arguments = argumentsOf(option);
    // The space is added only before arguments, so "--help" gets no trailing blank.
    if (!arguments.empty()) {
        call += ' ';
        call += arguments;
    }
    return call;
}

// Pads the call to the description column, or breaks the line when the call reaches it. "  --diff
// [--json] [A [B]]" is 25 characters and just fits, with one space after it; "  --export
// [--compact] [SAVE...]" is 32, so its description starts on the next line.
void appendOptionLines(std::string& text, const LongOption& option) {
    std::string left = "  " + callOf(option);
    // A long left side gets its description on the next line.
    if (left.size() >= kDescriptionColumn) left += '\n' + std::string(kDescriptionColumn, ' ');
    // A call that was broken above is already longer than the column; the max keeps resize from
    // cutting it.
    left.resize(std::max(left.size(), kDescriptionColumn), ' ');
    text += left;
    for (char c : descriptionOf(option)) {
        text += c;
        // Further lines are indented as they come, so a description must not end in '\n': that
        // would leave a line of blanks. The last line end is added after the loop.
        if (c == '\n') text.append(kDescriptionColumn, ' ');
    }
    text += '\n';
}

}  // namespace

// The span refers to a constant array that lives as long as the program, so it may be kept.
std::span<const LongOption> longOptionTable() {
    return LongOptionTable;
}

// The strings are copies the caller owns; runEditor stores them in the run's state.
std::vector<std::string> longOptionNames() {
    std::vector<std::string> names;
    for (const LongOption& option : LongOptionTable) names.emplace_back(option.name);
    return names;
}

const LongOption* findLongOption(const std::vector<std::string>& words, std::size_t& at) {
    // Starts at 1 to pass over the program's name; with no words at all the loop does not run and
    // the result is null.
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word.compare(0, 2, "--") != 0) continue;
        // Must come before the match: "--" is itself a prefix of each name in the table.
        if (word == "--") return nullptr;
        const WordMatch match = matchWord(word, longOptionNames());
        for (const LongOption& option : LongOptionTable) {
            if (match.name == option.name) {
                // Set only on success; otherwise the caller's value stays. For "quelm game1
                // --check" the file name is passed over and `at` becomes 2.
                at = i;
                return &option;
            }
        }
        // The first "--" word decides alone. In "quelm --foo --help" the search ends at "--foo",
        // and the later word does not start a mode.
        return nullptr;
    }
    return nullptr;
}

int runLongOption(const LongOption& option, const LongOptionCall& call) {
    int status = option.handler(call);
    // Buffered output may fail only when it is handed on, so the flush has to come before the
    // stream is tested. A write that failed earlier in the handler leaves its mark on the stream
    // and is caught by the same test.
    call.out.flush();
    if (!call.out) {
        call.err << "quelm: " << option.name << ": the output could not be written\n";
        call.err.flush();
        // Replaces whatever the handler returned, so a 0 or 1 that speaks of the files cannot hide
        // lost output.
        return kTextModeTrouble;
    }
    return status;
}

// The order of the pieces matters: the mode calls complete the synopsis, and the mode descriptions
// complete the list that kSwitches begins.
std::string usageText() {
    std::string text(kSynopsis);
    for (const LongOption& option : LongOptionTable)
        text += "       quelm " + callOf(option) + '\n';
    text += kSwitches;
    for (const LongOption& option : LongOptionTable) appendOptionLines(text, option);
    text += kRest;
    return text;
}
