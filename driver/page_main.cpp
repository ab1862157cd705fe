// The page's program entry: the same main sequence as on a terminal, run in
// the browser on the page's front end (web/). Each run waits for the page
// to name a file, gives the page the text modes' results for it (--export's
// document, --check's findings), runs the editor to its end and hands back
// the final screen and the lines a terminal run leaves on standard error.
// Then the next run, when the page starts one again.
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "console/console_io.h"
#include "driver/after_run.h"
#include "driver/command_line.h"
#include "driver/main_sequence.h"
#include "platform/cp437.h"
#include "platform/escape_text.h"
#include "savedata/save_file.h"
#include "screens/pilot_fields.h"
#include "textmodes/check.h"
#include "textmodes/exit_status.h"
#include "textmodes/export.h"
#include "textmodes/source_record.h"
#include "web/page_console.h"
#include "web/page_files.h"
#include "web/page_host.h"

namespace {

// The command line of the next run, as the host gives it; empty when there
// is none.
std::vector<std::string> nextRun() {
    std::vector<char> buffer(4096);
    const int count = quelm_host_next_run(buffer.data(), static_cast<int>(buffer.size()));
    std::vector<std::string> words;
    const char* at = buffer.data();
    for (int i = 0; i < count; ++i) {
        words.emplace_back(at);
        at += words.back().size() + 1;
    }
    return words;
}

// The text modes' results for the file the page opened, as
// `quelm --export -- NAME` and `quelm --check -- NAME` give them: built here
// from the text modes' parts rather than through their command-line
// functions, which write to streams, whose library would double the page.
// The page names its file after "--"; another command line (the tests'
// runs) has no text modes.
void offerTextModes(FileAccess& files, const std::vector<std::string>& words) {
    if (words.size() != 3 || words[1] != "--") return;
    const std::string name = files.locate(posixSaveName(words[2]), NameRule::Posix);
    SaveImage image, pristine;
    const std::optional<std::vector<std::uint8_t>> bytes =
        loadSaveFile(files, name, image, pristine);
    if (!bytes) {
        const std::string unable = unableToOpenLine(name, files.lastReadFailure()) + "\n";
        quelm_host_text_modes("", unable.c_str(), kTextModeTrouble, "", unable.c_str(),
                              kTextModeTrouble);
        return;
    }
    // A file longer than a save keeps gets no record: it cannot be saved.
    std::optional<SourceRecord> source;
    if (bytes->size() <= kLongestSaveFile) source = sourceOf(*bytes, baseName(name));
    const std::string document = exportDocument(image, source);
    std::string check;
    for (const std::string& line :
         checkLines(image, bytes->size(), kLongestSaveFile, checkFindings(image, kShownFields)))
        check += line + "\n";
    quelm_host_text_modes(document.c_str(), "", 0, check.c_str(), "",
                          check.empty() ? 0 : kTextModeFound);
}

std::string joinedLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// One run of the editor, ended as a terminal run ends: the final screen,
// and below it the notes and the closing line. The page has no signals.
void runEditor(const std::vector<std::string>& words) {
    RunState state;
    PageFiles files;
    PageConsole con;
    // The text modes' results take longer than drawing the first screen
    // (their JSON above all), so they follow it.
    con.whenFirstShown([&] { offerTextModes(files, words); });
    con.showUnsavedOf([&state] { return editsUnsaved(state); });
    int status = 0;
    std::string closing;
    try {
        status = runMainSequence(state, con, files, words);
        closing = closingLine(state, 0);
    } catch (const FatalExit& end) {
        status = end.status;
    } catch (const std::exception& error) {
        // Not a state the editor knows: said as the terminal says it.
        state.afterRunNotes.push_back("quelm: " + escapeText(error.what()));
        status = 1;
    }
    con.doFirstShownWork();
    con.show();
    quelm_host_end(status, con.screen().dumpText().c_str(),
                   joinedLines(state.afterRunNotes).c_str(), closing.c_str());
    // The buttons then give the file as the save left it.
    if (state.saved) offerTextModes(files, words);
}

}  // namespace

int main() {
    std::uint32_t glyphs[256];
    for (int byte = 0; byte < 256; ++byte)
        glyphs[byte] = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    quelm_host_glyphs(glyphs);
    for (std::vector<std::string> words = nextRun(); !words.empty(); words = nextRun())
        runEditor(words);
    return 0;
}
