// The program entry: picks the front end, runs the editor, and turns its
// end, regular or fatal, into the exit status.
#include <string>
#include <vector>

#include <unistd.h>

#include "console/console_io.h"
#include "driver/main_sequence.h"
#include "platform/file_access.h"
#include "platform/headless_console.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    RunState state;
    PosixFileAccess files;
    HeadlessConsole con;
    int status = 0;
    try {
        status = runMainSequence(state, con, files, words);
    } catch (const FatalExit& fatal) {
        status = fatal.status;
    }
    con.showFinalScreen();
    return status;
}
