// Code page 437, the PC text screen's character set, as Unicode.
#pragma once

#include <cstdint>
#include <string>

// The code point shown for a character byte: 0x01-0x1F and 0x7F as their
// graphic glyphs, 0x00 as a blank, 0xFF as a no-break space.
char32_t cp437ToUnicode(std::uint8_t byte);
// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t codePoint);
