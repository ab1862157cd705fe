// Runs the editor on the in-memory screen with key codes from standard
// input, as the headless front end does, and prints the whole screen each
// time the editor asks for a key: what a terminal must show at that moment.
// The terminal tests compare a real terminal's picture with it key by key.
// Output, per key asked for and once more at the end: "screen ROW COLUMN"
// (the cursor, 0-based), then 25 rows, each the 80 attribute bytes as 160
// hexadecimal digits, a blank, and the row's 80 glyphs as UTF-8.
// Usage: screen_trace [ARGUMENT...] <keys
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console_io.h"
#include "driver/main_sequence.h"
#include "files/posix_files.h"
#include "platform/cp437.h"
#include "platform/screen_console.h"

namespace {

class TracingConsole : public ScreenConsole {
  public:
    int readKey() override {
        print();
        int ch = std::getchar();
        return ch == EOF ? kNoMoreKeys : ch;
    }

    void print() const {
        std::printf("screen %d %d\n", screen_.windowTop() + screen_.cursorY() - 2,
                    screen_.windowLeft() + screen_.cursorX() - 2);
        const std::uint8_t* bytes = screen_.bytes();
        for (int row = 0; row < ScreenBuffer::kRows; ++row) {
            const std::uint8_t* line = bytes + row * ScreenBuffer::kColumns * 2;
            std::string glyphs;
            for (int column = 0; column < ScreenBuffer::kColumns; ++column) {
                std::printf("%02x", line[2 * column + 1]);
                appendUtf8(glyphs, cp437ToUnicode(line[2 * column]));
            }
            std::printf(" %s\n", glyphs.c_str());
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv, argv + argc);
    RunState state;
    PosixFileAccess files;
    TracingConsole con;
    int status = 0;
    try {
        status = runMainSequence(state, con, files, words);
    } catch (const FatalExit& fatal) {
        status = fatal.status;
    }
    con.print();
    std::printf("end %d\n", status);
    return status;
}
