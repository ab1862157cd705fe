#include "savedata/series_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "save_builder.h"

namespace {

using fixture::emptyImage;
using fixture::occupy;

std::vector<int> seriesListOf(SlotView slot) {
    std::vector<int> entries;
    for (int i = 0; i < kSeriesListSize; ++i) entries.push_back(slot.get(Slot::seriesEntry(i)));
    return entries;
}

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
    const Case cases[] = {
        {"worked example", 4, 5, {2, 3, 1, 2, 4, 0, 0, 0}, 3, {1, 2, 4, 0, 0, 0, 0, 0}, true},
        {"worked example in series 1",
         1,
         5,
         {2, 3, 1, 2, 4, 0, 0, 0},
         0,
         {0, 0, 0, 0, 0, 0, 0, 0},
         true},
        {"no 1 after position 0",
         3,
         4,
         {1, 2, 3, 4, 9, 9, 9, 9},
         4,
         {1, 2, 3, 4, 9, 9, 9, 9},
         false},
        {"series 1, count 1", 1, 1, {7, 5, 0, 0, 0, 0, 0, 0}, 0, {0, 5, 0, 0, 0, 0, 0, 0}, true},
        {"count 0", 1, 0, {1, 1, 1, 0, 0, 0, 0, 0}, 0, {1, 1, 1, 0, 0, 0, 0, 0}, false},
        {"count negative", 1, -3, {1, 1, 1, 0, 0, 0, 0, 0}, -3, {1, 1, 1, 0, 0, 0, 0, 0}, false},
        // Two later 1s: what was moved before the second one stays behind.
        {"two later 1s", 2, 6, {5, 1, 2, 3, 1, 4, 0, 0}, 2, {1, 4, 3, 0, 0, 0, 0, 0}, true},
        // Entries before a lone late 1 are never moved, so they stay behind.
        {"count 8, last entry 1",
         5,
         8,
         {2, 2, 2, 2, 2, 2, 2, 1},
         1,
         {1, 2, 2, 2, 2, 2, 2, 0},
         true},
        {"count above 8 is left alone",
         1,
         9,
         {1, 1, 1, 1, 1, 1, 1, 1},
         9,
         {1, 1, 1, 1, 1, 1, 1, 1},
         false},
        {"count 127 is left alone",
         4,
         127,
         {3, 1, 0, 0, 0, 0, 0, 0},
         127,
         {3, 1, 0, 0, 0, 0, 0, 0},
         false},
    };
    for (const Case& c : cases) {
        SaveImage image = emptyImage();
        GameSlot slot = occupy(image, 2, "Game", 0, c.series);
        setSeriesList(slot, c.count, c.before);
        // The bytes after the list must not be touched.
        slot.set(Slot::lost(0), 0x5A5A);
        EXPECT_EQ(normaliseSeriesLists(image), c.changed) << c.label;
        EXPECT_EQ(slot.get(Slot::seriesCount), c.countAfter) << c.label;
        EXPECT_EQ(seriesListOf(slot), c.after) << c.label;
        EXPECT_EQ(slot.get(Slot::lost(0)), 0x5A5A) << c.label;
    }
}

TEST(NormaliseSeriesLists, SkipsEmptySlotsAndWalksEveryOccupiedOne) {
    SaveImage image = emptyImage();
    setSeriesList(image.slot(0), 3, {2, 1, 2});  // empty slot: untouched
    GameSlot last = occupy(image, 7, "last", 1, 3);
    setSeriesList(last, 3, {4, 4, 1});
    SaveImage before = image;
    EXPECT_TRUE(normaliseSeriesLists(image));
    EXPECT_EQ(seriesListOf(image.slot(0)), seriesListOf(before.slot(0)));
    EXPECT_EQ(image.slot(0).get(Slot::seriesCount), 3);
    EXPECT_EQ(last.get(Slot::seriesCount), 1);
    EXPECT_EQ(seriesListOf(last), (std::vector<int>{1, 4, 0, 0, 0, 0, 0, 0}));
}

TEST(ClearSeriesList, ClearsTheCountedEntriesOrAllEightWhenTheCountIsTooLarge) {
    SaveImage image = emptyImage();
    GameSlot slot = occupy(image, 0, "x");
    setSeriesList(slot, 3, {5, 5, 5, 5, 5, 5, 5, 5});
    clearSeriesList(slot);
    EXPECT_EQ(seriesListOf(slot), (std::vector<int>{0, 0, 0, 5, 5, 5, 5, 5}));
    EXPECT_EQ(slot.get(Slot::seriesCount), 0);
    slot.set(Slot::lost(0), 0x7777);
    setSeriesList(slot, 100, {5, 5, 5, 5, 5, 5, 5, 5});
    clearSeriesList(slot);
    EXPECT_EQ(seriesListOf(slot), std::vector<int>(8, 0));
    EXPECT_EQ(slot.get(Slot::lost(0)), 0x7777) << "nothing past the list is written";
}

}  // namespace
