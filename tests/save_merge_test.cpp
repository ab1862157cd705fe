/*
 * Checks mergeByGame, which joins three images game by game: the one first read, the user's edited
 * one and the one now on disk. Each table row applies a change to either side, then the loop runs
 * the merge and compares each slot byte for byte, along with the lists of games taken from disk
 * and in conflict. Edited games start from the trimmed image and the disk's from the raw one, as
 * after a real load.
 */
#include "savedata/save_merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "save_builder.h"
#include "savedata/series_list.h"

namespace {

// Games 0 to 3 and game 4, whose series list the load trims; 5 to 7 empty.
SaveImage asRead() {
    SaveImage image = fixture::emptyImage();
    fixture::occupy(image, 0, "Alpha", 0, 3, 1);
    fixture::occupy(image, 1, "Bravo", 1, 2, 0);
    fixture::occupy(image, 2, "Charlie", 2, 5, 1);
    fixture::occupy(image, 3, "Delta", 3, 9, 4);
    // Without a game whose raw and trimmed forms differ, the rows on trimming would compare equal
    // bytes and prove nothing.
    fixture::addGameTrimmedOnLoad(image);
    return image;
}

// Works on a copy, so that the loop can still hand the raw read and disk images to the merge.
SaveImage trimmedImage(SaveImage image) {
    normaliseSeriesLists(image);
    return image;
}

// A list (3 1 2) that the load trims to (1 2).
void untrimmedList(GameSlot slot) {
    // The slot is a view: these calls write into the image it came from. A merge that copied the
    // raw list from disk would fail the byte comparison with (1 2).
    slot.set(Slot::seriesCount, 3);
    slot.set(Slot::seriesEntry(0), 3);
    slot.set(Slot::seriesEntry(1), 1);
    slot.set(Slot::seriesEntry(2), 2);
}

using Change = std::function<void(SaveImage&)>;

TEST(MergeByGame, TakesEachGameFromTheSideThatChangedIt) {
    struct Case {
        const char* label;
        Change user;  // applied to the image after the load's trim
        Change disk;  // applied to the image as read
        // Per game: 'E' the edited game, 'D' the disk's game trimmed.
        const char* taken;
        // A game that only the disk changed goes in fromDisk; one changed differently on both
        // sides goes in conflicts, and the edited game wins. The same change on both sides belongs
        // in neither list.
        std::vector<int> fromDisk, conflicts;
    };
    const Case cases[] = {
        {"nothing changed on disk",
         [](SaveImage& i) { i.slot(0).set(Slot::victory, 5); },
         [](SaveImage&) {},
         "EDDDDDDD",
         {},
         {}},
        {"another game changed on disk",
         [](SaveImage& i) { i.slot(0).set(Slot::victory, 5); },
         [](SaveImage& i) { i.slot(3).set(Pilot::of(2, Pilot::kills), 40); },
         "EDDDDDDD",
         {3},
         {}},
        {"the same game changed on both sides",
         [](SaveImage& i) { i.slot(0).set(Slot::victory, 5); },
         [](SaveImage& i) { i.slot(0).set(Slot::victory, 6); },
         "EDDDDDDD",
         {},
         {0}},
        {"both sides made the same change",
         [](SaveImage& i) { i.slot(1).set(Slot::goldStars, 2); },
         [](SaveImage& i) { i.slot(1).set(Slot::goldStars, 2); },
         "DEDDDDDD",
         {},
         {}},
        {"a game only trimmed at load counts as unchanged",
         [](SaveImage&) {},
         [](SaveImage& i) { i.slot(4).set(Slot::victory, 77); },
         "DDDDDDDD",
         {4},
         {}},
        {"a game edited beyond its trim conflicts with a change on disk",
         [](SaveImage& i) { i.slot(4).set(Slot::victory, 1); },
         [](SaveImage& i) { i.slot(4).set(Slot::victory, 77); },
         "DDDDEDDD",
         {},
         {4}},
        {"the disk holds the edited game untrimmed: no conflict",
         [](SaveImage& i) { i.slot(4).set(Slot::promotion, 9); },
         [](SaveImage& i) { i.slot(4).set(Slot::promotion, 9); },
         "DDDDEDDD",
         {},
         {}},
        {"the disk only trimmed a list: no change on disk",
         [](SaveImage&) {},
         [](SaveImage& i) { i = trimmedImage(i); },
         "DDDDDDDD",
         {},
         {}},
        {"a game taken from disk gets the load's trim",
         [](SaveImage&) {},
         [](SaveImage& i) { untrimmedList(i.slot(2)); },
         "DDDDDDDD",
         {2},
         {}},
        {"a new game in an empty slot on disk",
         [](SaveImage& i) { i.slot(3).set(Slot::bronzeStars, 3); },
         [](SaveImage& i) { untrimmedList(fixture::occupy(i, 6, "New", 0, 4, 0)); },
         "DDDEDDDD",
         {6},
         {}},
        {"an edited game emptied on disk",
         [](SaveImage& i) { i.slot(2).set(Slot::victory, 3); },
         [](SaveImage& i) { i.bytes[kSlotSize * 2] = kEmptyMark; },
         "DDEDDDDD",
         {},
         {2}},
        {"several on each side",
         [](SaveImage& i) {
             // Game 0 is changed here alone and stays edited. Game 1 becomes 5 here and 6 on disk,
             // a conflict that keeps 5. Games 2 and 3 change on disk alone and come from there.
             i.slot(0).set(Slot::victory, 5);
             i.slot(1).set(Slot::victory, 5);
         },
         [](SaveImage& i) {
             i.slot(1).set(Slot::victory, 6);
             i.slot(2).set(Slot::victory, 6);
             i.slot(3).set(Slot::victory, 6);
         },
         "EEDDDDDD",
         {2, 3},
         {1}},
    };
    for (const Case& c : cases) {
        const SaveImage read = asRead();
        SaveImage edited = trimmedImage(read), disk = read;
        c.user(edited);
        c.disk(disk);
        const GameMerge merge = mergeByGame(read, edited, disk);
        // Taken after the row's disk change, so that it includes that change.
        const SaveImage diskTrimmed = trimmedImage(disk);
        for (int game = 0; game < kSlotCount; ++game) {
            // A game that neither side changed has the same bytes in both images, so its 'D' would
            // pass as 'E' too. The string needs a letter for each slot, as it is indexed by game.
            const SaveImage& from = c.taken[game] == 'E' ? edited : diskTrimmed;
            EXPECT_TRUE(std::equal(merge.merged.slot(game).bytes(),
                                   merge.merged.slot(game).bytes() + kSlotSize,
                                   from.slot(game).bytes()))
                << c.label << ": game " << game << " should be "
                << (c.taken[game] == 'E' ? "the edited one" : "the disk's, trimmed");
        }
        // Vector equality also fixes the order, here ascending, and rules out duplicates.
        EXPECT_EQ(merge.fromDisk, c.fromDisk) << c.label;
        EXPECT_EQ(merge.conflicts, c.conflicts) << c.label;
    }
}

}  // namespace
