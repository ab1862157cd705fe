// The program entry: runs a "--" mode in place of the editor, or picks the
// front end, runs the editor, and turns its end, regular, fatal or by a
// signal, into the exit status. Either way the final screen is shown, and
// below it on standard error the run's notes.
#include <cstdio>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

#include "console/console_io.h"
#include "driver/after_run.h"
#include "driver/long_options.h"
#include "driver/main_sequence.h"
#include "files/posix_files.h"
#include "platform/charset_stream.h"
#include "platform/escape_text.h"
#include "platform/posix/ending_signals.h"
#include "platform/posix/headless_console.h"
#include "platform/posix/user_charset.h"
#include "platform/posix/write_all.h"
#include "platform/stdio_buffer.h"
#include "terminal/terminal_console.h"

namespace {

Charset userCharset() {
    return takeUserCharset() ? Charset::Utf8 : Charset::Other;
}

int signalAfterRun(TerminalConsole& con) {
    return con.signalAfterRun();
}

// The terminal's window title names the save file as the screens do, and
// marks it while there are edits to lose.
void showRunInTitle(TerminalConsole& con, const RunState& state) {
    con.showTitleOf([&state] { return TitleText{state.savePath, editsUnsaved(state)}; });
}

void showRunInTitle(HeadlessConsole&, const RunState&) {}

// Headless, every signal ends the run the system's way, and the end of the
// keys is an error of its own.
int signalAfterRun(HeadlessConsole&) {
    return 0;
}

// Whether the final screen reached its reader. The terminal's is shown on
// the terminal, which answers for itself (a lost one ends the run as
// SIGHUP); the headless run's is its whole output.
bool showFinalScreen(TerminalConsole& con) {
    con.showFinalScreen();
    return true;
}

bool showFinalScreen(HeadlessConsole& con) {
    return con.showFinalScreen();
}

// `closing`: a terminal run says below its final screen what became of the
// files; a headless run's output is its final screen alone.
template <class FrontEnd>
int runEditor(FrontEnd& con, const std::vector<std::string>& words, bool closing) {
    RunState state;
    state.longWords = longOptionNames();
    showRunInTitle(con, state);
    PosixFileAccess files(historyPlaceFromEnvironment());
    int status = 0;
    bool regularEnd = false;
    // A run that ends with edits no save took (by a signal, a lost terminal
    // or a fatal error, or with F10 after a refused save) keeps them once
    // the terminal is given back, never inside a signal handler; the line
    // that says how the run ended says where they are.
    bool keepEdits = false;
    int endedBy = 0;
    try {
        status = runMainSequence(state, con, files, words);
        regularEnd = true;
        // A signal held back during the save, or the terminal lost while
        // the files were written, ends the run now that they are in place.
        endedBy = signalAfterRun(con);
        if (endedBy != 0) status = signalExitStatus(endedBy);
        keepEdits = state.refused.has_value() && editsUnsaved(state);
    } catch (const FatalExit& end) {
        status = end.status;
        keepEdits = editsUnsaved(state);
        // A fatal error's report is on the final screen; a signal came from
        // outside, so the closing line says what it left.
        endedBy = end.signal;
    } catch (const std::exception& error) {
        // Not a state the editor knows: still give the terminal back.
        con.showFinalScreen();
        std::fprintf(stderr, "quelm: %s\n",
                     inCharset(escapeText(error.what()), userCharset()).c_str());
        return 1;
    }
    const bool shown = showFinalScreen(con);
    // The closing line comes before the note of edits that could not be kept.
    const std::size_t closingAt = state.afterRunNotes.size();
    if (keepEdits) keepUnsavedEdits(state, files);
    std::string line;
    if (closing && (regularEnd || endedBy != 0))
        line = closingLine(state, endedBy);
    else if (state.keptGeneration != 0)
        line = "quelm: " + keptLine(state);
    if (!line.empty())
        state.afterRunNotes.insert(
            state.afterRunNotes.begin() + static_cast<std::ptrdiff_t>(closingAt), line);
    if (!shown) {
        // Nothing else says how the run went, so standard error does, after
        // the save: a run that wrote its files is no success all the same.
        state.afterRunNotes.push_back("quelm: the final screen could not be written");
        if (regularEnd) state.afterRunNotes.push_back(closingLine(state, 0));
        status = 1;
    }
    // In the user's character set: a name's UTF-8 would be C1 controls to
    // a Latin-1 terminal.
    const Charset charset = userCharset();
    for (const std::string& note : state.afterRunNotes)
        std::fprintf(stderr, "%s\n", inCharset(note, charset).c_str());
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    std::size_t at = 0;
    if (const LongOption* mode = findLongOption(words, at)) {
        // A text mode's output closed under it (`| head`) is a failed write,
        // reported with status 2 after a save that is done: not a signal
        // that ends the run without a word.
        ignoreBrokenPipe();
        PosixFileAccess files(historyPlaceFromEnvironment());
        // The same streams as std::cout and std::cerr (unbuffered over
        // stdio, standard error flushed after each write and standard
        // output before it), made here rather than by <iostream>: its
        // start-up object builds every standard stream and their locale
        // before main in each run, the editor's too, and brings some
        // 250 KB of the C++ library's code into memory that the editor
        // never uses.
        // Into a file or a pipe, standard output goes in large writes: an
        // export of many files is hundreds of megabytes, which stdio's
        // default buffer would hand the system a few KiB at a time.
        const bool outIsTerminal = standardOutputIsTerminal();
        static char outputRoom[1 << 16];
        if (!outIsTerminal) std::setvbuf(stdout, outputRoom, _IOFBF, sizeof outputRoom);
        StdioOutBuffer outBuffer(stdout);
        StdioOutBuffer errBuffer(stderr);
        // Every line on standard error is text: it goes out in the user's
        // character set, whatever wrote it.
        const Charset charset = userCharset();
        CharsetStreambuf errText(errBuffer, charset);
        std::ostream out(&outBuffer);
        std::ostream err(&errText);
        err.setf(std::ios_base::unitbuf);
        err.tie(&out);
        return runLongOption(*mode, {words, at, out, err, files, charset, outIsTerminal});
    }
    if (keysFromTerminal()) {
        TerminalConsole con;
        return runEditor(con, words, true);
    }
    // A pipe closed under the final screen is a screen that could not be
    // written, said so on standard error: not a silent end by SIGPIPE.
    ignoreBrokenPipe();
    HeadlessConsole con;
    return runEditor(con, words, false);
}
