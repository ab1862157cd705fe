/*
 * Pins down where each field lies in a save image and where the game tables end. An image is eight
 * slots of 828 bytes, and a slot is a view of its image, so bytes changed on one side are seen on
 * the other. The tests set raw bytes and read fields, or set fields and look at raw bytes, because
 * a round trip through the fields alone would hide a wrong offset.
 */
#include "savedata/save_image.h"

#include <gtest/gtest.h>

#include "save_builder.h"
#include "savedata/game_tables.h"

namespace {

TEST(GameSlot, FieldsReadAtTheirOffsetsWithWidthAndSign) {
    SaveImage image;
    GameSlot slot = image.slot(3);
    std::uint8_t* base = image.bytes.data() + 3 * 828;
    base[426] = 0x02;  // campaign, little-endian
    base[427] = 0x00;
    base[364] = 0xFF;  // bronzeStars, signed byte
    base[408] = 0xFF;  // aceStatus[0], unsigned
    base[420] = 0x00;
    base[421] = 0x80;               // promotion: -32768
    // Row 6 starts at 18 + 228 = 246, so its kills are at 280 and 281: 0xE7 + 0x03 * 256 = 231 +
    // 768 = 999.
    base[18 + 38 * 6 + 34] = 0xE7;  // kills of roster row 6: 999
    base[18 + 38 * 6 + 35] = 0x03;
    base[392 + 2 * 7] = 0xFF;  // pilotLost[7] = -1
    base[392 + 2 * 7 + 1] = 0xFF;
    EXPECT_EQ(slot.get(Slot::campaign), 2);
    EXPECT_EQ(slot.get(Slot::bronzeStars), -1);
    EXPECT_EQ(slot.get(Slot::ace(0)), 255);
    EXPECT_EQ(slot.get(Slot::promotion), -32768);
    EXPECT_EQ(slot.get(Pilot::of(6, Pilot::kills)), 999);
    EXPECT_EQ(slot.get(Slot::lost(7)), -1);
    EXPECT_EQ(slot.get(Nav::of(15, Nav::z)),
              static_cast<std::int16_t>(base[808 + 18] | base[808 + 19] << 8));
}

TEST(GameSlot, SetWritesOnlyTheFieldsBytes) {
    SaveImage image = fixture::patternImage();
    SaveImage before = image;
    GameSlot slot = image.slot(7);
    slot.set(Slot::victory, -2);
    // 0x1FF is cut to 0xFF, which the signed byte reads back as -1; the carry must not reach the
    // next byte.
    slot.set(Slot::mission, 0x1FF);  // only the low byte fits
    for (std::size_t i = 0; i < kImageSize; ++i) {
        // For i below 5796 the unsigned subtraction wraps, so inField first checks that i has
        // reached slot 7.
        std::size_t at = i - 7 * 828;
        bool inField = i >= 7 * 828 && (at == 424 || at == 425 || at == 381);
        if (!inField) {
            ASSERT_EQ(image.bytes[i], before.bytes[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(slot.get(Slot::victory), -2);
    EXPECT_EQ(image.bytes[7 * 828 + 424], 0xFE);
    EXPECT_EQ(slot.get(Slot::mission), -1);
}

TEST(GameSlot, NavigationEntryFifteenEndsInsideTheSlot) {
    // The last field read of the last entry is z at 433 + 375 + 18, two bytes.
    EXPECT_LE(Nav::of(15, Nav::z).offset + 2u, kSlotSize);
    // Nine roster rows of 38 bytes from offset 18 end at exactly 360.
    EXPECT_LE(Pilot::of(8, Pilot::code2).offset + 2u, 360u);
}

TEST(GameSlot, TextStopsAtNulOrTheEndOfTheField) {
    SaveImage image;
    GameSlot slot = image.slot(0);
    fixture::setText(slot, Slot::gameName, "Vega run");
    EXPECT_EQ(slot.text(Slot::gameName), "Vega run");
    // All 18 bytes are letters, so there is no NUL inside the field and its width has to end the
    // text.
    std::memset(image.bytes.data(), 'N', 18);
    EXPECT_EQ(slot.text(Slot::gameName), std::string(18, 'N'));
    fixture::setText(slot, Pilot::of(8, Pilot::namePart2), "ABCDEFGHIJKLMNOPQ");
    EXPECT_EQ(slot.text(Pilot::of(8, Pilot::namePart2)), "ABCDEFGHIJKLMN");
}

TEST(GameSlot, EmptyOnlyWhenTheFirstByteIsLowerCaseG) {
    SaveImage image;
    // A first byte of 0 is not empty, so a zeroed slot counts as a game.
    const std::pair<std::uint8_t, bool> cases[] = {
        {'g', true}, {'G', false}, {0, false}, {'h', false}};
    for (auto [first, empty] : cases) {
        image.bytes[0] = first;
        EXPECT_EQ(image.slot(0).isEmpty(), empty) << int(first);
    }
}

TEST(GameTables, CampaignPlanLookups) {
    EXPECT_EQ(missionsInSeries(0, 1), 2);
    EXPECT_EQ(missionsInSeries(0, 13), 4);
    EXPECT_EQ(missionsInSeries(1, 4), 3);
    EXPECT_EQ(missionsInSeries(1, 6), 3);
    EXPECT_EQ(seriesInCampaign(3), 19);
    EXPECT_EQ(missionsInSeries(3, 19), 5);
    EXPECT_EQ(missionsInSeries(2, 9), 2);
    // The plans fill the 53 bytes exactly: each one starts where the last ended.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(kCampaignPlanStart[c] + seriesInCampaign(c) + 1, kCampaignPlanStart[c + 1]);
    // Each plan takes one byte more than its series. The last has 19, so it fills 20 bytes, from
    // 33 up to 53.
    EXPECT_EQ(kCampaignPlanStart[3] + seriesInCampaign(3) + 1, CampaignPlan + 53);
}

TEST(GameTables, GuardedLookupsStayInsideTheirTables) {
    EXPECT_STREQ(rankName(5), "COL ");
    EXPECT_EQ(rankName(6), nullptr);
    EXPECT_EQ(rankName(-1), nullptr);
    EXPECT_STREQ(campaignName(3), "Revenge");
    EXPECT_EQ(campaignName(4), nullptr);
    EXPECT_EQ(campaignName(-1), nullptr);
    EXPECT_STREQ(shipName(10), "Dralthi");
    EXPECT_EQ(shipName(11), nullptr);
    EXPECT_STREQ(aceName(2, 0), "Salthi");
    EXPECT_STREQ(aceName(0, 3), "Baktosh");
    // An index of 100 still yields a name here, where the lookups above answer null outside their
    // range.
    EXPECT_STREQ(aceName(100, 1), "Dakhath");
    // Series count from 1, so 0 is outside every plan, just as 14 is past the 13 of campaign 0.
    EXPECT_FALSE(seriesInPlan(0, 0));
    EXPECT_TRUE(seriesInPlan(0, 13));
    EXPECT_FALSE(seriesInPlan(0, 14));
    EXPECT_FALSE(seriesInPlan(4, 1));
}

}  // namespace
