// The history as the file layer's callers see it: listed, read and added to
// by the save file's name, as locate found it.
#include "files/history.h"
#include "files/posix_files.h"

namespace {

// Why there is no history to use, or the empty text when there is one.
std::string absent(const HistoryPlace& place) {
    if (place.off()) return "the history is off (QUELM_HISTORY=0)";
    return place.missing;
}

}  // namespace

HistoryListing PosixFileAccess::history(const std::string& saveFile) {
    if (std::string trouble = absent(history_); !trouble.empty()) return {{}, trouble};
    HistoryFolder folder;
    std::string trouble = folder.open(history_, historyKeyOf(saveFile), HistoryFolder::Use::Read);
    return {folder.rows(), trouble};
}

GenerationRead PosixFileAccess::readGeneration(const std::string& saveFile, int number) {
    GenerationRead none;
    none.trouble = absent(history_);
    if (!none.trouble.empty()) return none;
    HistoryFolder folder;
    none.trouble = folder.open(history_, historyKeyOf(saveFile), HistoryFolder::Use::Read);
    if (!none.trouble.empty()) return none;
    return folder.read(number);
}

KeptGeneration PosixFileAccess::keepUnsaved(const std::string& saveFile,
                                            std::span<const std::uint8_t> edits) {
    if (std::string trouble = absent(history_); !trouble.empty())
        return {0, trouble, history_.off()};
    // A second signal does not stop it half-way.
    SignalHold hold;
    ReplacedGeneration kept;
    std::string trouble =
        kept.store(history_, historyKeyOf(saveFile), edits, {MadeBy::Unsaved, false}, hold);
    if (trouble.empty()) trouble = kept.list();
    hold.release();
    return {trouble.empty() ? 1 : 0, trouble, false};
}
