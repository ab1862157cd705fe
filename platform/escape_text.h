// Text from outside the program (file names, JSON keys and values, the
// command line's words) made safe to show on standard output and standard
// error, so that no byte in it can make a terminal act; and every text line
// the program writes put into the character set of the user's terminal.
#pragma once

#include <string>
#include <string_view>

// The character set that text lines reach the user's terminal in, as the
// locale gives it (takeUserCharset finds it): UTF-8, or another (Latin-1,
// the C locale's ASCII), in which every byte from 0x80 up stands for a
// character of its own and 0x80 to 0x9F are the C1 controls.
enum class Charset { Utf8, Other };

// `text` with every byte a terminal could take for a control written as a
// backslash and three octal digits: bytes below 0x20, 0x7F, the two bytes
// of each C1 control (U+0080 to U+009F) and every byte that is not part of
// valid UTF-8; a backslash is doubled, so the result reads back unambiguously.
// Everything else, printable ASCII and valid UTF-8, is kept as it is.
// JSON output keeps JSON's own escaping and does not go through this.
std::string escapeText(std::string_view text);

// A text line, made of escapeText's output and the program's own UTF-8 (a
// name decoded from code page 437), as it may reach a terminal reading
// `charset`. In UTF-8 it is kept, but for a C1 control, whose two bytes are
// shown in octal; in any other set every byte from 0x80 up is shown in octal,
// as ls -b shows them there: a Latin-1 terminal would take the second byte of
// "\303\235" (U+00DD) for a C1 control. JSON and save files never go through
// this: JSON is always UTF-8.
std::string inCharset(std::string_view line, Charset charset);
