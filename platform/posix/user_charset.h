// The user's character set, which the terminal's glyphs go out in.
#pragma once

// Takes the character set from the environment (LC_CTYPE) for the rest of
// the run; true when it is UTF-8.
bool takeUserCharset();
