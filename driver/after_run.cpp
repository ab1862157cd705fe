#include "driver/after_run.h"

#include "platform/ending_signals.h"
#include "platform/escape_text.h"

namespace {

std::string signalName(int number) {
    if (const char* name = endingSignalName(number)) return name;
    return "signal " + std::to_string(number);
}

}  // namespace

std::string closingLine(const RunState& state, int signalNumber) {
    if (state.filesWritten) {
        const std::string saved = escapeText(state.saveFile);
        const std::string backup = escapeText(state.backupFile);
        if (saved == backup)
            return "quelm: saved " + saved +
                   "; it is its own backup, so the file as it was read is not kept";
        if (state.overwroteNewerFile)
            return "quelm: saved " + saved + "; the file as changed on disk is in " + backup;
        return "quelm: saved " + saved + "; the file as it was read is in " + backup;
    }
    const bool changed = state.fieldsChanged != 0 || state.seriesChanged != 0;
    if (signalNumber != 0)
        return "quelm: ended by " + signalName(signalNumber) +
               (changed ? "; changes discarded, no file written"
                        : "; nothing changed, no file written");
    return changed ? "quelm: changes discarded (F10); no file written"
                   : "quelm: nothing changed; no file written";
}

std::string refusedWordHint(const std::string& word) {
    if (word.compare(0, 2, "--") == 0)
        return "quelm: try 'quelm --help' for the switches and options";
    if (word.size() > 1 && word[0] == '/' && word.find('/', 1) != std::string::npos) {
        // The word itself, unless it would make the line too long to read.
        constexpr std::size_t kShownAtMost = 200;
        const std::string path = word.size() <= kShownAtMost ? escapeText(word) : "/the/path";
        return "quelm: a word beginning with '/' is a switch; to open a file by its absolute path "
               "write: quelm -- " +
               path + " (or give its path relative to this folder)";
    }
    return {};
}
