/*
 * Checks how a game slot's series list, a count followed by eight entries, is normalised across a
 * save image and cleared in a single slot. The tests write a count and raw entries into a slot,
 * call the function and read all eight entries back, so leftovers beyond the count are compared as
 * well. A count outside 1 to 8 is a case of its own: normalising leaves such a list alone, while
 * clearing with too large a count stops at the eighth entry.
 */
#include "savedata/series_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "save_builder.h"

namespace {

using fixture::emptyImage;
using fixture::occupy;

// Reads the whole list whatever the count says, which lets a test see entries that should have
// stayed behind.
std::vector<int> seriesListOf(SlotView slot) {
    std::vector<int> entries;
    for (int i = 0; i < kSeriesListSize; ++i) entries.push_back(slot.get(Slot::seriesEntry(i)));
    return entries;
}

// The count is stored as given and need not match the number of entries, so a test can set up a
// count that is negative or too large. Entries not passed keep their old values.
void setSeriesList(GameSlot slot, int count, const std::vector<int>& entries) {
    slot.set(Slot::seriesCount, count);
    for (std::size_t i = 0; i < entries.size(); ++i)
        slot.set(Slot::seriesEntry(static_cast<int>(i)), entries[i]);
}

TEST(NormaliseSeriesLists, Cases) {
    struct Case {
        const char* label;
        int series, count;
        std::vector<int> before;
        int countAfter;
        std::vector<int> after;
        bool changed;
    };
    // The expected lists follow from one walk over the counted entries after position 0: a 1
    // restarts the target at the front, and from then on entries move there, leaving 0 behind. For
    // 5, 1, 2, 3, 1, 4 the first 1 gives 1, 2, 3, 0, 1, 4; the second puts 1 and 4 in front,
    // giving 1, 4, 3, 0, 0, 0 with count 2. In series 1 a count of 1 to 8 is then cleared to 0
    // along with the entries it covers.
    const Case cases[] = {
        {.label = "worked example",
         .series = 4,
         .count = 5,
         .before = {2, 3, 1, 2, 4, 0, 0, 0},
         .countAfter = 3,
         .after = {1, 2, 4, 0, 0, 0, 0, 0},
         .changed = true},
        {.label = "worked example in series 1",
         .series = 1,
         .count = 5,
         .before = {2, 3, 1, 2, 4, 0, 0, 0},
         .countAfter = 0,
         .after = {0, 0, 0, 0, 0, 0, 0, 0},
         .changed = true},
        {.label = "no 1 after position 0",
         .series = 3,
         .count = 4,
         .before = {1, 2, 3, 4, 9, 9, 9, 9},
         .countAfter = 4,
         .after = {1, 2, 3, 4, 9, 9, 9, 9},
         .changed = false},
        {.label = "series 1, count 1",
         .series = 1,
         .count = 1,
         .before = {7, 5, 0, 0, 0, 0, 0, 0},
         .countAfter = 0,
         .after = {0, 5, 0, 0, 0, 0, 0, 0},
         .changed = true},
        {.label = "count 0",
         .series = 1,
         .count = 0,
         .before = {1, 1, 1, 0, 0, 0, 0, 0},
         .countAfter = 0,
         .after = {1, 1, 1, 0, 0, 0, 0, 0},
         .changed = false},
        {.label = "count negative",
         .series = 1,
         .count = -3,
         .before = {1, 1, 1, 0, 0, 0, 0, 0},
         .countAfter = -3,
         .after = {1, 1, 1, 0, 0, 0, 0, 0},
         .changed = false},
        // Two later 1s: what was moved before the second one stays behind.
        {.label = "two later 1s",
         .series = 2,
         .count = 6,
         .before = {5, 1, 2, 3, 1, 4, 0, 0},
         .countAfter = 2,
         .after = {1, 4, 3, 0, 0, 0, 0, 0},
         .changed = true},
        // Entries before a lone late 1 are never moved, so they stay behind.
        {.label = "count 8, last entry 1",
         .series = 5,
         .count = 8,
         .before = {2, 2, 2, 2, 2, 2, 2, 1},
         .countAfter = 1,
         .after = {1, 2, 2, 2, 2, 2, 2, 0},
         .changed = true},
        {.label = "count above 8 is left alone",
         .series = 1,
         .count = 9,
         .before = {1, 1, 1, 1, 1, 1, 1, 1},
         .countAfter = 9,
         .after = {1, 1, 1, 1, 1, 1, 1, 1},
         .changed = false},
        {.label = "count 127 is left alone",
         .series = 4,
         .count = 127,
         .before = {3, 1, 0, 0, 0, 0, 0, 0},
         .countAfter = 127,
         .after = {3, 1, 0, 0, 0, 0, 0, 0},
         .changed = false},
    };
    for (const Case& c : cases) {
        SaveImage image = emptyImage();
        GameSlot slot = occupy(image, 2, "Game", 0, c.series);
        setSeriesList(slot, c.count, c.before);
        // The bytes after the list must not be touched.
        slot.set(Slot::lost(0), 0x5A5A);
        // The result tells whether the image was altered, so lists left as they were must give
        // false.
        EXPECT_EQ(normaliseSeriesLists(image), c.changed) << c.label;
        EXPECT_EQ(slot.get(Slot::seriesCount), c.countAfter) << c.label;
        EXPECT_EQ(seriesListOf(slot), c.after) << c.label;
        EXPECT_EQ(slot.get(Slot::lost(0)), 0x5A5A) << c.label;
    }
}

TEST(NormaliseSeriesLists, SkipsEmptySlotsAndWalksEveryOccupiedOne) {
    SaveImage image = emptyImage();
    // In an occupied slot this list would lose its first entry and get count 2, so a missing skip
    // would be noticed.
    setSeriesList(image.slot(0), 3, {2, 1, 2});  // empty slot: untouched
    GameSlot last = occupy(image, 7, "last", 1, 3);
    setSeriesList(last, 3, {4, 4, 1});
    // A copy taken before the call, to compare the empty slot with.
    SaveImage before = image;
    EXPECT_TRUE(normaliseSeriesLists(image));
    EXPECT_EQ(seriesListOf(image.slot(0)), seriesListOf(before.slot(0)));
    EXPECT_EQ(image.slot(0).get(Slot::seriesCount), 3);
    // The handle from before the call reads the image's new contents. The 1 in third place moves
    // to the front and the count drops from 3 to 1; the 4 in second place was never moved and
    // stays.
    EXPECT_EQ(last.get(Slot::seriesCount), 1);
    EXPECT_EQ(seriesListOf(last), (std::vector<int>{1, 4, 0, 0, 0, 0, 0, 0}));
}

TEST(ClearSeriesList, ClearsTheCountedEntriesOrAllEightWhenTheCountIsTooLarge) {
    SaveImage image = emptyImage();
    GameSlot slot = occupy(image, 0, "x");
    setSeriesList(slot, 3, {5, 5, 5, 5, 5, 5, 5, 5});
    clearSeriesList(slot);
    // With count 3 just the first three entries become 0; the other five keep their 5.
    EXPECT_EQ(seriesListOf(slot), (std::vector<int>{0, 0, 0, 5, 5, 5, 5, 5}));
    EXPECT_EQ(slot.get(Slot::seriesCount), 0);
    slot.set(Slot::lost(0), 0x7777);
    // A count of 100 would run far past the list, so all eight entries are cleared and the marker
    // set just before must survive.
    setSeriesList(slot, 100, {5, 5, 5, 5, 5, 5, 5, 5});
    clearSeriesList(slot);
    EXPECT_EQ(seriesListOf(slot), std::vector<int>(8, 0));
    EXPECT_EQ(slot.get(Slot::lost(0)), 0x7777) << "nothing past the list is written";
}

}  // namespace
