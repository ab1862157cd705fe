// Code page 437, the PC text screen's character set, as Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The code point shown for a character byte: 0x01-0x1F and 0x7F as their
// graphic glyphs, 0x00 as a blank, 0xFF as a no-break space.
char32_t cp437ToUnicode(std::uint8_t byte);
// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t codePoint);
// The byte that shows a code point, the inverse of cp437ToUnicode for bytes
// 0x01 to 0xFF (a blank is 0x20, never the NUL); nothing for a code point
// that has no byte.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);
// The code points of UTF-8 text; nothing when the text is not valid UTF-8.
std::optional<std::u32string> decodeUtf8(std::string_view text);
