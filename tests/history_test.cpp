// The history's index as text, and the lines --history makes of its rows.
#include "files/history.h"

#include <gtest/gtest.h>

#include "textmodes/history_lines.h"

namespace {

// Checks that the history's rows survive being written as index text and read back, that a line
// which does not parse costs only itself, and how one row is laid out as a text line and as JSON.
// This helper builds the rows for the first two tests. It leaves the number unset, because reading
// the index gives it and the line tests set it by hand. The digest is one digit repeated 64 times,
// so rows are told apart by that digit.
Generation row(std::int64_t time, MadeBy madeBy, bool merged, std::size_t length, char digit,
               std::string path) {
    Generation g;
    g.time = time;
    g.madeBy = madeBy;
    g.merged = merged;
    g.length = length;
    g.sha256 = std::string(64, digit);
    g.path = std::move(path);
    return g;
}

TEST(HistoryIndex, RowsComeBackNewestFirstWithAnyNameAndBrokenLinesAreSkipped) {
    // The first path holds a tab, a newline and a backslash. Tabs part the fields and newlines
    // part the rows, so it comes back whole only if the writer escapes them.
    const std::vector<Generation> rows = {
        row(1700000300, MadeBy::Unsaved, false, 6624, 'c', "/saves/tab\there\nand\\back"),
        row(1700000200, MadeBy::Editor, true, 6701, 'b', "/saves/SAVEGAME.WLD"),
        row(1700000100, MadeBy::Import, false, 0, 'a', "/saves/SAVEGAME.WLD"),
    };
    const std::string text = indexText(rows);
    // Oldest first in the file, so that a row is added at its end.
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
              "quelm history 1\n1700000100\timport\t0\t0\t" + std::string(64, 'a') +
                  "\t/saves/SAVEGAME.WLD\n");
    const std::vector<Generation> back = rowsOfIndex(text);
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The number is a place counted from the newest, not a stored field: the row of
        // 1700000300, last in the text, comes back first as 1.
        EXPECT_EQ(back[i].number, static_cast<int>(i + 1));
        EXPECT_EQ(back[i].time, rows[i].time);
        EXPECT_EQ(back[i].madeBy, rows[i].madeBy);
        EXPECT_EQ(back[i].merged, rows[i].merged);
        EXPECT_EQ(back[i].length, rows[i].length);
        EXPECT_EQ(back[i].sha256, rows[i].sha256);
        EXPECT_EQ(back[i].path, rows[i].path);
    }
    const std::string good = "1\teditor\t0\t5\t" + std::string(64, 'd') + "\t/a\n";
    const std::string digest(64, 'e');
    // Each line has one fault: the time, the maker, the merged flag, the length, the digest, an
    // empty path, no path field.
    for (const std::string& broken :
         {"x\teditor\t0\t5\t" + digest + "\t/b", "1\tgame\t0\t5\t" + digest + "\t/b",
          "1\teditor\t2\t5\t" + digest + "\t/b", "1\teditor\t0\t-5\t" + digest + "\t/b",
          std::string("1\teditor\t0\t5\tABC\t/b"), "1\teditor\t0\t5\t" + digest + "\t",
          "1\teditor\t0\t5\t" + digest}) {
        const std::vector<Generation> read =
            rowsOfIndex("quelm history 1\n" + good + broken + "\n");
        ASSERT_EQ(read.size(), 1u) << broken;
        EXPECT_EQ(read[0].path, "/a") << broken;
    }
    // Another form of index is not read as this one.
    EXPECT_TRUE(rowsOfIndex("quelm history 2\n" + good).empty());
}

TEST(HistoryLines, TheColumnsAndTheJsonOfARow) {
    Generation g = row(0, MadeBy::Editor, true, 6624, 'f', "/s");
    g.number = 12;
    const std::string line = historyLine(g, std::vector<int>{0, 3});
    EXPECT_EQ(line.substr(0, 5), " 12  ");
    // The time fills columns 5 to 25 and is not compared. The text before "games differing" is 33
    // characters long, hence 26 + 33 = 59 below.
    EXPECT_EQ(line.substr(26), "editor, merged       6624 bytes  games differing: 0, 3");
    EXPECT_EQ(historyLine(g, std::vector<int>{}).substr(59), "games differing: none");
    EXPECT_EQ(historyLine(g, std::nullopt).substr(59), "games differing: not compared");
    EXPECT_EQ(historyJsonLine(g, std::vector<int>{7}),
              R"({"number":12,"time":"1970-01-01T00:00:00Z","madeBy":"editor","merged":true,)"
              R"("length":6624,"sha256":")" +
                  std::string(64, 'f') + R"(","gamesDiffering":[7]})");
    // Searched from the end, since the time has colons of its own.
    EXPECT_EQ(historyJsonLine(g, std::nullopt).substr(historyJsonLine(g, std::nullopt).rfind(':')),
              ":null}");
}

TEST(HistoryLines, GamesDifferingAreTheSlotsWhoseBytesDiffer) {
    SaveImage a, b;
    EXPECT_TRUE(gamesDiffering(a, b).empty());
    b.bytes[kSlotSize * 2] = 1;
    // The last byte of slot 7, as the line above sets the first byte of slot 2: both edges of a
    // slot must count towards it.
    b.bytes[kSlotSize * 8 - 1] = 1;
    EXPECT_EQ(gamesDiffering(a, b), (std::vector<int>{2, 7}));
}

}  // namespace
