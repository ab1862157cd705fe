// The exit statuses the text modes share, so that a script reads each one
// the same way from every mode: 0 when the mode did its work and found
// nothing (a save made, two files equal, no finding), kTextModeFound when it
// found something, kTextModeTrouble when it could not do its work. A signal
// held off during a save ends the mode with 128 plus its number
// (signalExitStatus), as it would have ended it at any other moment.
#pragma once

// --check found a finding, --diff a difference, a dry run a change it would make.
inline constexpr int kTextModeFound = 1;

// A file that could not be read or written, a bad document, a wrong command
// line, an output that could not be written.
inline constexpr int kTextModeTrouble = 2;
