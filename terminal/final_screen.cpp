#include "terminal/final_screen.h"

#include <term.h>

#include <array>
#include <string_view>

#include "platform/screen_buffer.h"
#include "terminal/cell_looks.h"
#include "terminal/final_screen_glyphs.h"

namespace {

constexpr int kColumns = ScreenBuffer::kColumns;
constexpr int kRows = ScreenBuffer::kRows;

// The attribute string for a cell of the final screen, and the reset that
// ends a coloured row, both from the terminal's entry; empty when the entry
// has no such strings.
std::string finalScreenLook(const CellLook& look, const Capabilities& entry) {
    std::string text(entry.view(Capability::sgr0));
    auto add = [&text, &entry](Capability capability) { text += entry.view(capability); };
    if (look.bold) add(Capability::bold);
    if (look.underline) add(Capability::smul);
    if (look.blink) add(Capability::blink);
    if (look.reverse) add(Capability::rev);
    if (look.colour) {
        if (const char* setaf = entry.string(Capability::setaf))
            text += tiparm(setaf, look.foreground);
        if (const char* setab = entry.string(Capability::setab))
            text += tiparm(setab, look.background);
    }
    return text;
}

}  // namespace

std::string finalScreenText(const std::uint8_t* bytes, int colours, const Capabilities& entry) {
    FinalScreenGlyphs glyphs(entry);
    // Straight from the raw cells, scanning each row once from its end: it
    // runs on every exit, and cell by cell it cost a tenth of the start-up.
    auto lastColumnOf = [bytes](int row) {
        const std::uint8_t* line = bytes + static_cast<std::size_t>(row - 1) * kColumns * 2;
        int column = kColumns;
        while (column > 0 && isBlankChar(line[2 * (column - 1)])) --column;
        return column;
    };
    int lastRow = kRows;
    while (lastRow > 0 && lastColumnOf(lastRow) == 0) --lastRow;
    std::string out;
    out.reserve(static_cast<std::size_t>(lastRow) * (kColumns + 16));
    const std::string reset =
        colours > 0 ? std::string(entry.view(Capability::sgr0)) : std::string();
    std::array<std::string, 256> looks;
    for (int row = 1; row <= lastRow; ++row) {
        const std::uint8_t* line = bytes + static_cast<std::size_t>(row - 1) * kColumns * 2;
        int lastColumn = lastColumnOf(row);
        int shownAttr = -1;
        for (int column = 1; column <= lastColumn; ++column) {
            std::uint8_t ch = line[2 * (column - 1)], attr = line[2 * (column - 1) + 1];
            if (colours > 0 && attr != shownAttr) {
                glyphs.endLineDrawing(out);
                // Each look is made from the terminal's strings once.
                std::string& look = looks[attr];
                if (look.empty()) look = finalScreenLook(cellLook(attr, colours), entry);
                out += look;
                shownAttr = attr;
            }
            glyphs.append(out, ch);
        }
        glyphs.endLineDrawing(out);
        if (shownAttr >= 0) out += reset;
        out += '\n';
    }
    return out;
}

std::string videoRefusedLine(bool known, int width, int height, int colours) {
    // One line that fits the narrowest terminal this can be about.
    std::string has = !known ? "this terminal type is unknown"
                             : "this terminal is " + std::to_string(width) + "x" +
                                   std::to_string(height) + " with " +
                                   (colours >= 8 ? std::to_string(colours) : std::string("no")) +
                                   " colours";
    return "quelm: needs 80x25 and colours; " + has + "\n";
}
