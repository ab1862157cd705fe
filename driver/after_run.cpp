#include "driver/after_run.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "driver/command_line.h"
#include "driver/word_match.h"
#include "platform/escape_text.h"
#include "platform/posix/ending_signals.h"

namespace {

std::string signalName(int number) {
    if (const char* name = endingSignalName(number)) return name;
    return "signal " + std::to_string(number);
}

// "game 3", "games 1 and 3", "games 1, 3 and 5".
std::string gameList(const std::vector<int>& games) {
    std::string text = games.size() == 1 ? "game " : "games ";
    for (std::size_t i = 0; i < games.size(); ++i) {
        if (i > 0) text += i + 1 == games.size() ? " and " : ", ";
        text += std::to_string(games[i]);
    }
    return text;
}

// For a run that ends without saving: a save that was refused may have
// put the backup in place before it failed.
bool refusedSaveWrote(const RunState& state) {
    return state.refused && state.refused->backup != FileState::AsBefore;
}

std::string whatWasWritten(const RunState& state) {
    if (!refusedSaveWrote(state)) return "no file written";
    const std::string save = escapeText(state.saveFile), backup = escapeText(state.backupFile);
    if (save == backup)
        return "only " + save + " was written again as it was, by the save that failed";
    return "only " + backup + " was written, by the save that failed: it holds " + save +
           " as it was";
}

// A file's name as a word that a POSIX shell takes whole: in single quotes
// when it holds anything but letters, digits and ./_-+,:=@%. A name that
// holds a byte a terminal could act on is escaped as escapeText shows
// outside text, which a shell then reads as it stands; any other goes out
// as quoted, since escapeText's doubled backslash (its own, or the quote's
// '\'') would be a shell's two.
std::string shellWord(const std::string& name) {
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 ||
               std::string_view("./_-+,:=@%").find(static_cast<char>(c)) != std::string_view::npos;
    });
    if (plain) return name;
    std::string quoted = "'";
    for (char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    // Each backslash as another printable byte, so that what escapeText
    // finds around it is what it finds in the name.
    std::string probe = name;
    std::replace(probe.begin(), probe.end(), '\\', '_');
    return escapeText(probe) == probe ? quoted : escapeText(quoted);
}

}  // namespace

std::string keptLine(const RunState& state) {
    if (state.keptGeneration == 0) return {};
    const std::string number = std::to_string(state.keptGeneration);
    return "the changes were not saved: they are kept as generation " + number +
           " (quelm --restore " + number + " -- " + shellWord(state.saveFile) + ")";
}

std::string closingLine(const RunState& state, int signalNumber) {
    if (state.saved) {
        const std::string saved = escapeText(state.saveFile);
        const std::string backup = escapeText(state.backupFile);
        const std::optional<OverChangedFile>& over = state.saved->over;
        std::string line = "quelm: saved " + saved;
        if (over && !over->merged.empty())
            line += " with the changes made on disk to " + gameList(over->merged) + " merged in";
        if (over && !over->lost.empty())
            line += "; the edits replaced the changes made on disk to " + gameList(over->lost);
        const std::string kept = over ? "the file as changed on disk" : "the file as it was read";
        if (saved == backup) return line + "; it is its own backup, so " + kept + " is not kept";
        return line + "; " + kept + " is in " + backup;
    }
    const bool changed = state.fieldsChanged != 0 || state.seriesChanged != 0;
    const std::string written = whatWasWritten(state);
    if (state.keptGeneration != 0) {
        // What a refused save wrote still counts: the kept edits are not in it.
        const std::string alsoWritten = refusedSaveWrote(state) ? "; " + written : std::string();
        const std::string end = signalNumber != 0 ? "ended by " + signalName(signalNumber)
                                                  : "F10 after the save failed";
        return "quelm: " + end + "; " + keptLine(state) + alsoWritten;
    }
    if (signalNumber != 0)
        return "quelm: ended by " + signalName(signalNumber) +
               (changed ? "; changes discarded, " + written : "; nothing changed, " + written);
    return changed ? "quelm: changes discarded (F10); " + written
                   : "quelm: nothing changed; " + written;
}

std::string helpHint() {
    return "quelm: try 'quelm --help' for the switches and options";
}

std::vector<std::string> refusedWordHints(const std::string& word,
                                          std::span<const std::string> longWords) {
    std::vector<std::string> hints;
    // The editor's switches, as their names are written: any case will do.
    static const std::vector<std::string> kSwitchNames = [] {
        std::vector<std::string> names;
        for (const SwitchEntry* row = SwitchTable; row->name[0] != '\0'; ++row)
            names.push_back(std::string("/") + row->name);
        return names;
    }();
    std::string upper = word;
    upperCase(upper);
    const bool slash = word.starts_with('/');
    // A word shorter than this is no mistyped name worth a guess (-V).
    constexpr std::size_t kShortest = 3;
    if (word.size() >= kShortest) {
        const WordMatch prefix = matchWord(word, longWords);
        const std::vector<std::string> close =
            slash ? closeWords(upper, kSwitchNames) : closeWords(word, longWords);
        if (!slash && !prefix.candidates.empty())
            hints.push_back("quelm: " + escapeText(word) + " could be " +
                            wordList(prefix.candidates));
        else if (!close.empty())
            hints.push_back("quelm: did you mean " + wordList(close) + "?");
    }
    if (word.size() > 1 && slash && word.find('/', 1) != std::string::npos) {
        // The word itself, unless it would make the line too long to read.
        constexpr std::size_t kShownAtMost = 200;
        const std::string path = word.size() <= kShownAtMost ? escapeText(word) : "/the/path";
        hints.push_back(
            "quelm: a word beginning with '/' is a switch; to open a file by its absolute path "
            "write: quelm -- " +
            path + " (or give its path relative to this folder)");
    }
    hints.push_back(helpHint());
    return hints;
}
