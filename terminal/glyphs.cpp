/*
 * Builds the terminal's form of each code page 437 byte once and keeps it, with its width and
 * whether it needs the line-drawing set. The constructor loads the line-drawing table that make
 * consults when the locale cannot encode a character.
 */
#include "terminal/glyphs.h"

#include <climits>
#include <cwchar>

#include "platform/cp437.h"
#include "terminal/cell_looks.h"

namespace {

// Present and not empty.
bool present(const char* capability) {
    return capability != nullptr && *capability != '\0';
}

}  // namespace

TerminalGlyphs::TerminalGlyphs(bool utf8, const Capabilities& entry) : utf8_(utf8) {
    if (utf8_) return;
    const char* enter = entry.string(Capability::smacs);
    const char* leave = entry.string(Capability::rmacs);
    const char* pairs = entry.string(Capability::acsc);
    if (!present(enter) || !present(leave) || !present(pairs)) return;
    entry.append(enter_, enter);
    entry.append(leave_, leave);
    // Pairs of a line-drawing code and the character that draws it.
    for (const char* at = pairs; at[0] != '\0' && at[1] != '\0'; at += 2) {
        // Unsigned, so that a byte above 0x7F fails the bound check instead of giving a negative
        // index.
        unsigned char code = static_cast<unsigned char>(at[0]);
        if (code < sizeof drawn_) drawn_[code] = at[1];
    }
}

void TerminalGlyphs::make(std::uint8_t ch) {
    made_[ch] = true;
    Glyph& glyph = glyphs_[ch];
    if (isPlainAscii(ch)) {
        glyph.text.assign(1, static_cast<char>(ch));
        return;
    }
    const char32_t unicode = cp437ToUnicode(ch);
    if (utf8_) {
        appendUtf8(glyph.text, unicode);
        // A width of 2, or -1 for a character the locale calls unprintable, leaves the glyph
        // marked as not narrow.
        glyph.narrow = ::wcwidth(static_cast<wchar_t>(unicode)) == 1;
        return;
    }
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    const std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(unicode), &state);
    if (length != static_cast<std::size_t>(-1)) {
        glyph.text.assign(bytes, length);
        glyph.narrow = ::wcwidth(static_cast<wchar_t>(unicode)) == 1;
        return;
    }
    const char code = lineDrawingCode(ch);
    const char drawn = code != 0 ? drawn_[static_cast<unsigned char>(code)] : '\0';
    if (drawn != '\0') {
        glyph.text.assign(1, drawn);
        glyph.lineDrawing = true;
        return;
    }
    glyph.text.assign(1, asciiStandIn(unicode));
}
