// Helpers for checking screens drawn inside the frame's inner window
// (screen columns 3-78, rows 3-24): rows as text, colours of cells, the run
// of cells in the cursor colour, and a console that records what each key
// made the program draw.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/screen_console.h"
#include "save_builder.h"

namespace fixture {

// Attributes on blue: labels white, field values yellow, the cursor green.
inline constexpr std::uint8_t kLabelAttr = 0x1F;
inline constexpr std::uint8_t kValueAttr = 0x1E;
inline constexpr std::uint8_t kCursorAttr = 0x1A;

// A 76-column window row with texts placed at their window columns.
struct Row {
    std::string text = std::string(76, ' ');
    Row& at(int column, const std::string& s) {
        text.replace(static_cast<std::size_t>(column - 1), s.size(), s);
        return *this;
    }
};

// Text of window row `row`, as code page 437 bytes.
inline std::string windowRow(const ScreenConsole& con, int row) {
    return windowRow(con.screen(), row);
}

inline std::uint8_t windowAttr(const ScreenConsole& con, int column, int row) {
    return con.screen().cell(column + 2, row + 2).attr;
}

// Whether every cell of `length` cells from (column, row) has `attr`.
inline bool spanHasAttr(const ScreenConsole& con, int column, int row, int length,
                        std::uint8_t attr) {
    for (int i = 0; i < length; ++i)
        if (windowAttr(con, column + i, row) != attr) return false;
    return true;
}

// A run of cells on one window row.
struct Span {
    int column = 0, row = 0, length = 0;
    bool operator==(const Span&) const = default;
};

// Every run of window cells in `attr`, row by row.
inline std::vector<Span> spansInAttr(const ScreenConsole& con, std::uint8_t attr) {
    std::vector<Span> spans;
    for (int row = 1; row <= 22; ++row)
        for (int column = 1; column <= 76; ++column) {
            if (windowAttr(con, column, row) != attr) continue;
            if (!spans.empty() && spans.back().row == row &&
                spans.back().column + spans.back().length == column)
                ++spans.back().length;
            else
                spans.push_back({column, row, 1});
        }
    return spans;
}

// A MemoryConsole that, before each key is read, hands the screen to a
// watcher and files what was drawn since the previous key: the cursor
// moves and window clears. drawn[0] is what came before the first key,
// drawn[i] what key i - 1 made the program draw.
class WatchedConsole : public MemoryConsole {
  public:
    struct Drawn {
        std::vector<std::pair<int, int>> moves;  // gotoXY targets, in order
        int clears = 0;
        unsigned long generation = 0;  // of the screen when the key was read
    };

    explicit WatchedConsole(std::string keys) : MemoryConsole(std::move(keys)) {}

    std::function<void(const WatchedConsole&, std::size_t keyIndex)> watcher;
    std::vector<Drawn> drawn;

    // What was drawn since the last key was read.
    const Drawn& pending() const { return current_; }

    int readKey() override {
        current_.generation = screen().generation();
        drawn.push_back(current_);
        current_ = {};
        if (watcher) watcher(*this, drawn.size() - 1);
        return MemoryConsole::readKey();
    }
    void gotoXY(int column, int row) override {
        current_.moves.emplace_back(column, row);
        MemoryConsole::gotoXY(column, row);
    }
    void clearWindow() override {
        ++current_.clears;
        MemoryConsole::clearWindow();
    }

  private:
    Drawn current_;
};

}  // namespace fixture
