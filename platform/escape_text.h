// Text from outside the program (file names, JSON keys and values, the
// command line's words) made safe to show on standard output and standard
// error, so that no byte in it can make a terminal act.
#pragma once

#include <string>
#include <string_view>

// `text` with every byte a terminal could take for a control written as a
// backslash and three octal digits: bytes below 0x20, 0x7F, the two bytes
// of each C1 control (U+0080 to U+009F) and every byte that is not part of
// valid UTF-8; a backslash is doubled, so the result reads back unambiguously.
// Everything else, printable ASCII and valid UTF-8, is kept as it is.
// JSON output keeps JSON's own escaping and does not go through this.
std::string escapeText(std::string_view text);
