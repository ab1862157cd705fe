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
// of the terminal's entry (none where it was never loaded).
std::string finalScreenText(const std::uint8_t* bytes, int colours, const Capabilities& entry);

// The line for standard error when the video check failed: what the editor
// needs and what the terminal has (`known`: its type is known, and it is
// `width` x `height` with `colours` colours).
std::string videoRefusedLine(bool known, int width, int height, int colours);
