// The terminal's picture written by the editor itself, from the strings of
// the terminal's terminfo entry: a copy of what the terminal shows is kept,
// and each update sends only the cells that differ, reaching each with the
// cheapest motion the entry offers and switching only the half of the
// colours that changes; without colours the cells' looks are the entry's
// attributes, and where the user's character set is not UTF-8 the box lines
// are the terminal's line drawing. It only paints: TerminalSession starts
// and ends the terminal, and JobControl (terminal_signals) sees to Ctrl-Z.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/capabilities.h"
#include "terminal/glyphs.h"

class TerminalOutput {
  public:
    // The layer for the terminal on descriptor `fd`, `height` lines high
    // and `width` columns wide, with `colours` colours (fewer than 8: none)
    // and the capabilities `entry` (which stays as it is while the layer
    // lives, and has cursor addressing and a clear), in the user's
    // character set (`utf8`: UTF-8). The first update paints everything.
    static std::unique_ptr<TerminalOutput> create(int fd, int colours, bool utf8,
                                                  const Capabilities& entry, int height, int width);
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    // Brings the terminal's top-left `rowCount` x `columnCount` cells to show the
    // raw screen `bytes` (80 columns of character and attribute bytes a
    // row), then puts the cursor at (cursorRow, cursorColumn), 0-based, when
    // that lies inside. One write. Bit N of `changedRows` clear: row N
    // (0-based) holds what the last update brought.
    static constexpr std::uint32_t kAllRows = ~std::uint32_t{0};
    void update(const std::uint8_t* bytes, int rowCount, int columnCount, int cursorRow,
                int cursorColumn, std::uint32_t changedRows = kAllRows);
    // The next update paints everything, as nothing on the terminal is known
    // (after a resize, or when the editor comes back from a suspend).
    void repaintAll();
    // The terminal's attributes were reset by another writer just now (the
    // start of full-screen mode), so that the next clear needs no reset.
    void attributesReset();
    // Resets the attributes now, for another writer that believes them reset.
    void resetAttributes();
    // The terminal is `height` lines by `width` columns now; the next
    // update paints everything.
    void resized(int height, int width);
    // Resets the attributes and puts the cursor at the start of the bottom
    // row, for whoever writes next (the end).
    void leave();

  private:
    static constexpr std::uint8_t kUnknown = 0xFF;
    // A cost no motion reaches: the string is missing.
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1) / 4;
    // The copy covers the in-memory screen's 80x25, whatever the terminal's size.
    static constexpr int kGridColumns = 80;

    struct Look {
        std::uint8_t foreground = kUnknown;
        std::uint8_t background = kUnknown;
        bool bold = false;
        bool blink = false;
        bool underline = false;  // without colours only
        bool reverse = false;    // without colours only
        bool operator==(const Look&) const = default;
    };
    // A cell as the terminal shows it; a blank shows only its background.
    struct Shown {
        std::uint8_t ch = 0;
        Look look;
        bool known = false;
    };
    // A capability with one or two parameters, each formatted string kept
    // after its first use: `slots_` holds offset << 8 | length into the
    // chunks, 0 for a string not made yet.
    class Formatted {
      public:
        Formatted() = default;
        // `capability` is one of `entry`'s strings.
        Formatted(const Capabilities& entry, const char* capability, int firstCount,
                  int secondCount, int shortest = 0);
        bool present() const { return capability_ != nullptr; }
        // The length of the shortest string it makes (kNever when absent).
        std::size_t least();
        // Whether a string it makes may be shorter than `cost`: none is
        // shorter than one byte.
        bool mayBeat(std::size_t cost) { return cost > 1 && least() < cost; }
        std::string_view at(int first, int second = 0);

      private:
        static constexpr std::size_t kUnasked = kNever + 1;
        const Capabilities* entry_ = nullptr;
        const char* capability_ = nullptr;
        int secondCount_ = 1;
        int shortest_ = 0;
        std::size_t least_ = kNever;  // kUnasked until least() is first asked
        static constexpr std::size_t kChunk = 512;
        std::vector<std::uint32_t> slots_;
        std::vector<std::string> chunks_;
    };

    TerminalOutput(const Capabilities& entry, bool utf8) : glyphs_(utf8, entry) {}
    // Sends the shortest way of getting the cursor from where it is to
    // (row, column).
    void moveTo(int row, int column);
    void append(std::string_view text, int times = 1);
    void setLook(const Look& look, bool blank);
    // Whether the pen shows `look` already, so that setLook would send nothing.
    bool penShows(const Look& look, bool blank) const;
    void resetPen();
    // The glyph of `ch`, in or out of the line-drawing set as it needs.
    void writeGlyph(std::uint8_t ch) {
        // Most cells are printable ASCII, sent as themselves.
        if (isPlainAscii(ch) && !inLineDrawing_)
            out_.push_back(static_cast<char>(ch));
        else
            writeOtherGlyph(ch);
    }
    void writeOtherGlyph(std::uint8_t ch);
    void put(int row, int column, std::uint8_t ch, const Look& look, bool blank) {
        // The next cell of a run of plain text, where the cursor stands and
        // in the pen's look, short of the last column, is its byte alone.
        const std::uint8_t shownCh = blank ? ' ' : ch;
        if (row == cursorRow_ && column == cursorColumn_ && !wrapPending_ &&
            column + 1 < columns_ && !inLineDrawing_ && isPlainAscii(shownCh) &&
            penShows(look, blank)) {
            out_.push_back(static_cast<char>(shownCh));
            shown(row, column) = Shown{shownCh, pen_, true};
            cursorColumn_ = column + 1;
            return;
        }
        putAny(row, column, ch, look, blank);
    }
    // Any cell: the motion and the look worked out as they are needed.
    void putAny(int row, int column, std::uint8_t ch, const Look& look, bool blank);
    // The terminal's last cell where writing it would scroll the screen.
    void putLastCell(int row, int column, std::uint8_t ch, const Look& look, bool blank);
    bool rewritable(int row, int fromColumn, int toColumn);
    const Glyph& glyph(std::uint8_t ch) { return glyphs_.of(ch); }
    void clearScreen(const std::uint8_t* bytes, int rowCount, int columnCount);
    Shown& shown(int row, int column) {
        return shown_[static_cast<std::size_t>(row * kGridColumns + column)];
    }
    const Shown& shown(int row, int column) const {
        return shown_[static_cast<std::size_t>(row * kGridColumns + column)];
    }

    int fd_ = -1;
    int lines_ = 0, columns_ = 0;  // the terminal's size
    int colours_ = 0;
    bool backgroundErase_ = false;  // bce: an erase fills in the current background
    bool newlineMoves_ = true;      // "\n" moves straight down (no output translation)
    bool wrapsAtOnce_ = false;      // am without xenl: the last column wraps as it is written
    bool movesKeepLooks_ = true;    // msgr: moving in reverse or underline draws nothing
    bool resetLeavesLineDrawing_ = false;  // sgr0 also leaves the line-drawing set
    bool inLineDrawing_ = false;
    bool repaint_ = true;
    Look pen_;
    bool penKnown_ = false;
    int cursorRow_ = -1, cursorColumn_ = -1;  // -1: not known
    bool wrapPending_ = false;                // past the last column of cursorRow_, waiting to wrap
    std::vector<Shown> shown_;
    // The raw screen as last brought to the terminal, so that unchanged rows
    // are passed over with one comparison each.
    std::vector<std::uint8_t> lastBytes_;
    int text_[25] = {};         // non-blank cells per row on the terminal
    bool right_[25 * 80] = {};  // per cell of a changed row: already as it must be
    bool rewriting_ = false;    // this update may rewrite cells that are right
    Look looks_[256];           // per attribute byte
    Look resetLook_;            // what the attribute reset leaves
    TerminalGlyphs glyphs_;
    std::string out_;

    Formatted cup_, hpa_, vpa_, cuf_, cub_, cud_, cuu_, setaf_, setab_, ich_;
    // The entry's strings as the terminal is sent them.
    std::string cuf1_, cub1_, cud1_, cuu1_, cr_, clear_, sgr0_, bold_, blink_, smul_, rev_;
    std::string smir_, rmir_, ich1_;
};
