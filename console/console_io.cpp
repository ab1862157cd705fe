#include "console/console_io.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int kFormatBuffer = 200;
}

std::string fieldText(std::string_view text) {
    std::string shown(text);
    for (char& c : shown)
        if (c == '\a' || c == '\b' || c == '\n' || c == '\r') c = ' ';
    return shown;
}

void conPuts(Console& con, const char* text) {
    char piece[kFormatBuffer];
    while (text != nullptr && *text != '\0') {
        const char* newline = std::strchr(text, '\n');
        if (newline == nullptr) {
            con.putString(text);
            return;
        }
        // Write the piece before the newline on its own, then the line break
        // as the console wants it; the caller's text is never changed.
        std::size_t length = static_cast<std::size_t>(newline - text);
        while (length > 0) {
            std::size_t chunk = length < sizeof piece - 1 ? length : sizeof piece - 1;
            std::memcpy(piece, text, chunk);
            piece[chunk] = '\0';
            con.putString(piece);
            text += chunk;
            length -= chunk;
        }
        con.putChar('\n');
        con.putChar('\r');
        text = newline + 1;
    }
}

int conVPrintf(Console& con, const char* format, va_list args) {
    char buffer[kFormatBuffer];
    int wanted = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (wanted < 0) return 0;
    conPuts(con, buffer);
    return wanted < kFormatBuffer ? wanted : kFormatBuffer - 1;
}

int conPrintf(Console& con, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int written = conVPrintf(con, format, args);
    va_end(args);
    return written;
}

int askYesNo(Console& con, const char* question) {
    conPrintf(con, "%s", question);
    int key = 0;
    do {
        key = conGetKey(con);
        if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    } while (key != 'Y' && key != 'N');
    conPrintf(con, "\n");
    return key == 'Y' ? 1 : 0;
}

int probeVideoMode(Console& con) {
    con.setVideoMode(3);
    if (con.currentVideoMode() == 3) return 3;
    con.setVideoMode(7);
    if (con.currentVideoMode() == 7) return 7;
    return 0;
}

int conGetKey(Console& con) {
    int key = con.readKey();
    if (key == Console::kNoMoreKeys) fatalError(con, "Keyboard input ended");
    return key;
}

void fatalError(Console& con, const char* format, ...) {
    conPrintf(con, "FATAL ERROR:  ");
    va_list args;
    va_start(args, format);
    conVPrintf(con, format, args);
    va_end(args);
    conPrintf(con, "\n");
    throw FatalExit{1};
}
