// The characters of code page 437 as they go out to the terminal, for the
// picture and for the final screen alike, in the user's character set: as
// UTF-8 where that is the set; elsewhere each glyph the set has as itself,
// the box lines in the terminal's line-drawing characters, and where the
// terminal has none, + - | and the like.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>

#include "terminal/capabilities.h"

// A printable ASCII character: every character set sends it as itself, one
// column wide, outside the line-drawing set.
constexpr bool isPlainAscii(std::uint8_t ch) {
    return ch >= 0x20 && ch < 0x7F;
}

struct Glyph {
    std::string text;          // the bytes the terminal is sent
    bool lineDrawing = false;  // in the terminal's line-drawing set
    bool narrow = true;        // one column wide
};

class TerminalGlyphs {
  public:
    // `utf8`: the user's character set is UTF-8. The line-drawing strings
    // come from the terminal's entry (none where it was never loaded).
    TerminalGlyphs(bool utf8, const Capabilities& entry);
    // The glyph of a code page 437 byte, made on its first use.
    const Glyph& of(std::uint8_t ch) {
        if (!made_[ch]) make(ch);
        return glyphs_[ch];
    }
    // Appends the glyph of `ch`, the line-drawing set entered or left first
    // where the glyph needs the other state than `inLineDrawing`, which is
    // kept up to date.
    void append(std::string& out, std::uint8_t ch, bool& inLineDrawing) {
        const Glyph& glyph = of(ch);
        if (glyph.lineDrawing != inLineDrawing) {
            out += glyph.lineDrawing ? enter_ : leave_;
            inLineDrawing = glyph.lineDrawing;
        }
        out += glyph.text;
    }
    // Out of the line-drawing set.
    const std::string& leaveLineDrawing() const { return leave_; }

  private:
    void make(std::uint8_t ch);

    bool utf8_ = true;
    std::string enter_, leave_;
    char drawn_[128] = {};  // the terminal's character for each line-drawing code
    std::array<Glyph, 256> glyphs_;
    std::bitset<256> made_;
};
