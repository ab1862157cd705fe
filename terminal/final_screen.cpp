#include "terminal/final_screen.h"

#include <term.h>

#include <array>
#include <string_view>

#include "platform/screen_buffer.h"
#include "terminal/cell_looks.h"
#include "terminal/glyphs.h"

namespace {

constexpr int kColumns = ScreenBuffer::kColumns;
constexpr int kRows = ScreenBuffer::kRows;

// The attribute string for a cell of the final screen, and the reset that
// ends a coloured row, both from the terminal's entry; empty when the entry
// has no such strings.
std::string finalScreenLook(const CellLook& look, const Capabilities& entry) {
    std::string text;
    auto add = [&text, &entry](Capability capability) { entry.append(text, capability); };
    add(Capability::sgr0);
    if (look.bold) add(Capability::bold);
    if (look.underline) add(Capability::smul);
    if (look.blink) add(Capability::blink);
    if (look.reverse) add(Capability::rev);
    if (look.colour) {
        if (const char* setaf = entry.string(Capability::setaf))
            entry.append(text, tiparm(setaf, look.foreground));
        if (const char* setab = entry.string(Capability::setab))
            entry.append(text, tiparm(setab, look.background));
    }
    return text;
}

}  // namespace

std::string finalScreenText(const std::uint8_t* bytes, int colours, bool utf8,
                            const Capabilities& entry, int width) {
    // A row that fills the terminal's width has moved the cursor to the
    // next line already where the last column wraps as it is written: a line
    // feed after it would leave a blank line between the rows.
    const bool wrapsAtOnce = entry.flag(Capability::am) && !entry.flag(Capability::xenl);
    TerminalGlyphs glyphs(utf8, entry);
    // Each glyph of the line-drawing set is sent in it, and every other
    // outside it: the set is left before an attribute string and at the end
    // of a row, so that neither is read in it.
    bool drawing = false;
    auto endLineDrawing = [&](std::string& out) {
        if (drawing) out += glyphs.leaveLineDrawing();
        drawing = false;
    };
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
    std::string reset;
    if (colours > 0) entry.append(reset, Capability::sgr0);
    std::array<std::string, 256> looks;
    for (int row = 1; row <= lastRow; ++row) {
        const std::uint8_t* line = bytes + static_cast<std::size_t>(row - 1) * kColumns * 2;
        const int lastColumn = lastColumnOf(row);
        int shownAttr = -1;
        for (int column = 0; column < lastColumn;) {
            const std::uint8_t attr = line[2 * column + 1];
            if (colours > 0 && attr != shownAttr) {
                endLineDrawing(out);
                // Each look is made from the terminal's strings once.
                std::string& look = looks[attr];
                if (look.empty()) look = finalScreenLook(cellLook(attr, colours), entry);
                out += look;
                shownAttr = attr;
            }
            // A run of printable ASCII characters in one look goes out as it
            // is, as every character set sends them: most cells are such.
            int end = column;
            while (end < lastColumn && isPlainAscii(line[2 * end]) &&
                   (colours == 0 || line[2 * end + 1] == attr))
                ++end;
            if (end == column) {
                glyphs.append(out, line[2 * column], drawing);
                ++column;
                continue;
            }
            endLineDrawing(out);
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(end - column));
            char* to = out.data() + at;
            for (; column < end; ++column) *to++ = static_cast<char>(line[2 * column]);
        }
        endLineDrawing(out);
        if (shownAttr >= 0) out += reset;
        if (!wrapsAtOnce || lastColumn < width) out += '\n';
    }
    return out;
}

std::string videoRefusedLine(const std::string& whyNot, int width, int height, int colours) {
    const std::string needs = "quelm: needs 80x24 and colours; ";
    if (!whyNot.empty()) return needs + whyNot + "\n";
    const bool fits = width >= kColumns && height >= kRows - 1;
    std::string line = needs + "this terminal is " + std::to_string(width) + "x" +
                       std::to_string(height) + " with " +
                       (colours >= 8 ? std::to_string(colours) : std::string("no")) + " colours; ";
    // The ways out of what it lacks.
    if (!fits)
        line +=
            "make the window larger, run resize -s 25 80, or start quelm with /ASSUME to "
            "draw what fits";
    else
        line += "start quelm with /ASSUME to draw without them";
    return line + "\n";
}
