// What the page's program asks of the JavaScript around it: the calls that
// web/page_host.js implements on the host object the page (or the node
// runner of the tests) hands to the module. The ones marked "waits" suspend
// the program until the host's promise settles (Asyncify): the editor's key
// loop and the save stay the straight code they are on a terminal.
#pragma once

#include <cstdint>

extern "C" {

// The glyph of every code page 437 byte, once, before the first screen.
void quelm_host_glyphs(const std::uint32_t* codePoints);
// Waits for the next run: fills `words` with the command line's words, each
// ended by a NUL, and returns their count; 0 when the host has no more runs.
int quelm_host_next_run(char* words, int capacity);
// The 4000 bytes of the screen (character, attribute) and the cursor
// (0-based row and column), whenever the editor waits for a key.
void quelm_host_show(const std::uint8_t* cells, int cursorRow, int cursorColumn);
// Whether the run has edits that no save took, with each screen shown:
// leaving the page then asks first.
void quelm_host_unsaved(int unsaved);
// Waits until the page has painted what it was shown: before work that
// the user need not wait for.
void quelm_host_paint(void);
// Waits for the next key code (0-255); -1 when the keyboard has ended.
int quelm_host_next_key(void);
// Waits for the folder's name for `name` as the folder holds it: the name
// itself, or else the one that matches it ignoring case; written to `found`.
void quelm_host_locate(const char* name, char* found, int capacity);
// Waits for a read of at most `capacity` bytes from the start of the file
// `name` into `into`; the count, or -1 with the reason in quelm_host_error.
int quelm_host_read(const char* name, std::uint8_t* into, int capacity);
// Waits for `name` to hold `data` whole, committed at once; 0, or -1 with
// the reason in quelm_host_error.
int quelm_host_write(const char* name, const std::uint8_t* data, int length);
// The reason of the last read or write that failed, in words.
void quelm_host_error(char* reason, int capacity);
// The folder the files are in, as the host names it (for "looked in").
void quelm_host_folder(char* name, int capacity);
// What the text modes give for the file of the run: --export's document
// and --check's lines, each with its standard error and exit status.
void quelm_host_text_modes(const char* exportOut, const char* exportErr, int exportStatus,
                           const char* checkOut, const char* checkErr, int checkStatus);
// The run's end: its exit status, the final screen as text, the lines a
// terminal run leaves on standard error before the closing line, and the
// closing line (empty when the run has none).
void quelm_host_end(int status, const char* screen, const char* notes, const char* closing);
}
