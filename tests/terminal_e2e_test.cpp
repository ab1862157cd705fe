// The built binary in a real terminal (tmux): the screen as the user sees
// it, with colours, real keys, the files written, the exit status and what
// stays on the terminal after the end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "save_builder.h"
#include "tmux_session.h"

namespace {

using fixture::occupy;
using fixture::PaneCells;
using fixture::TempDir;
using fixture::TmuxSession;

// Colours as tmux numbers them, the terminal's order, not the PC's.
constexpr int kBlue = 4, kMagenta = 5, kBrightWhite = 15, kLightGreen = 10;

const std::string kTopBorder =
    "┌───── QUELM Ver 1.41 ──────────────────────────────────── Ormond T. Vesk ─────┐";
const std::string kBottomBorder =
    "└──────── SAVEGAME.WLD ────────────────────────────────────────────────────────┘";

// Game 0 in use; nothing for the series-list normalisation to change.
SaveImage quietImage() {
    SaveImage image = fixture::emptyImage();
    occupy(image, 0, "Vega run", 0, 3, 1);
    occupy(image, 2, "Far side", 1, 4, 0);
    return image;
}

// Game 4's series list is trimmed on load, so ESC writes and F10 asks.
SaveImage trimmedImage() {
    SaveImage image = quietImage();
    fixture::addGameTrimmedOnLoad(image);
    return image;
}

using fixture::lines;

// Screen cell (column, row), 1-based; a default cell past the end of a row.
fixture::PaneCell at(const PaneCells& cells, int column, int row) {
    if (row < 1 || row > static_cast<int>(cells.size())) return {};
    const auto& cellsOfRow = cells[static_cast<std::size_t>(row - 1)];
    if (column < 1 || column > static_cast<int>(cellsOfRow.size())) return {};
    return cellsOfRow[static_cast<std::size_t>(column - 1)];
}

// The summary line of a game starts at screen column 3, row game + 8.
int backgroundOfGameLine(const PaneCells& cells, int game) {
    return at(cells, 3, game + 8).background;
}

bool summaryShown(const std::string& text) {
    return text.find("Saved Game Summary") != std::string::npos &&
           text.find(kBottomBorder) != std::string::npos;
}

// The rows left on the terminal after the end: from the top border to the
// editor's closing line on standard error or the shell's "exit=" line.
std::vector<std::string> finalRows(const std::string& text) {
    auto all = lines(text);
    std::vector<std::string> rows;
    bool inside = false;
    for (const std::string& row : all) {
        if (row.rfind("exit=", 0) == 0 || row.rfind("quelm: ", 0) == 0) break;
        if (row == kTopBorder) inside = true;
        if (inside) rows.push_back(row);
    }
    return rows;
}

TEST(TerminalRun, SummaryInColoursHighlightMovesAndFinalScreenStays) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    auto rows = lines(term.text());
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0], kTopBorder);
    EXPECT_EQ(rows[7],
              "│  0     Vega run             Vega                3          2                 │");
    EXPECT_EQ(rows[24], kBottomBorder);

    PaneCells cells = term.cells();
    struct ColourCase {
        const char* label;
        int column, row, foreground, background;
    } const colourCases[] = {
        {"frame corner", 1, 1, kBrightWhite, kBlue},
        {"frame title", 9, 1, kBrightWhite, kBlue},
        {"summary title", 30, 4, kBrightWhite, kBlue},
        {"highlighted game 0", 4, 8, kBrightWhite, kMagenta},
        {"game 1 line", 4, 9, kBrightWhite, kBlue},
        {"bottom-right corner", 80, 25, kBrightWhite, kBlue},
    };
    for (const ColourCase& c : colourCases) {
        auto cell = at(cells, c.column, c.row);
        EXPECT_EQ(cell.foreground, c.foreground) << c.label;
        EXPECT_EQ(cell.background, c.background) << c.label;
    }
    EXPECT_EQ(at(cells, 80, 25).glyph, "┘");

    term.keys({"Down", "Down"});
    ASSERT_TRUE(term.waitForCells(
        [](const PaneCells& c) { return backgroundOfGameLine(c, 2) == kMagenta; }));
    cells = term.cells();
    EXPECT_EQ(backgroundOfGameLine(cells, 0), kBlue);
    EXPECT_EQ(backgroundOfGameLine(cells, 1), kBlue);
    term.keys({"Up"});
    ASSERT_TRUE(term.waitForCells(
        [](const PaneCells& c) { return backgroundOfGameLine(c, 1) == kMagenta; }));

    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"})
        << "nothing changed, nothing written";
    auto after = finalRows(term.history());
    ASSERT_EQ(after.size(), 25u) << term.text();
    EXPECT_EQ(after[8],
              "│  1     g                    Empty Game                                       │");
    EXPECT_EQ(after[24], kBottomBorder);
    // The final rows keep their colours: the highlight is still magenta.
    cells = term.historyCells();
    int highlighted = 0;
    for (const auto& row : cells)
        if (row.size() > 3 && row[3].background == kMagenta) ++highlighted;
    EXPECT_EQ(highlighted, 1);
}

TEST(TerminalRun, EscSavesTheTrimmedListsWithBackupAsRead) {
    TempDir dir;
    SaveImage image = trimmedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    term.keys({"PgDn", "Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(image));
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"),
              fixture::bytesOf(fixture::afterLoadTrim(image)));
}

TEST(TerminalRun, F10AsksWhenChangedAndYesLeavesWithoutWriting) {
    TempDir dir;
    SaveImage image = trimmedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    const std::string question = "Changes will be lost, Exit?";
    term.keys({"F10"});
    ASSERT_TRUE(term.waitForText(question));
    // Window (25, 21) is screen (27, 23), in light green on blue.
    auto cell = at(term.cells(), 27, 23);
    EXPECT_EQ(cell.glyph, "C");
    EXPECT_EQ(cell.foreground, kLightGreen);
    EXPECT_EQ(cell.background, kBlue);
    term.keys({"x", "Enter", "n"});
    ASSERT_TRUE(
        term.waitFor([&](const std::string& t) { return t.find(question) == std::string::npos; }));
    EXPECT_EQ(backgroundOfGameLine(term.cells(), 0), kMagenta) << "the highlight stays";
    term.keys({"F10"});
    ASSERT_TRUE(term.waitForText(question));
    term.keys({"Y"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
}

TEST(TerminalRun, PilotDisplayInColoursAndAnEditSavedWithEsc) {
    TempDir dir;
    SaveImage image = quietImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    term.keys({"0"});
    ASSERT_TRUE(term.waitForText("Bronze Star")) << term.text();
    auto rows = lines(term.text());
    ASSERT_GE(rows.size(), 25u);
    EXPECT_EQ(rows[0], kTopBorder);
    EXPECT_NE(rows[2].find("Game              0      Vega run"), std::string::npos) << rows[2];
    EXPECT_NE(rows[4].find("Vega                     Bronze Star       0"), std::string::npos)
        << rows[4];
    EXPECT_EQ(rows[24], kBottomBorder);
    // The campaign (screen column 3, row 5) starts under the cursor, in light
    // green; the bronze stars' value (column 46) is yellow, its label white.
    constexpr int kYellow = 11;
    PaneCells cells = term.cells();
    EXPECT_EQ(at(cells, 3, 5).foreground, kLightGreen);
    EXPECT_EQ(at(cells, 28, 5).foreground, kBrightWhite);
    EXPECT_EQ(at(cells, 46, 5).foreground, kYellow);
    EXPECT_EQ(at(cells, 46, 5).background, kBlue);

    term.keys({"Right"});
    ASSERT_TRUE(term.waitForCells(
        [](const PaneCells& c) { return at(c, 46, 5).foreground == kLightGreen; }));
    EXPECT_EQ(at(term.cells(), 3, 5).foreground, kYellow);
    term.keys({"+", "*"});
    ASSERT_TRUE(term.waitForText("Bronze Star      11"));
    term.keys({"Escape"});
    ASSERT_TRUE(term.waitFor(summaryShown));
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"SAVEGAME.WBK", "SAVEGAME.WLD"}));
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(image));
    SaveImage expected = image;
    expected.slot(0).set(Slot::bronzeStars, 11);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(expected));
}

TEST(TerminalRun, CtrlSAndCtrlQAreKeysNotFlowControl) {
    // With the terminal's flow control on, Ctrl-S would stop the editor's
    // output until Ctrl-Q, and the move after it would not show.
    TempDir dir;
    SaveImage image = quietImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    term.keys({"C-s", "0"});
    ASSERT_TRUE(term.waitForText("Bronze Star")) << term.text();
    term.keys({"C-q", "Right", "+"});
    ASSERT_TRUE(term.waitForText("Bronze Star       1")) << term.text();
    term.keys({"Escape"});
    ASSERT_TRUE(term.waitFor(summaryShown));
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    SaveImage expected = image;
    expected.slot(0).set(Slot::bronzeStars, 1);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(expected));
}

TEST(TerminalRun, AMoveSendsOnlyTheLinesThatChanged) {
    TempDir dir, record;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    // Everything the editor writes to the terminal from here on.
    const std::string sent = (record / "sent").string(), done = (record / "done").string();
    term.tmux({"pipe-pane", "-o", "cat >'" + sent + "'; touch '" + done + "'"});
    term.keys({"Down"});
    ASSERT_TRUE(term.waitForCells(
        [](const PaneCells& c) { return backgroundOfGameLine(c, 1) == kMagenta; }));
    term.tmux({"pipe-pane"});
    ASSERT_TRUE(term.waitFor([&](const std::string&) { return std::filesystem::exists(done); }));
    auto bytes = std::filesystem::file_size(sent);
    // Two summary lines change colour; the whole screen would be some 8000 bytes.
    EXPECT_GT(bytes, 0u);
    EXPECT_LT(bytes, 800u);
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0);
}

TEST(TerminalRun, KeypadAndShiftedFunctionKeysArriveAsDosCodes) {
    TempDir dir;
    SaveImage image = trimmedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    // The keypad's + and - are the characters, the summary's next and previous line.
    term.keys({"KP+", "KP+"});
    ASSERT_TRUE(term.waitForCells(
        [](const PaneCells& c) { return backgroundOfGameLine(c, 2) == kMagenta; }));
    term.keys({"KP-"});
    ASSERT_TRUE(term.waitForCells(
        [](const PaneCells& c) { return backgroundOfGameLine(c, 1) == kMagenta; }));
    // Shift+F6 comes as 0 and scan code 0x59, 'Y': it answers the question yes.
    term.keys({"F10"});
    ASSERT_TRUE(term.waitForText("Changes will be lost, Exit?"));
    term.keys({"S-F6"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
}

TEST(TerminalRun, VideoCheckTakesTheTerminalsSizeAndColours) {
    struct Case {
        const char* label;
        int columns, rows;
        const char* term;
        std::vector<std::string> args;
        const char* note;  // the line on standard error, or nullptr when the frame is drawn
    } const cases[] = {
        {"24 rows", 80, 24, "xterm-256color", {}, "this terminal is 80x24 with 256 colours"},
        {"79 columns", 79, 25, "xterm-256color", {}, "this terminal is 79x25 with 256 colours"},
        {"no colours", 80, 25, "vt100", {}, "this terminal is 80x25 with no colours"},
        {"eight colours", 80, 25, "xterm", {}, nullptr},
        {"24 rows, ASSUME", 80, 24, "xterm-256color", {"/ASSUME"}, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", trimmedImage());
        TmuxSession term(dir.path(), c.args, c.columns, c.rows, c.term);
        if (c.note != nullptr) {
            EXPECT_EQ(term.exitStatus(), 1) << c.label << "\n" << term.text();
            std::string text = term.history();
            EXPECT_NE(text.find("FATAL ERROR:  Incompatible video display system\n"),
                      std::string::npos)
                << c.label << "\n"
                << text;
            EXPECT_NE(text.find(c.note), std::string::npos) << c.label << "\n" << text;
            EXPECT_EQ(text.find("QUELM Ver"), std::string::npos) << c.label << ": no frame drawn";
        } else {
            ASSERT_TRUE(term.waitForText("Saved Game Summary")) << c.label << "\n" << term.text();
            EXPECT_EQ(lines(term.text())[0], kTopBorder) << c.label;
            term.keys({"F10", "y"});
            EXPECT_EQ(term.exitStatus(), 0) << c.label << "\n" << term.text();
        }
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << c.label;
    }
}

TEST(TerminalRun, EightColoursShowBrightAsBold) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    TmuxSession term(dir.path(), {}, 80, 25, "xterm");
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    std::string coloured = term.tmux({"capture-pane", "-p", "-e"});
    // White text is colour 7 made bold; there is no colour above 7.
    EXPECT_NE(coloured.find("\x1b[1m"), std::string::npos);
    EXPECT_EQ(coloured.find("\x1b[97m"), std::string::npos);
    auto cell = at(term.cells(), 1, 1);
    EXPECT_EQ(cell.foreground, 7);
    EXPECT_EQ(cell.background, kBlue);
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0);
}

TEST(TerminalRun, WithoutUtf8TheTerminalsLineDrawingDrawsTheFrame) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    TmuxSession term(dir.path(), {}, 80, 25, "xterm-256color", "C");
    ASSERT_TRUE(term.waitForText("Saved Game Summary")) << term.text();
    // tmux shows alternate-character-set cells by their codes: l, q, k, x.
    auto rows = lines(term.text());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0].substr(0, 22), "lqqqqq QUELM Ver 1.41 ");
    EXPECT_EQ(rows[0].back(), 'k');
    EXPECT_EQ(rows[1].front(), 'x');
    EXPECT_NE(term.tmux({"capture-pane", "-p", "-e"}).find("\x0elqqqqq\x0f"), std::string::npos);
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0);
}

TEST(TerminalRun, TheFinalScreenInTheLocalesCharacterSet) {
    // Without UTF-8 the frame comes in the terminal's line-drawing set (which
    // tmux shows by its codes l, q, k, x, m, j), or where the terminal has
    // none, in + - |.
    struct Case {
        const char* term;
        const char* top;  // the start of the top border
        char corner, side;
        const char* bottom;
    } const cases[] = {
        {"xterm-256color", "lqqqqq QUELM Ver 1.41 qqq", 'k', 'x', "mqqqqqqqq SAVEGAME.WLD qqq"},
        {"sun", "+----- QUELM Ver 1.41 ---", '+', '|', "+-------- SAVEGAME.WLD ---"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
        TmuxSession term(dir.path(), {"/ASSUME"}, 80, 25, c.term, "C");
        ASSERT_TRUE(term.waitForText("Saved Game Summary")) << c.term << "\n" << term.text();
        term.keys({"F10"});
        EXPECT_EQ(term.exitStatus(), 0) << c.term << "\n" << term.text();
        auto rows = lines(term.history());
        std::size_t top = rows.size();
        for (std::size_t at = 0; at < rows.size(); ++at)
            if (rows[at].rfind(c.top, 0) == 0) top = at;
        ASSERT_LE(top + 25, rows.size()) << c.term << "\n" << term.history();
        EXPECT_EQ(rows[top].size(), 80u) << c.term;
        EXPECT_EQ(rows[top].back(), c.corner) << c.term;
        EXPECT_EQ(rows[top + 1].front(), c.side) << c.term;
        EXPECT_EQ(rows[top + 1].back(), c.side) << c.term;
        EXPECT_EQ(rows[top + 3].find("Saved Game Summary"), 29u) << c.term << ": " << rows[top + 3];
        EXPECT_EQ(rows[top + 24].rfind(c.bottom, 0), 0u) << c.term << ": " << rows[top + 24];
        EXPECT_EQ(rows[top + 25].rfind("exit=", 0) == 0 || rows[top + 25].rfind("quelm:", 0) == 0,
                  true)
            << c.term << ": the final screen is the last thing shown";
    }
}

TEST(TerminalRun, WithoutColoursTheHighlightAndTheCursorFieldStandOut) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    TmuxSession term(dir.path(), {"/ASSUME"}, 80, 25, "vt100");
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    auto styledRows = [&] { return lines(term.tmux({"capture-pane", "-p", "-e"})); };
    auto count = [](const std::vector<std::string>& rows, const std::string& part) {
        int found = 0;
        for (const std::string& row : rows)
            for (std::size_t at = row.find(part); at != std::string::npos;
                 at = row.find(part, at + 1))
                ++found;
        return found;
    };
    // The highlighted summary line is in reverse video, and only that line.
    auto rows = styledRows();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_NE(rows[7].find("\x1b[7m 0     Vega run"), std::string::npos) << rows[7];
    EXPECT_EQ(count(rows, "\x1b[7m"), 1);
    term.keys({"Down"});
    ASSERT_TRUE(term.waitFor([&](const std::string&) {
        return styledRows()[8].find("\x1b[7m 1     g") != std::string::npos;
    })) << term.text();
    // On the pilot display the field under the cursor is underlined, and
    // only that field.
    term.keys({"0"});
    ASSERT_TRUE(term.waitForText("Bronze Star")) << term.text();
    rows = styledRows();
    EXPECT_NE(rows[4].find("\x1b[4mVega"), std::string::npos) << rows[4];
    EXPECT_EQ(count(rows, "\x1b[4m"), 1);
    term.keys({"Right"});
    ASSERT_TRUE(term.waitFor([&](const std::string&) {
        auto now = styledRows();
        return now[4].find("Bronze Star   \x1b[4m    0") != std::string::npos &&
               count(now, "\x1b[4m") == 1;
    })) << term.tmux({"capture-pane", "-p", "-e"});
    term.keys({"Escape"});
    ASSERT_TRUE(term.waitFor(summaryShown));
    term.keys({"F10"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
}

TEST(TerminalRun, SignalsEndAtOnceWritingNothing) {
    struct Case {
        const char* label;
        int signal;        // 0: typed on the keyboard
        const char* keys;  // what is typed
        int status;
    } const cases[] = {
        {"Ctrl-C", 0, "C-c", 130},
        {"Ctrl-\\", 0, "C-\\", 131},
        {"SIGTERM", SIGTERM, nullptr, 143},
        {"SIGHUP", SIGHUP, nullptr, 129},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SaveImage image = trimmedImage();
        fixture::writeImage(dir / "SAVEGAME.WLD", image);
        TmuxSession term(dir.path(), {});
        ASSERT_TRUE(term.waitFor(summaryShown)) << c.label << "\n" << term.text();
        term.keys({"Down"});
        ASSERT_TRUE(term.waitForCells(
            [](const PaneCells& p) { return backgroundOfGameLine(p, 1) == kMagenta; }));
        if (c.signal == 0) {
            term.keys({c.keys});
        } else {
            auto pid = term.editorPid();
            ASSERT_TRUE(pid.has_value()) << c.label;
            ::kill(*pid, c.signal);
        }
        EXPECT_EQ(term.exitStatus(), c.status) << c.label << "\n" << term.text();
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"}) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image)) << c.label;
        auto after = finalRows(term.history());
        ASSERT_EQ(after.size(), 25u) << c.label << "\n" << term.text();
        EXPECT_EQ(after[24], kBottomBorder) << c.label;
    }
}

TEST(TerminalRun, FatalErrorBeforeTheFrameStaysReadable) {
    TempDir dir;
    TmuxSession term(dir.path(), {});
    EXPECT_EQ(term.exitStatus(), 1) << term.text();
    auto rows = lines(term.text());
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(rows[0], "FATAL ERROR:  Unable to open SAVEGAME.WLD");
    // Below it, on standard error, why and where (the folder may wrap).
    EXPECT_EQ(rows[1].rfind("quelm: Unable to open SAVEGAME.WLD: no such file (looked in ", 0), 0u)
        << term.text();
    EXPECT_NE(std::find(rows.begin() + 2, rows.end(), "exit=1"), rows.end()) << term.text();
    EXPECT_TRUE(dir.entries().empty());
}

TEST(TerminalRun, ResizeRedrawsWhatFits) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    TmuxSession term(dir.path(), {});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    term.tmux({"resize-window", "-x", "60", "-y", "20"});
    // The first 60 columns of the top border, glyph by glyph.
    std::string cut;
    int glyphs = 0;
    for (unsigned char c : kTopBorder) {
        if ((c & 0xC0) != 0x80 && ++glyphs > 60) break;
        cut += static_cast<char>(c);
    }
    ASSERT_TRUE(term.waitFor([&](const std::string& t) {
        auto rows = lines(t);
        return rows.size() == 20 && rows[0] == cut &&
               rows[19].find("Press <UP Arr>") != std::string::npos;
    })) << term.text();
    term.tmux({"resize-window", "-x", "80", "-y", "25"});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    EXPECT_EQ(lines(term.text())[0], kTopBorder);
    term.keys({"Down"});
    ASSERT_TRUE(term.waitForCells(
        [](const PaneCells& p) { return backgroundOfGameLine(p, 1) == kMagenta; }));
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
}

// Sends bytes to the pane as they are, whatever tmux would make of keys.
void sendBytes(const TmuxSession& term, std::string_view bytes) {
    std::vector<std::string> words{"send-keys", "-H"};
    for (unsigned char byte : bytes) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", byte);
        words.emplace_back(hex);
    }
    term.tmux(words);
}

// Home and End in the forms other terminals send, and sequences that stand
// for no DOS key: Ctrl+Up, Shift+Delete, bracketed-paste markers, an X10
// mouse report whose bytes are digits, an SGR mouse report, focus in and out,
// an unknown SS3 key. None may do anything.
constexpr std::string_view kKeysWithoutEffect =
    "\x1bOH\x1bOF\x1b[H\x1b[F\x1b[7~\x1b[8~"
    "\x1b[1;5A\x1b[3;2~\x1b[200~\x1b[201~\x1b[M 12\x1b[<0;10;5M\x1b[I\x1b[O\x1bOZ";

class KeysOnEachTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(KeysOnEachTerminal, EachKeyPressIsOneDosKeyOrNothing) {
    TempDir dir;
    SaveImage image = quietImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    TmuxSession term(dir.path(), {}, 80, 25, GetParam());
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    auto highlighted = [&](int game) {
        return term.waitForCells([game](const PaneCells& c) {
            for (int other = 0; other < 8; ++other)
                if ((backgroundOfGameLine(c, other) == kMagenta) != (other == game)) return false;
            return true;
        });
    };

    // On the summary: Home and End as tmux sends them and in the other
    // forms, Alt+A, Alt+Q and Alt+F1 give codes the summary ignores; the
    // keypad's + is the next line.
    term.keys({"Home", "End", "M-a", "M-q", "M-F1"});
    sendBytes(term, kKeysWithoutEffect);
    term.keys({"KP+"});
    ASSERT_TRUE(highlighted(1)) << term.text();
    // Alt+X is 0 and 0x2D, the code of '-': the previous line.
    term.keys({"M-x"});
    ASSERT_TRUE(highlighted(0)) << term.text();
    // The keypad's 2 opens game 2.
    term.keys({"KP2"});
    ASSERT_TRUE(term.waitForText("Game              2      Far side")) << term.text();

    // On the pilot display, with the cursor on the bronze stars: nothing
    // moves it; Alt+M, 0 and 0x32 ('2'), draws game 2 again; the keypad's
    // operators step the value.
    term.keys({"Right", "Home", "End", "M-a"});
    sendBytes(term, kKeysWithoutEffect);
    term.keys({"M-m", "KP+", "KP*", "KP-", "KP*", "KP.", "KPEnter"});
    ASSERT_TRUE(term.waitForText("Bronze Star      20")) << term.text();
    // Alt+B, 0 and 0x30 ('0'), goes to game 0.
    term.keys({"M-b"});
    ASSERT_TRUE(term.waitForText("Game              0      Vega run")) << term.text();
    term.keys({"Escape"});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    ASSERT_TRUE(highlighted(0)) << term.text();
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(image));
    SaveImage expected = image;
    expected.slot(2).set(Slot::bronzeStars, 20);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(expected));
}

TEST(TerminalRun, KeypadAndHomeEndUnderGnuScreen) {
    // GNU screen between the terminal and the editor passes the keypad's
    // application mode on and sends the keys in its own forms.
    TempDir dir, screenDir;
    SaveImage image = quietImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    TmuxSession term(
        dir.path(),
        {"SCREENDIR=" + screenDir.path().string(), "screen", "-c", "/dev/null", QUELM_BINARY}, 80,
        26, "tmux-256color", "C.UTF-8", "/usr/bin/env");
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    term.keys({"KP2"});
    ASSERT_TRUE(term.waitForText("Game              2      Far side")) << term.text();
    term.keys({"Right", "Home", "End", "M-a", "KP+", "KP*"});
    ASSERT_TRUE(term.waitForText("Bronze Star      11")) << term.text();
    term.keys({"Escape"});
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    SaveImage expected = image;
    expected.slot(2).set(Slot::bronzeStars, 11);
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(expected));
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WBK"), fixture::bytesOf(image));
}

INSTANTIATE_TEST_SUITE_P(TerminalTypes, KeysOnEachTerminal,
                         ::testing::Values("xterm-256color", "screen-256color", "tmux-256color",
                                           "linux"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
