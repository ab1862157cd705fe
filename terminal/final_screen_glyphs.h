// The characters of the final screen, printed after the editor has left
// full-screen mode, in the user's character set: as UTF-8 where that is the
// set; elsewhere each glyph the set has as itself, the box lines in the
// terminal's line-drawing characters, and where the terminal has none,
// + - | and the like, as the live screen shows them.
#pragma once

#include <cstdint>
#include <string>

#include "terminal/capabilities.h"

class FinalScreenGlyphs {
  public:
    // Takes the user's character set from the locale, and the line-drawing
    // strings from the terminal's entry (none where it was never loaded).
    explicit FinalScreenGlyphs(const Capabilities& entry);
    // Appends the glyph of a code page 437 byte.
    void append(std::string& out, std::uint8_t ch);
    // Leaves the line-drawing set, if in it: before an attribute string and
    // at the end of a row, so that neither is read in that set.
    void endLineDrawing(std::string& out);

  private:
    bool utf8_ = true;
    std::string enter_, leave_;  // into and out of the line-drawing set
    char drawn_[128] = {};       // the terminal's character for each line-drawing code
    bool drawing_ = false;
};
