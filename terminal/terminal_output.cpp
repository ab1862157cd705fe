#include "terminal/terminal_output.h"

#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/posix/write_all.h"
#include "platform/screen_buffer.h"
#include "terminal/cell_looks.h"

namespace {

constexpr int kColumns = ScreenBuffer::kColumns;
constexpr int kRows = ScreenBuffer::kRows;
static_assert(kColumns == 80, "the copy of the terminal is 80 columns wide");
// A cleared cell shows the terminal's own background, which no attribute asks for.
constexpr std::uint8_t kDefaultColour = 0xFE;
// Runs of right cells rewritten in place of a motion are at most this long.
constexpr int kLongestRewrite = 8;

// The first and the last of `cells` cells (two bytes each) that differ
// between two rows known to differ; four cells compared at a time.
int firstDifference(const std::uint8_t* a, const std::uint8_t* b, int cells) {
    int at = 0;
    for (std::uint64_t x, y; at + 4 <= cells; at += 4) {
        std::memcpy(&x, a + 2 * at, 8);
        std::memcpy(&y, b + 2 * at, 8);
        if (x != y) break;
    }
    while (at < cells && a[2 * at] == b[2 * at] && a[2 * at + 1] == b[2 * at + 1]) ++at;
    return at;
}

int lastDifference(const std::uint8_t* a, const std::uint8_t* b, int cells) {
    int at = cells - 1;
    for (std::uint64_t x, y; at >= 3; at -= 4) {
        std::memcpy(&x, a + 2 * (at - 3), 8);
        std::memcpy(&y, b + 2 * (at - 3), 8);
        if (x != y) break;
    }
    while (at > 0 && a[2 * at] == b[2 * at] && a[2 * at + 1] == b[2 * at + 1]) --at;
    return at;
}

}  // namespace

TerminalOutput::Formatted::Formatted(const Capabilities& entry, const char* capability,
                                     int firstCount, int secondCount, int shortest)
    : entry_(&entry),
      capability_(capability),
      secondCount_(secondCount),
      shortest_(shortest),
      least_(kUnasked) {
    slots_.resize(static_cast<std::size_t>(firstCount * secondCount));
}

std::size_t TerminalOutput::Formatted::least() {
    // Made on the first question: each string made costs a call of tiparm,
    // and an update asks only about the motions it could use.
    if (least_ == kUnasked) {
        // The fewest digits: no other parameter gives a shorter string.
        std::size_t length = at(shortest_, secondCount_ > 1 ? shortest_ : 0).size();
        least_ = length == 0 ? kNever : length;
    }
    return least_;
}

std::string_view TerminalOutput::Formatted::at(int first, int second) {
    std::size_t index = static_cast<std::size_t>(first * secondCount_ + second);
    if (index >= slots_.size()) slots_.resize(index + 1);
    std::uint32_t slot = slots_[index];
    if (slot == 0) {
        std::string made;
        entry_->append(made, tiparm(capability_, first, second));
        const char* text = made.c_str();
        std::size_t length = made.size();
        if (length == 0 || length > 0xFF) return {};  // not usable; never cached
        // Strings stay where they were put (a caller may hold several), so a
        // full chunk is followed by a new one, never grown.
        if (chunks_.empty() || chunks_.back().size() + length > kChunk) {
            chunks_.emplace_back();
            chunks_.back().reserve(kChunk);
        }
        std::string& chunk = chunks_.back();
        std::size_t offset = (chunks_.size() - 1) * kChunk + chunk.size();
        chunk.append(text, length);
        slot = static_cast<std::uint32_t>(offset << 8 | length);
        slots_[index] = slot;
    }
    std::size_t offset = slot >> 8;
    return std::string_view(chunks_[offset / kChunk]).substr(offset % kChunk, slot & 0xFF);
}

std::unique_ptr<TerminalOutput> TerminalOutput::create(int fd, int colours, bool utf8,
                                                       const Capabilities& entry, int height,
                                                       int width) {
    std::unique_ptr<TerminalOutput> out(new TerminalOutput(entry, utf8));
    out->fd_ = fd;
    out->colours_ = colours >= 8 ? colours : 0;
    out->lines_ = height;
    out->columns_ = width;
    out->backgroundErase_ = entry.flag(Capability::bce);
    // Writing the last column wraps at once: the cursor stands at the start
    // of the next row (the last cell would scroll the screen).
    out->wrapsAtOnce_ = entry.flag(Capability::am) && !entry.flag(Capability::xenl);
    out->movesKeepLooks_ = entry.flag(Capability::msgr);
    auto text = [&entry](Capability capability) {
        std::string made;
        entry.append(made, capability);
        return made;
    };
    out->cup_ = Formatted(entry, entry.string(Capability::cup), kRows, kColumns);
    if (out->colours_ > 0) {
        const int colourCount = colours < 256 ? colours : 256;
        out->setaf_ = Formatted(entry, entry.string(Capability::setaf), colourCount, 1);
        out->setab_ = Formatted(entry, entry.string(Capability::setab), colourCount, 1);
    }
    // A motion the entry lacks stays absent; the counts of relative motions
    // start at 1.
    auto formatted = [&entry](Capability capability, int count, int shortest = 0) {
        const char* text = entry.string(capability);
        return text == nullptr ? Formatted() : Formatted(entry, text, count, 1, shortest);
    };
    out->hpa_ = formatted(Capability::hpa, kColumns);
    out->vpa_ = formatted(Capability::vpa, kRows);
    out->cuf_ = formatted(Capability::cuf, kColumns, 1);
    out->cub_ = formatted(Capability::cub, kColumns, 1);
    out->cud_ = formatted(Capability::cud, kRows, 1);
    out->cuu_ = formatted(Capability::cuu, kRows, 1);
    out->ich_ = formatted(Capability::ich, 2, 1);
    out->cuf1_ = text(Capability::cuf1);
    out->cub1_ = text(Capability::cub1);
    out->cud1_ = text(Capability::cud1);
    out->cuu1_ = text(Capability::cuu1);
    out->cr_ = text(Capability::cr);
    out->clear_ = text(Capability::clear);
    // Without the reset no attribute could be switched off again: the
    // cells then go out in the terminal's own look.
    out->sgr0_ = text(Capability::sgr0);
    if (!out->sgr0_.empty()) {
        out->bold_ = text(Capability::bold);
        out->blink_ = text(Capability::blink);
        if (out->colours_ == 0) {
            out->smul_ = text(Capability::smul);
            out->rev_ = text(Capability::rev);
        }
    }
    const std::string leaveLineDrawing = text(Capability::rmacs);
    out->resetLeavesLineDrawing_ =
        !leaveLineDrawing.empty() && out->sgr0_.find(leaveLineDrawing) != std::string::npos;
    out->smir_ = text(Capability::smir);
    out->rmir_ = text(Capability::rmir);
    out->ich1_ = text(Capability::ich1);
    // A line feed that the terminal driver turns into carriage return and
    // line feed does not keep the column.
    termios modes{};
    if (::tcgetattr(fd, &modes) == 0 && (modes.c_oflag & OPOST) != 0 &&
        (modes.c_oflag & (ONLCR | OCRNL | ONLRET)) != 0)
        out->newlineMoves_ = false;
    if (!out->newlineMoves_ && out->cud1_ == "\n") out->cud1_.clear();
    // Without colours every cell shows in the terminal's own colours, which
    // is what the reset leaves.
    if (out->colours_ == 0)
        out->resetLook_.foreground = out->resetLook_.background = kDefaultColour;
    for (int attr = 0; attr < 256; ++attr) {
        CellLook look = cellLook(static_cast<std::uint8_t>(attr), out->colours_);
        Look& mine = out->looks_[attr];
        if (out->colours_ > 0) {
            mine.foreground = static_cast<std::uint8_t>(look.foreground);
            mine.background = static_cast<std::uint8_t>(look.background);
        } else {
            mine.foreground = mine.background = kDefaultColour;
            mine.underline = look.underline && !out->smul_.empty();
            mine.reverse = look.reverse && !out->rev_.empty();
        }
        mine.bold = look.bold && !out->bold_.empty();
        mine.blink = look.blink && !out->blink_.empty();
    }
    out->shown_.resize(static_cast<std::size_t>(kRows * kColumns));
    out->lastBytes_.resize(static_cast<std::size_t>(kRows * kColumns * 2));
    out->out_.reserve(4096);
    return out;
}

void TerminalOutput::repaintAll() {
    repaint_ = true;
    penKnown_ = false;
}

void TerminalOutput::attributesReset() {
    pen_ = resetLook_;
    penKnown_ = true;
    if (resetLeavesLineDrawing_) inLineDrawing_ = false;
}

void TerminalOutput::resetAttributes() {
    out_.clear();
    resetPen();
    writeAll(fd_, out_);
    out_.clear();
}

void TerminalOutput::resized(int height, int width) {
    lines_ = height;
    columns_ = width;
    repaintAll();
}

void TerminalOutput::leave() {
    out_.clear();
    resetPen();
    if (lines_ > 0) moveTo(lines_ - 1, 0);
    writeAll(fd_, out_);
    out_.clear();
}

void TerminalOutput::append(std::string_view text, int times) {
    for (int i = 0; i < times; ++i) out_.append(text);
}

void TerminalOutput::resetPen() {
    append(sgr0_);
    attributesReset();
}

bool TerminalOutput::penShows(const Look& look, bool blank) const {
    // What setLook would switch: a blank shows only its background, and
    // without colours its reverse video and underline.
    if (!penKnown_ || pen_.reverse != look.reverse || pen_.underline != look.underline)
        return false;
    if (!blank && (pen_.bold != look.bold || pen_.blink != look.blink)) return false;
    if (colours_ == 0) return true;
    return look.background == pen_.background && (blank || look.foreground == pen_.foreground);
}

void TerminalOutput::setLook(const Look& look, bool blank) {
    if (!penKnown_) resetPen();
    // Attributes are only ever switched off all together. A blank shows
    // only its background, and without colours its reverse video and
    // underline.
    bool off = (pen_.reverse && !look.reverse) || (pen_.underline && !look.underline);
    if (!blank) off = off || (pen_.bold && !look.bold) || (pen_.blink && !look.blink);
    if (off) resetPen();
    auto turnOn = [this](bool wanted, bool& on, const std::string& text) {
        if (!wanted || on) return;
        append(text);
        on = true;
    };
    if (!blank) {
        turnOn(look.bold, pen_.bold, bold_);
        turnOn(look.blink, pen_.blink, blink_);
    }
    turnOn(look.underline, pen_.underline, smul_);
    turnOn(look.reverse, pen_.reverse, rev_);
    if (colours_ == 0) return;
    if (!blank && look.foreground != pen_.foreground) {
        append(setaf_.at(look.foreground));
        pen_.foreground = look.foreground;
    }
    if (look.background != pen_.background) {
        append(setab_.at(look.background));
        pen_.background = look.background;
    }
}

bool TerminalOutput::rewritable(int row, int fromColumn, int toColumn) {
    if (!rewriting_ || toColumn - fromColumn > kLongestRewrite || !penKnown_) return false;
    for (int column = fromColumn; column < toColumn; ++column) {
        const Shown& cell = shown(row, column);
        if (!cell.known) return false;
        const Glyph& drawn = glyph(cell.ch);
        if (!drawn.narrow || drawn.lineDrawing != inLineDrawing_) return false;
        if (cell.look.background != pen_.background || cell.look.reverse != pen_.reverse ||
            cell.look.underline != pen_.underline)
            return false;
        if (cell.ch != ' ' && (cell.look.foreground != pen_.foreground ||
                               cell.look.bold != pen_.bold || cell.look.blink != pen_.blink))
            return false;
    }
    return true;
}

namespace {

// One way of moving the cursor: up to four strings, each sent `times` times.
struct Step {
    std::string_view text;
    int times = 0;
};

struct Motion {
    Step steps[4];
    std::size_t cost = 0;
    int rewriteFrom = -1;  // cells from here to the target are sent again instead
};

}  // namespace

void TerminalOutput::moveTo(int row, int column) {
    if (row == cursorRow_ && column == cursorColumn_ && !wrapPending_) return;
    // Where moving in reverse video or underlined would draw them along.
    if (!movesKeepLooks_ && (pen_.reverse || pen_.underline)) resetPen();
    Motion best;
    best.cost = kNever;
    // Relative motion first: the one-step strings need no formatting, and a
    // parameterised string is formatted only where it could be shorter than
    // what is found already, its shortest form being known.
    if (cursorRow_ >= 0) {
        int fromRow = cursorRow_, fromColumn = cursorColumn_;
        Step prefix;
        if (wrapPending_) {
            // Waiting to wrap past the last column: a carriage return is
            // the one sure relative way out.
            if (cr_.empty()) fromRow = -1;
            prefix = {cr_, 1};
            fromColumn = 0;
        }
        if (fromRow >= 0) {
            Step down;
            std::size_t downCost = 0;
            if (row != fromRow) {
                downCost = kNever;
                auto consider = [&](std::string_view text, int times) {
                    std::size_t cost = text.empty() ? kNever : text.size() * times;
                    if (cost < downCost) {
                        downCost = cost;
                        down = {text, times};
                    }
                };
                int distance = row > fromRow ? row - fromRow : fromRow - row;
                Formatted& by = row > fromRow ? cud_ : cuu_;
                consider(row > fromRow ? cud1_ : cuu1_, distance);
                if (by.mayBeat(downCost)) consider(by.at(distance), 1);
                if (vpa_.mayBeat(downCost)) consider(vpa_.at(row), 1);
            }
            Step across, then;
            std::size_t acrossCost = 0;
            int rewriteFrom = -1;
            if (column != fromColumn) {
                acrossCost = kNever;
                auto consider = [&](Step first, Step second) {
                    if ((first.times > 0 && first.text.empty()) ||
                        (second.times > 0 && second.text.empty()))
                        return;
                    std::size_t cost =
                        first.text.size() * first.times + second.text.size() * second.times;
                    if (cost < acrossCost) {
                        acrossCost = cost;
                        across = first;
                        then = second;
                        rewriteFrom = -1;
                    }
                };
                if (column > fromColumn) {
                    int distance = column - fromColumn;
                    consider({cuf1_, distance}, {});
                    if (rewritable(row, fromColumn, column)) {
                        std::size_t cost = 0;
                        for (int at = fromColumn; at < column; ++at)
                            cost += glyph(shown(row, at).ch).text.size();
                        if (cost < acrossCost) {
                            acrossCost = cost;
                            across = then = {};
                            rewriteFrom = fromColumn;
                        }
                    }
                    if (cuf_.mayBeat(acrossCost)) consider({cuf_.at(distance), 1}, {});
                } else {
                    int distance = fromColumn - column;
                    consider({cub1_, distance}, {});
                    if (cub_.mayBeat(acrossCost)) consider({cub_.at(distance), 1}, {});
                }
                if (!cr_.empty() && cr_.size() < acrossCost) {
                    consider({cr_, 1}, {cuf1_, column});
                    if (column > 0 && acrossCost > cr_.size() &&
                        cuf_.mayBeat(acrossCost - cr_.size()))
                        consider({cr_, 1}, {cuf_.at(column), 1});
                }
                if (hpa_.mayBeat(acrossCost)) consider({hpa_.at(column), 1}, {});
            }
            if (downCost < kNever && acrossCost < kNever) {
                best.cost = prefix.text.size() * prefix.times + downCost + acrossCost;
                best.steps[0] = prefix;
                best.steps[1] = down;
                best.steps[2] = across;
                best.steps[3] = then;
                best.rewriteFrom = rewriteFrom;
            }
        }
    }
    if (cup_.mayBeat(best.cost)) {
        std::string_view cup = cup_.at(row, column);
        if (!cup.empty() && cup.size() < best.cost) {
            best = Motion{};
            best.steps[0] = {cup, 1};
        }
    }
    for (const Step& step : best.steps) append(step.text, step.times);
    if (best.rewriteFrom >= 0)
        for (int at = best.rewriteFrom; at < column; ++at)
            out_.append(glyph(shown(row, at).ch).text);
    cursorRow_ = row;
    cursorColumn_ = column;
    wrapPending_ = false;
}

void TerminalOutput::writeOtherGlyph(std::uint8_t ch) {
    glyphs_.append(out_, ch, inLineDrawing_);
}

void TerminalOutput::putAny(int row, int column, std::uint8_t ch, const Look& look, bool blank) {
    if (wrapsAtOnce_ && row == lines_ - 1 && column == columns_ - 1) {
        putLastCell(row, column, ch, look, blank);
        return;
    }
    // The next cell of a run, where the cursor stands already and in the
    // pen's look, needs neither a motion nor a look worked out.
    if (row != cursorRow_ || column != cursorColumn_ || wrapPending_) moveTo(row, column);
    if (!penShows(look, blank)) setLook(look, blank);
    std::uint8_t shownCh = blank ? ' ' : ch;
    writeGlyph(shownCh);
    shown(row, column) = Shown{shownCh, pen_, true};
    // Past the last column the cursor waits to wrap, and where it then
    // stands differs from terminal to terminal; a carriage return ends the
    // wait in the same row. A terminal that wraps at once has the cursor at
    // the start of the next row already.
    if (!glyph(shownCh).narrow) {
        cursorRow_ = cursorColumn_ = -1;
    } else if (column + 1 < columns_) {
        cursorColumn_ = column + 1;
    } else if (wrapsAtOnce_) {
        cursorRow_ = row + 1;
        cursorColumn_ = 0;
    } else {
        wrapPending_ = true;
    }
}

void TerminalOutput::putLastCell(int row, int column, std::uint8_t ch, const Look& look,
                                 bool blank) {
    // Written one column to the left, and the cell that belongs there
    // inserted in front of it, the last cell is reached without the cursor
    // passing it: the way curses puts it in, by insert mode, or else by
    // inserting a blank. Without a way to insert it stays as it is.
    const Shown left = column > 0 ? shown(row, column - 1) : Shown{};
    const bool insertMode = !smir_.empty() && !rmir_.empty();
    const bool inserts = insertMode || ich_.present() || !ich1_.empty();
    if (!left.known || !inserts || !glyph(left.ch).narrow) return;
    moveTo(row, column - 1);
    setLook(look, blank);
    const std::uint8_t shownCh = blank ? ' ' : ch;
    writeGlyph(shownCh);
    shown(row, column) = Shown{shownCh, pen_, true};
    cursorColumn_ = column;
    moveTo(row, column - 1);
    setLook(left.look, left.ch == ' ');
    if (insertMode) {
        append(smir_);
        writeGlyph(left.ch);
        append(rmir_);
    } else {
        append(ich_.present() ? ich_.at(1) : std::string_view(ich1_));
        writeGlyph(left.ch);
    }
    cursorRow_ = cursorColumn_ = -1;
    wrapPending_ = false;
}

void TerminalOutput::clearScreen(const std::uint8_t* bytes, int rowCount, int columnCount) {
    cursorRow_ = cursorColumn_ = -1;
    wrapPending_ = false;
    if (!penKnown_ || !(pen_ == resetLook_)) resetPen();
    // Where the picture covers the whole terminal and an erase fills in the
    // current background, the clear leaves the commonest background behind,
    // and only what differs from it is written.
    std::uint8_t background = kDefaultColour;
    if (backgroundErase_ && rowCount >= lines_ && columnCount >= columns_) {
        int count[256] = {};
        for (int row = 0; row < rowCount; ++row)
            for (int column = 0; column < columnCount; ++column) {
                std::size_t at = static_cast<std::size_t>((row * kColumns + column) * 2);
                if (isBlankChar(bytes[at])) ++count[looks_[bytes[at + 1]].background];
            }
        int commonest = 0;
        for (int colour = 1; colour < 256; ++colour)
            if (count[colour] > count[commonest]) commonest = colour;
        background = static_cast<std::uint8_t>(commonest);
        Look look;
        look.background = background;
        setLook(look, true);
    }
    append(clear_);
    cursorRow_ = cursorColumn_ = 0;
    Shown blank;
    blank.ch = ' ';
    blank.look = pen_;
    blank.look.background = background;
    blank.known = true;
    std::fill(shown_.begin(), shown_.end(), blank);
    std::fill(std::begin(text_), std::end(text_), 0);
}

void TerminalOutput::update(const std::uint8_t* bytes, int rowCount, int columnCount, int cursorRow,
                            int cursorColumn, std::uint32_t changedRows) {
    out_.clear();
    bool all = repaint_;
    // After a clear, per attribute byte: a blank in its look shows as the
    // cleared cells do.
    bool clearedRight[256];
    if (all) {
        clearScreen(bytes, rowCount, columnCount);
        const Shown& cleared = shown_.front();
        for (int attr = 0; attr < 256; ++attr) {
            const Look& look = looks_[attr];
            clearedRight[attr] =
                cleared.known && cleared.ch == ' ' && cleared.look.background == look.background &&
                cleared.look.reverse == look.reverse && cleared.look.underline == look.underline;
        }
    }
    // First which cells are right already, and how much of the text on the
    // terminal stays. Only the rows written since the last update are looked
    // at (all of them after a clear); the others keep their text.
    const std::uint32_t looked =
        (all ? kAllRows : changedRows) & ((std::uint32_t{1} << rowCount) - 1);
    int first[kRows], last[kRows];  // the changed span of each row in `spans`
    int newText[kRows];
    std::uint32_t spans = 0;  // the rows with cells that differ
    int shownText = 0;
    for (int row = 0; row < rowCount; ++row) shownText += text_[row];
    int wantedText = shownText, keptText = shownText;
    for (std::uint32_t rest = looked; rest != 0; rest &= rest - 1) {
        const int row = std::countr_zero(rest);
        const std::uint8_t* line = bytes + static_cast<std::size_t>(row) * kColumns * 2;
        std::uint8_t* before = lastBytes_.data() + static_cast<std::size_t>(row) * kColumns * 2;
        first[row] = 0;
        last[row] = columnCount - 1;
        if (!all) {
            if (std::memcmp(line, before, static_cast<std::size_t>(columnCount) * 2) == 0) continue;
            // Cells as last time show as they must: only the span from the
            // first to the last cell that differs is looked at.
            first[row] = firstDifference(line, before, columnCount);
            last[row] = lastDifference(line, before, columnCount);
        }
        spans |= std::uint32_t{1} << row;
        wantedText -= text_[row];
        keptText -= text_[row];
        // The text outside the span stays; inside it, counted again.
        int outside = all ? 0 : text_[row];
        if (!all)
            for (int column = first[row]; column <= last[row]; ++column)
                if (!isBlankChar(before[2 * column])) --outside;
        newText[row] = outside;
        keptText += outside;
        bool* right = right_ + row * kColumns;
        if (all) {
            // Every cell shows the clear's blank: only a blank in a look
            // that shows so is right.
            for (int column = 0; column <= last[row]; ++column) {
                const std::uint8_t ch = line[2 * column];
                const bool blank = isBlankChar(ch);
                right[column] = blank && clearedRight[line[2 * column + 1]];
                newText[row] += blank ? 0 : 1;
            }
            std::memcpy(before, line, static_cast<std::size_t>(last[row] + 1) * 2);
            wantedText += newText[row];
            continue;
        }
        for (int column = first[row]; column <= last[row]; ++column) {
            std::uint8_t ch = line[2 * column];
            bool blank = isBlankChar(ch);
            const Look& look = looks_[line[2 * column + 1]];
            const Shown& cell = shown(row, column);
            right[column] =
                cell.known && cell.look.background == look.background &&
                cell.look.reverse == look.reverse && cell.look.underline == look.underline &&
                (blank ? cell.ch == ' '
                       : cell.ch == ch && cell.look.foreground == look.foreground &&
                             cell.look.bold == look.bold && cell.look.blink == look.blink);
            if (!blank) {
                ++newText[row];
                if (right[column]) ++keptText;
            }
        }
        std::memcpy(before + 2 * first[row], line + 2 * first[row],
                    static_cast<std::size_t>(last[row] - first[row] + 1) * 2);
        wantedText += newText[row];
    }
    // An update that keeps at least half the text of the picture before or
    // after it changes a part of one screen (a cursor move, another game
    // in the same layout): only the cells that differ go out. Otherwise it
    // is a new screen, and a short run of cells that are right already is
    // rewritten where that is shorter than moving past it.
    rewriting_ = all || 2 * keptText < std::min(shownText, wantedText);
    for (std::uint32_t rest = spans; rest != 0; rest &= rest - 1) {
        const int row = std::countr_zero(rest);
        const std::uint8_t* line = bytes + static_cast<std::size_t>(row) * kColumns * 2;
        const bool* right = right_ + row * kColumns;
        for (int column = first[row]; column <= last[row]; ++column)
            if (!right[column]) {
                std::uint8_t ch = line[2 * column];
                put(row, column, ch, looks_[line[2 * column + 1]], isBlankChar(ch));
            }
        text_[row] = newText[row];
    }
    if (cursorRow >= 0 && cursorRow < rowCount && cursorColumn >= 0 && cursorColumn < columnCount)
        moveTo(cursorRow, cursorColumn);
    repaint_ = false;
    if (!out_.empty()) writeAll(fd_, out_);
}
