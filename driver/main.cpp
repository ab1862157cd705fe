// The program entry: picks the front end, runs the editor, and turns its
// end, regular, fatal or by a signal, into the exit status. Either way the
// final screen is shown.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "console/console_io.h"
#include "driver/main_sequence.h"
#include "platform/file_access.h"
#include "platform/headless_console.h"
#include "platform/terminal_console.h"

namespace {

template <class FrontEnd>
int runEditor(FrontEnd& con, const std::vector<std::string>& words) {
    RunState state;
    PosixFileAccess files;
    int status = 0;
    try {
        status = runMainSequence(state, con, files, words);
    } catch (const FatalExit& fatal) {
        status = fatal.status;
    } catch (const TerminalSignal& signal) {
        status = 128 + signal.number;
    } catch (const std::exception& error) {
        // Not a state the editor knows: still give the terminal back.
        con.showFinalScreen();
        std::fprintf(stderr, "quelm: %s\n", error.what());
        return 1;
    }
    con.showFinalScreen();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    if (::isatty(STDIN_FILENO)) {
        TerminalConsole con;
        return runEditor(con, words);
    }
    HeadlessConsole con;
    return runEditor(con, words);
}
