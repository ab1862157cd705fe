#include "platform/screen_buffer.h"

#include <cstring>

#include "platform/checked.h"
#include "platform/cp437.h"

namespace {

constexpr unsigned kRowBytes = ScreenBuffer::kColumns * 2;

// The characters putChar acts on instead of storing them (and the end of a
// string).
bool isControl(std::uint8_t ch) {
    return ch == '\0' || ch == 7 || ch == 8 || ch == 10 || ch == 13;
}

unsigned offsetOf(int column, int row) {
    return static_cast<unsigned>(row - 1) * kRowBytes + static_cast<unsigned>(column - 1) * 2;
}

}  // namespace

ScreenBuffer::ScreenBuffer() {
    for (unsigned i = 0; i < raw_.size(); i += 2) {
        raw_[i] = kBlank.ch;
        raw_[i + 1] = kBlank.attr;
    }
}

Cell ScreenBuffer::cell(int column, int row) const {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return kBlank;
    unsigned at = offsetOf(column, row);
    return {raw_[at], raw_[at + 1]};
}

void ScreenBuffer::poke(unsigned offset, std::uint8_t value) {
    if (offset >= raw_.size()) return;
    raw_[offset] = value;
    const int row = static_cast<int>(offset / kRowBytes) + 1;
    changed(row, row);
}

void ScreenBuffer::changed(int firstRow, int lastRow) {
    ++generation_;
    for (int row = firstRow; row <= lastRow; ++row) rowGenerations_[row - 1] = generation_;
}

void ScreenBuffer::store(int column, int row, std::uint8_t ch, std::uint8_t attr) {
    QUELM_EXPECTS(column >= 1 && column <= kColumns && row >= 1 && row <= kRows);
    unsigned at = offsetOf(column, row);
    raw_[at] = ch;
    raw_[at + 1] = attr;
}

void ScreenBuffer::clearWindow() {
    // The window's first row cell by cell, the others copied from it: a
    // screen is cleared several times before its first frame.
    const std::size_t rowBytes = static_cast<std::size_t>(right_ - left_ + 1) * 2;
    std::uint8_t* first = raw_.data() + offsetOf(left_, top_);
    const std::uint8_t attr = attr_;
    for (std::size_t at = 0; at < rowBytes; at += 2) {
        first[at] = ' ';
        first[at + 1] = attr;
    }
    for (int row = top_ + 1; row <= bottom_; ++row)
        std::memcpy(raw_.data() + offsetOf(left_, row), first, rowBytes);
    curX_ = left_;
    curY_ = top_;
    changed(top_, bottom_);
}

// Like DOS's textcolor: the low nibble is the colour, bit 7 the blink bit;
// the background nibble is kept.
void ScreenBuffer::textColor(int colour) {
    attr_ = static_cast<std::uint8_t>((attr_ & 0x70) | (colour & 0x8F));
}

void ScreenBuffer::textBackground(int colour) {
    attr_ = static_cast<std::uint8_t>((attr_ & 0x8F) | ((colour & 0x07) << 4));
}

void ScreenBuffer::gotoXY(int column, int row) {
    int x = left_ + column - 1;
    int y = top_ + row - 1;
    if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
    curX_ = x;
    curY_ = y;
}

void ScreenBuffer::window(int left, int top, int right, int bottom) {
    if (left < 1 || top < 1 || right > kColumns || bottom > kRows || left > right || top > bottom)
        return;
    left_ = left;
    top_ = top;
    right_ = right;
    bottom_ = bottom;
    curX_ = left_;
    curY_ = top_;
}

void ScreenBuffer::scrollUp() {
    for (int row = top_; row < bottom_; ++row)
        for (int column = left_; column <= right_; ++column) {
            Cell below = cell(column, row + 1);
            store(column, row, below.ch, below.attr);
        }
    for (int column = left_; column <= right_; ++column) store(column, bottom_, ' ', attr_);
    changed(top_, bottom_);
}

void ScreenBuffer::lineFeed() {
    if (curY_ < bottom_)
        ++curY_;
    else
        scrollUp();
}

void ScreenBuffer::putChar(char c) {
    switch (static_cast<std::uint8_t>(c)) {
        case 7:
            ++bells_;
            return;
        case 8:
            if (curX_ > left_) --curX_;
            return;
        case 10:
            lineFeed();
            return;
        case 13:
            curX_ = left_;
            return;
        default:
            break;
    }
    store(curX_, curY_, static_cast<std::uint8_t>(c), attr_);
    changed(curY_, curY_);
    // The console wraps as soon as the right edge is passed, so a character in
    // the window's last cell scrolls the window at once.
    if (++curX_ > right_) {
        curX_ = left_;
        lineFeed();
    }
}

void ScreenBuffer::putString(const char* text) {
    while (*text != '\0') {
        // The characters that are neither controls putChar acts on nor
        // reach the window's last column are stored at once; the rest go
        // through putChar.
        std::uint8_t* at = raw_.data() + offsetOf(curX_, curY_);
        const int room = right_ - curX_;
        int stored = 0;
        for (; stored < room && !isControl(static_cast<std::uint8_t>(text[stored])); ++stored) {
            at[2 * stored] = static_cast<std::uint8_t>(text[stored]);
            at[2 * stored + 1] = attr_;
        }
        if (stored == 0) {
            putChar(*text++);
            continue;
        }
        curX_ += stored;
        text += stored;
        changed(curY_, curY_);
    }
}

std::string ScreenBuffer::rowText(int row) const {
    std::string out;
    for (int column = 1; column <= kColumns; ++column)
        appendUtf8(out, cp437ToUnicode(cell(column, row).ch));
    return out;
}

std::string ScreenBuffer::dumpText() const {
    int lastRow = 0;
    for (int row = 1; row <= kRows; ++row)
        for (int column = 1; column <= kColumns; ++column)
            if (!isBlankChar(cell(column, row).ch)) lastRow = row;
    std::string out;
    for (int row = 1; row <= lastRow; ++row) {
        int lastColumn = 0;
        for (int column = 1; column <= kColumns; ++column)
            if (!isBlankChar(cell(column, row).ch)) lastColumn = column;
        for (int column = 1; column <= lastColumn; ++column)
            appendUtf8(out, cp437ToUnicode(cell(column, row).ch));
        out += '\n';
    }
    return out;
}
