// The built binary in a real terminal (tmux): the screen as the user sees
// it, with colours, real keys, the files written, the exit status and what
// stays on the terminal after the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
        {"79 columns, 24 rows",
         79,
         24,
         "xterm-256color",
         {},
         "quelm: needs 80x24 and colours; this terminal is 79x24 with 256 colours; make the "
         "window larger, run resize -s 25 80, or start quelm with /ASSUME to draw what fits"},
        {"23 rows",
         80,
         23,
         "xterm-256color",
         {},
         "quelm: needs 80x24 and colours; this terminal is 80x23 with 256 colours; make the "
         "window larger"},
        {"no colours",
         80,
         25,
         "vt100",
         {},
         "quelm: needs 80x24 and colours; this terminal is 80x25 with no colours; start quelm "
         "with /ASSUME to draw without them"},
        {"24 rows", 80, 24, "xterm-256color", {}, nullptr},
        {"eight colours", 80, 25, "xterm", {}, nullptr},
        {"23 rows, ASSUME", 80, 23, "xterm-256color", {"/ASSUME"}, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", trimmedImage());
        TmuxSession term(dir.path(), c.args, c.columns, c.rows, c.term);
        if (c.note != nullptr) {
            EXPECT_EQ(term.exitStatus(), 1) << c.label << "\n" << term.text();
            std::string text = term.joinedHistory();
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

TEST(TerminalRun, ATerminalTypeThatCannotPlaceTheCursorIsRefusedWithItsLine) {
    // An entry of the test's own: xterm's without cursor addressing.
    TempDir entry;
    const std::string source = fixture::commandOutput({"infocmp", "-1", "xterm-256color"});
    std::string kept;
    for (const std::string& line : lines(source))
        if (line.find("\tcup=") != 0) kept += line + "\n";
    { std::ofstream(entry / "entry.src") << kept; }
    fixture::commandOutput(
        {"tic", "-o", (entry / "terminfo").string(), (entry / "entry.src").string()});
    ASSERT_TRUE(std::filesystem::exists(entry / "terminfo" / "x" / "xterm-256color"))
        << "tic built no entry";

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, std::vector<std::string>{"/ASSUME"}}) {
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
        std::vector<std::string> words{"TERMINFO=" + (entry / "terminfo").string(), QUELM_BINARY};
        words.insert(words.end(), args.begin(), args.end());
        TmuxSession term(dir.path(), words, 80, 25, "xterm-256color", "C.UTF-8", "/usr/bin/env");
        EXPECT_EQ(term.exitStatus(), 1) << term.text();
        const std::string text = term.joinedHistory();
        EXPECT_NE(text.find("quelm: needs 80x24 and colours; this terminal type "
                            "(TERM=xterm-256color) cannot place the cursor\n"),
                  std::string::npos)
            << text;
        // Without /ASSUME the check refuses it before the frame; with it
        // the frame is drawn on the in-memory screen and the keys end at
        // once, as the final screen shows (where the window wraps it).
        const std::string end =
            args.empty() ? "FATAL ERROR:  Incompatible video display system" : "FATAL ERROR:  Ke";
        EXPECT_NE(text.find(end), std::string::npos) << text;
        EXPECT_EQ(text.find("QUELM Ver") == std::string::npos, args.empty()) << text;
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"SAVEGAME.WLD"});
    }
}

TEST(TerminalRun, At80x24EveryQuestionAndMessageShowsAboveTheBottomBorder) {
    TempDir dir;
    SaveImage image = trimmedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    TmuxSession term(dir.path(), {}, 80, 24);
    ASSERT_TRUE(term.waitForText("Saved Game Summary")) << term.text();
    // Rows 1 to 24 of the screen: all but the bottom border with the name.
    auto rows = lines(term.text());
    ASSERT_EQ(rows.size(), 24u) << term.text();
    EXPECT_EQ(rows[0], kTopBorder);
    EXPECT_EQ(rows[23].front(), '\xe2') << "a side border: " << rows[23];
    EXPECT_EQ(term.text().find("SAVEGAME.WLD"), std::string::npos) << term.text();
    // F10's question.
    term.keys({"F10"});
    ASSERT_TRUE(term.waitForText("Changes will be lost, Exit?")) << term.text();
    term.keys({"n"});
    ASSERT_TRUE(term.waitFor(
        [](const std::string& t) { return t.find("Changes will be lost") == std::string::npos; }));
    // An edit, and meanwhile another game changed on disk: the merge question.
    term.keys({"0", "Right", "+"});
    ASSERT_TRUE(term.waitForText("Bronze Star       1")) << term.text();
    term.keys({"Escape"});
    ASSERT_TRUE(term.waitForText("Saved Game Summary")) << term.text();
    SaveImage changed = image;
    fixture::occupy(changed, 6, "Elsewhere", 0, 2, 1);
    fixture::writeImage(dir / "SAVEGAME.WLD", changed);
    term.keys({"Escape"});
    ASSERT_TRUE(term.waitForText("File changed since read, merge?")) << term.text();
    // A save that is refused: the backup's name is a folder. Its report is
    // on the question's row, above the bottom border.
    std::filesystem::create_directory(dir / "SAVEGAME.WBK");
    term.keys({"y"});
    ASSERT_TRUE(term.waitForText("Unable to save changes")) << term.text();
    ASSERT_EQ(lines(term.text()).size(), 24u);
    EXPECT_NE(lines(term.text())[22].find("Unable to save changes"), std::string::npos)
        << term.text();
    term.keys({"Enter", "F10"});
    ASSERT_TRUE(term.waitForText("Changes will be lost, Exit?")) << term.text();
    term.keys({"y"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(changed));
    // The final screen after the run has all 25 rows, the bottom border too.
    auto after = finalRows(term.history());
    ASSERT_EQ(after.size(), 25u) << term.history();
    EXPECT_EQ(after[24], kBottomBorder);
}

TEST(TerminalRun, WithStandardOutputInAFileTheTerminalShowsTheEditorAndTheFileTheFinalScreen) {
    TempDir dir;
    SaveImage image = trimmedImage();
    fixture::writeImage(dir / "SAVEGAME.WLD", image);
    const std::string out = (dir / "out.txt").string();
    TmuxSession term(dir.path(), {"-c", "exec \"$0\" > '" + out + "'", QUELM_BINARY}, 80, 25,
                     "xterm-256color", "C.UTF-8", "/bin/sh");
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    term.keys({"Down", "F10"});
    ASSERT_TRUE(term.waitForText("Changes will be lost, Exit?")) << term.text();
    term.keys({"y"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
    // The final screen as text, as a headless run writes it; the closing
    // line on standard error, on the terminal.
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    auto rows = lines(text);
    ASSERT_EQ(rows.size(), 25u) << text;
    EXPECT_EQ(rows[0], kTopBorder);
    EXPECT_EQ(rows[24], kBottomBorder);
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << "no terminal sequence in the file";
    EXPECT_NE(term.history().find("quelm: changes discarded (F10); no file written"),
              std::string::npos)
        << term.history();
    EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(image));
}

TEST(TerminalRun, WithoutATerminalToDrawOnStandardOutputInAFileIsRefused) {
    // Out of its session, the program has no terminal of its own (/dev/tty)
    // though its keys still come from one.
    if (fixture::commandOutput({"sh", "-c", "command -v setsid"}).empty())
        GTEST_SKIP() << "setsid is not installed";
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    const std::string out = (dir / "out.txt").string();
    TmuxSession term(dir.path(), {"-w", "sh", "-c", "exec \"$0\" > '" + out + "'", QUELM_BINARY},
                     80, 25, "xterm-256color", "C.UTF-8", "setsid");
    EXPECT_EQ(term.exitStatus(), 1) << term.text();
    EXPECT_NE(term.joinedHistory().find("quelm: needs 80x24 and colours; standard output is no "
                                        "terminal and there is no other to draw on"),
              std::string::npos)
        << term.joinedHistory();
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "FATAL ERROR:  Incompatible video display system\n");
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
    // tmux shows the set by SO and SI around its cells.
    EXPECT_NE(term.tmux({"capture-pane", "-p", "-e"}).find("\x0elqqqqq"), std::string::npos);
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

// Where in a row of `capture-pane -e` output an attribute is switched on:
// before the text that follows each SGR sequence holding its number.
std::vector<std::string> textWith(const std::string& row, int attribute) {
    std::vector<std::string> after;
    for (std::size_t at = row.find("\x1b["); at != std::string::npos;
         at = row.find("\x1b[", at + 1)) {
        const std::size_t end = row.find('m', at);
        if (end == std::string::npos) break;
        std::string params = row.substr(at + 2, end - at - 2);
        bool on = false;
        for (std::size_t from = 0; from <= params.size();) {
            std::size_t semicolon = params.find(';', from);
            if (semicolon == std::string::npos) semicolon = params.size();
            if (params.substr(from, semicolon - from) == std::to_string(attribute)) on = true;
            from = semicolon + 1;
        }
        if (on) after.push_back(row.substr(end + 1, row.find('\x1b', end) - end - 1));
    }
    return after;
}

TEST(TerminalRun, WithoutColoursTheHighlightAndTheCursorFieldStandOut) {
    TempDir dir;
    fixture::writeImage(dir / "SAVEGAME.WLD", quietImage());
    TmuxSession term(dir.path(), {"/ASSUME"}, 80, 25, "vt100");
    ASSERT_TRUE(term.waitFor(summaryShown)) << term.text();
    auto styledRows = [&] { return lines(term.tmux({"capture-pane", "-p", "-e"})); };
    // The texts that start with an attribute on, in all rows.
    auto startingWith = [](const std::vector<std::string>& rows, int attribute) {
        std::vector<std::string> texts;
        for (const std::string& row : rows)
            for (const std::string& text : textWith(row, attribute)) texts.push_back(text);
        return texts;
    };
    constexpr int kReverse = 7, kUnderline = 4;
    // One text of the rows with the attribute on, which starts with `start`.
    auto onlyOne = [](const std::vector<std::string>& texts, const std::string& start) {
        return texts.size() == 1 && texts[0].rfind(start, 0) == 0;
    };
    // The highlighted summary line is in reverse video, and only that line.
    auto rows = styledRows();
    ASSERT_GE(rows.size(), 25u);
    EXPECT_TRUE(onlyOne(textWith(rows[7], kReverse), " 0     Vega run")) << rows[7];
    EXPECT_EQ(startingWith(rows, kReverse).size(), 1u);
    term.keys({"Down"});
    ASSERT_TRUE(term.waitFor([&](const std::string&) {
        auto reversed = textWith(styledRows()[8], kReverse);
        return !reversed.empty() && reversed[0].rfind(" 1     g", 0) == 0;
    })) << term.text();
    // On the pilot display the field under the cursor is underlined, and
    // only that field.
    term.keys({"0"});
    ASSERT_TRUE(term.waitForText("Bronze Star")) << term.text();
    rows = styledRows();
    EXPECT_TRUE(onlyOne(startingWith(rows, kUnderline), "Vega")) << rows[4];
    term.keys({"Right"});
    ASSERT_TRUE(term.waitFor([&](const std::string&) {
        return onlyOne(startingWith(styledRows(), kUnderline), "    0");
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

TEST(TerminalRun, TheWindowTitleNamesTheFileMarksUnsavedEditsAndComesBack) {
    // tmux keeps a pane's title and its stack as xterm does; the entries
    // that name a title but no way to bring the old one back have it emptied
    // at the end; the Linux console's and screen's name none.
    struct Case {
        const char* term;
        const char* during;  // nullptr: the title is never set
        const char* after;   // nullptr: as before the run
    };
    const Case cases[] = {
        {"xterm-256color", "quelm: SAVEGAME.WLD", nullptr},
        {"tmux-256color", "quelm: SAVEGAME.WLD", ""},
        {"linux", nullptr, nullptr},
        {"screen", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        SaveImage image = quietImage();
        fixture::writeImage(dir / "SAVEGAME.WLD", image);
        // The window's title before the editor starts, set as xterm sets it.
        const std::string before = "before";
        TmuxSession term(
            dir.path(), {"-c", "printf \"\\033]2;" + before + "\\007\"; exec \"$0\"", QUELM_BINARY},
            80, 25, c.term, "C.UTF-8", "/bin/sh");
        auto title = [&] {
            std::string text = term.tmux({"display-message", "-p", "#{pane_title}"});
            if (!text.empty() && text.back() == '\n') text.pop_back();
            return text;
        };
        ASSERT_TRUE(term.waitFor(summaryShown)) << c.term << "\n" << term.text();
        const std::string during = c.during ? c.during : before;
        ASSERT_TRUE(term.waitFor([&](const std::string&) { return title() == during; }))
            << c.term << ": " << title();
        // An edit marks it.
        term.keys({"0", "Right", "+"});
        ASSERT_TRUE(term.waitForText("Bronze Star       1")) << c.term << "\n" << term.text();
        const std::string edited = c.during ? during + " *" : before;
        ASSERT_TRUE(term.waitFor([&](const std::string&) { return title() == edited; }))
            << c.term << ": " << title();
        term.keys({"Escape"});
        ASSERT_TRUE(term.waitFor(summaryShown)) << c.term;
        term.keys({"F10"});
        ASSERT_TRUE(term.waitForText("Changes will be lost, Exit?")) << c.term;
        term.keys({"y"});
        EXPECT_EQ(term.exitStatus(), 0) << c.term << "\n" << term.text();
        EXPECT_EQ(title(), c.after ? c.after : before) << c.term;
    }
}

TEST(TerminalRun, AControlCharacterInTheFilesNameReachesTheTitleEscaped) {
    // A name that would end the title early and write on: its BEL and ESC
    // are shown, not sent.
    TempDir dir;
    const std::string name = "A\aB\x1b]2;owned\a.WLD";
    fixture::writeImage(dir / name, quietImage());
    TmuxSession term(dir.path(), {name});
    ASSERT_TRUE(term.waitForText("Saved Game Summary")) << term.text();
    std::string title;
    ASSERT_TRUE(term.waitFor([&](const std::string&) {
        title = term.tmux({"display-message", "-p", "#{pane_title}"});
        return title.rfind("quelm: ", 0) == 0;
    })) << title;
    EXPECT_EQ(title, "quelm: A\\007B\\033]2;OWNED\\007.WLD\n");
    term.keys({"Escape"});
    EXPECT_EQ(term.exitStatus(), 0) << term.text();
}

// A virtual X display of the test's own (Xvfb), with an xterm on it that
// runs the editor and stays open after it (-hold), titled "before".
class XtermOnXvfb {
  public:
    XtermOnXvfb(const std::filesystem::path& folder, const std::vector<std::string>& args) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        server_ = ::fork();
        if (server_ == 0) {
            ::close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        // Xvfb writes its display's number, and a line feed, once it takes
        // clients; the display is used once a client gets an answer.
        std::string number;
        for (char ch = 0; ::read(ready[0], &ch, 1) == 1 && ch != '\n';) number += ch;
        ::close(ready[0]);
        if (number.empty()) return;
        // Made piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on a
        // literal joined before a temporary string.
        display_.assign(1, ':');
        display_.append(number);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fixture::commandOutput({"xwininfo", "-display", display_, "-root"}).empty()) {
            if (std::chrono::steady_clock::now() > deadline) {
                display_.clear();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string command = "echo $$ >'" + (scripts_ / "pid").string() + "'; exec '" +
                              std::string(QUELM_BINARY) + "'";
        for (const std::string& a : args) command += " '" + a + "'";
        terminal_ = ::fork();
        if (terminal_ == 0) {
            ::setenv("DISPLAY", display_.c_str(), 1);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            ::execlp("xterm", "xterm", "-hold", "-T", "before", "-geometry", "80x25", "-e",
                     "/bin/sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~XtermOnXvfb() {
        for (pid_t pid : {terminal_, server_})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }
    XtermOnXvfb(const XtermOnXvfb&) = delete;
    XtermOnXvfb& operator=(const XtermOnXvfb&) = delete;

    bool running() const { return !display_.empty() && terminal_ > 0; }
    // Waits until the xterm's window is named `title`.
    bool waitForTitle(const std::string& title) const {
        const std::string named = "\"" + title + "\": (\"xterm\"";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (fixture::commandOutput({"xwininfo", "-display", display_, "-root", "-tree"})
                    .find(named) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::optional<pid_t> editorPid() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(scripts_ / "pid");
            long value = 0;
            if (in >> value && value > 0) return static_cast<pid_t>(value);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

  private:
    TempDir scripts_;
    pid_t server_ = -1, terminal_ = -1;
    std::string display_;
};

TEST(TerminalRun, InAnXtermTheTitleNamesTheFileAndTheOldOneComesBack) {
    for (const char* tool : {"Xvfb", "xterm", "xwininfo"})
        if (fixture::commandOutput({"sh", "-c", std::string("command -v ") + tool}).empty())
            GTEST_SKIP() << tool << " is not installed";
    struct Case {
        const char* label;
        SaveImage image;
        const char* title;
    };
    const Case cases[] = {
        {"nothing to save", quietImage(), "quelm: SAVEGAME.WLD"},
        {"a series list trimmed on load, not saved yet", trimmedImage(), "quelm: SAVEGAME.WLD *"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fixture::writeImage(dir / "SAVEGAME.WLD", c.image);
        XtermOnXvfb xterm(dir.path(), {});
        ASSERT_TRUE(xterm.running()) << c.label << ": no virtual display";
        EXPECT_TRUE(xterm.waitForTitle(c.title)) << c.label;
        // Ended from outside: the terminal given back, the window's title too.
        auto pid = xterm.editorPid();
        ASSERT_TRUE(pid.has_value()) << c.label;
        ::kill(*pid, SIGTERM);
        EXPECT_TRUE(xterm.waitForTitle("before")) << c.label;
        EXPECT_EQ(fixture::readFile(dir / "SAVEGAME.WLD"), fixture::bytesOf(c.image)) << c.label;
    }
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

// The eleven terminal types with colours the editor is tested under.
INSTANTIATE_TEST_SUITE_P(TerminalTypes, KeysOnEachTerminal,
                         ::testing::Values("xterm-256color", "xterm", "xterm-color", "screen",
                                           "screen-256color", "tmux", "tmux-256color", "linux",
                                           "rxvt", "rxvt-unicode", "rxvt-unicode-256color"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
