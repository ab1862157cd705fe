// The editor's own layer over the text console: formatted output in which
// every "\n" also returns to the window's left edge, the yes/no prompt, the
// video-mode probe and the fatal-error report.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/fatal_exit.h"

// A text field of the save file as the screens show it: its bytes stand for
// glyphs, so the four that the console would act on instead of showing (bell,
// backspace, line feed, carriage return) become blanks. A damaged name thus
// stays in its place on the screen and cannot move, wrap or scroll the rest.
std::string fieldText(std::string_view text);

// Writes text at the cursor; each newline is written as newline, carriage return.
void conPuts(Console& con, const char* text);
// Formats into a 200-character buffer (a longer text is cut at 199) and
// writes it with conPuts. Returns the number of characters written.
int conPrintf(Console& con, const char* format, ...) __attribute__((format(printf, 2, 3)));
int conVPrintf(Console& con, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
// Writes the question, waits for y or n (any case; nothing else counts and
// nothing is echoed), then ends the line. 1 for yes, 0 for no.
int askYesNo(Console& con, const char* question);
// Sets video mode 3, failing that 7; returns the mode that took, or 0.
int probeVideoMode(Console& con);
// Reads one key; when the keyboard has ended, ends the run with
// "Keyboard input ended".
int conGetKey(Console& con);
// Writes "FATAL ERROR:  " and the message at the cursor, then ends the run
// with status 1 by throwing FatalExit.
[[noreturn]] void fatalError(Console& con, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
