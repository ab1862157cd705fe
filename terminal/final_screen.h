// What the terminal is left showing at the end: the final screen's rows
// printed below the shell's prompt once full-screen mode is over, and the
// line that says why the video check failed.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/capabilities.h"

// The raw screen `bytes` (80x25 cells of character and attribute bytes) as
// text: rows up to the last one holding text, each to its last non-blank
// cell, in the terminal's colours when `colours` is above 0, with the strings
// of the terminal's entry (none where it was never loaded), in the user's
// character set (`utf8`: UTF-8), for a terminal `width` columns wide.
std::string finalScreenText(const std::uint8_t* bytes, int colours, bool utf8,
                            const Capabilities& entry, int width);

// The line for standard error when the terminal cannot show the screen:
// what the editor needs and what the terminal has: why the terminal could
// not be used at all (`whyNot`), or where it could, that it is `width` x
// `height` with `colours` colours, and the ways out of that.
std::string videoRefusedLine(const std::string& whyNot, int width, int height, int colours);
