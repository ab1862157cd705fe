/*
 * Drives showLastMission on an in-memory console and save image, and compares the text window row
 * by row with the expected screen. The tests build a View with the keys it will read, write a
 * game's nav table into the work image and, but for the empty-game test, call show, which draws
 * the pilot display before the mission screen. The keys have to be there beforehand, since the
 * screen reads them until one ends it. Its result says where to go next: 0 back, -1 or +1 to the
 * neighbouring game.
 */
#include "screens/last_mission.h"

#include <gtest/gtest.h>

#include "key_input.h"
#include "pilot_fixture.h"
#include "screen_check.h"
#include "screens/frame_summary.h"
#include "screens/pilot_display.h"

namespace {

using fixture::kCursorAttr;
using fixture::Row;
using fixture::windowRow;

// One nav entry as game() stores it. A type of -1 ends the table and hides what stands behind it,
// while other types without a name, such as -2, are drawn as a code.
struct NavEntry {
    int type, status, x, y, z;
};

// Game `game` in the view, entered as from the pilot display, which leaves
// its cursor colour set.
struct View {
    MemoryConsole con;
    RunState state;
    explicit View(std::string keys) : con(std::move(keys)) {
        state.workImage = fixture::emptyImage();
        state.assumeVideo = 1;
        drawFrame(state, con);
    }
    // Entries past the given list keep what fullGame put there. The slot returned refers into the
    // work image, so a test may still change fields through it before calling show.
    GameSlot game(int game, const std::vector<NavEntry>& entries) {
        GameSlot slot = fixture::fullGame(state.workImage, game, "Alpha");
        for (std::size_t n = 0; n < entries.size(); ++n) {
            const NavEntry& e = entries[n];
            int entry = static_cast<int>(n);
            slot.set(Nav::of(entry, Nav::type), e.type);
            slot.set(Nav::of(entry, Nav::status), e.status);
            slot.set(Nav::of(entry, Nav::x), e.x);
            slot.set(Nav::of(entry, Nav::y), e.y);
            slot.set(Nav::of(entry, Nav::z), e.z);
        }
        return slot;
    }
    int show(int game) {
        drawPilotDisplay(state, con, game, 0, 0);
        return showLastMission(state, con, game);
    }
};

const std::string kHeader = "Type     Number    Status        X         Y         Z";
const std::string kFooter = "    ESC for Pilot Display,  PGUP/PGDN to change game";

TEST(ShowLastMission, HeaderRowsNumberedNavPointsAndMissingStatus) {
    View view(kEsc);
    // Type 0 entries have a count of their own: entry 0 is NAV 1 and entry 2 is NAV 2, although a
    // ship stands between them. Without a status label the coordinates move 11 columns to the
    // left, as for statuses 8 and 200 here.
    view.game(3, {{0, 3, 0, 0, 0},
                  {3, 0, 8000, 0, -50},
                  {0, 8, 4000, 2200, 7},
                  {7, 2, -1200, 340, -32768},
                  {4, 200, 1, 22, 333},
                  {-1, 0, 0, 0, 0},
                  {1, 0, 5, 5, 5}});  // behind the end: not shown
    EXPECT_EQ(view.show(3), 0);
    const std::string rows[22] = {
        Row().at(1, "3)  Alpha               Vega                Series  3  Mission 1").text,
        Row().at(1, "Scimitar                Kill Points   35    Eject   1").text,
        Row().text,
        Row().at(1, kHeader).text,
        Row().text,
        Row().at(1, "NAV          1     Reached        0         0         0").text,
        Row().at(1, "SHIP NAV POINT     Missed      8000         0       -50").text,
        // Status 8 has no label: the coordinates follow the type at once.
        Row().at(1, "NAV          2      4000      2200         7").text,
        Row().at(1, "Code  7            Code 2     -1200       340     -32768").text,
        Row().at(1, "ENEMY                  1        22       333").text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().text,
        Row().at(10, kFooter).text,
    };
    for (int row = 1; row <= 22; ++row)
        EXPECT_EQ(windowRow(view.con, row), rows[row - 1]) << "row " << row;
    // No colour of its own: the cursor colour that the pilot display left.
    EXPECT_TRUE(fixture::spanHasAttr(view.con, 1, 1, 76, kCursorAttr));
    // 55 columns reach from the type to the end of z, and 52 is the length of the footer that
    // starts in column 10.
    EXPECT_TRUE(fixture::spanHasAttr(view.con, 1, 6, 55, kCursorAttr));
    EXPECT_TRUE(fixture::spanHasAttr(view.con, 10, 22, 52, kCursorAttr));
}

TEST(ShowLastMission, SixteenEntriesReachRow21AndEveryStatusTableIsUsed) {
    View view(kEsc);
    // The same status number reads differently by type: 0 is Ejected for type 1, Lost for type 2
    // and Not seen for type 4. Type 300 has no name, yet its status 0 still gets a label, Missed.
    const std::vector<NavEntry> entries = {
        {1, 0, 0, 0, 0}, {1, 2, 0, 0, 0},  {1, 5, 0, 0, 0},   {2, 0, 0, 0, 0},
        {2, 3, 0, 0, 0}, {2, 6, 0, 0, 0},  {4, 0, 0, 0, 0},   {4, 3, 0, 0, 0},
        {4, 4, 0, 0, 0}, {4, 5, 0, 0, 0},  {3, 4, 0, 0, 0},   {0, 7, 0, 0, 0},
        {5, 1, 0, 0, 0}, {-2, 6, 0, 0, 0}, {300, 0, 0, 0, 0}, {2, 7, 9, -9, 99},
    };
    const char* labels[16] = {
        "VIVOV'I ZIDA       Ejected    ",  "VIVOV'I ZIDA       Landed     ",
        "VIVOV'I ZIDA       Code 5     ",  "FRIENDLY           Lost       ",
        "FRIENDLY           Saved      ",  "FRIENDLY           Saved      ",
        "ENEMY              Not seen   ",  "ENEMY              KIA        ",
        "ENEMY              Activated  ",  "ENEMY              Fled       ",
        "SHIP NAV POINT     Activated  ",  "NAV          1     Reached    ",
        "Code  5            Code 1     ",  "Code -2            Code 6     ",
        "Code 300            Missed     ", "FRIENDLY           Saved      ",
    };
    GameSlot slot = view.game(7, entries);  // the last slot: entry 15 ends the image
    EXPECT_EQ(slot.get(Nav::of(15, Nav::z)), 99);
    EXPECT_EQ(view.show(7), 0);
    // Entry n stands on row n + 6, which puts entry 15 on row 21, right above the footer. The
    // labels cover the type and status columns; coordinates are checked for the last entry below.
    for (int n = 0; n < 16; ++n)
        EXPECT_EQ(windowRow(view.con, n + 6).substr(0, std::string(labels[n]).size()), labels[n])
            << n;
    EXPECT_EQ(windowRow(view.con, 21),
              Row().at(1, "FRIENDLY           Saved          9        -9        99").text);
    EXPECT_EQ(windowRow(view.con, 22), Row().at(10, kFooter).text);
}

TEST(ShowLastMission, EmptyTableAndValuesOutsideTheTables) {
    View view(kEsc);
    GameSlot slot = view.game(0, {{-1, 0, 0, 0, 0}, {0, 3, 1, 2, 3}});
    // The name starts at the slot's first byte. All 18 bytes are filled, but 17 characters are
    // shown.
    std::memset(const_cast<std::uint8_t*>(slot.bytes()), 'N', 18);  // a name without its NUL
    // Campaign 9 and ship 11 are past their tables and read Unknown. Series 12 prints as stored,
    // while the mission counts from 0, so 9 prints as 10.
    slot.set(Slot::campaign, 9);
    slot.set(Slot::lastShip, 11);
    slot.set(Slot::series, 12);
    slot.set(Slot::mission, 9);
    slot.set(Slot::killPoints, -5);
    slot.set(Slot::ejections, 12);
    EXPECT_EQ(view.show(0), 0);
    EXPECT_EQ(
        windowRow(view.con, 1),
        Row().at(1, "0)  NNNNNNNNNNNNNNNNN   Unknown             Series 12  Mission 10").text);
    EXPECT_EQ(windowRow(view.con, 2),
              Row().at(1, "Unknown                 Kill Points   -5    Eject  12").text);
    EXPECT_EQ(windowRow(view.con, 4), Row().at(1, kHeader).text);
    for (int row = 5; row <= 21; ++row) EXPECT_EQ(windowRow(view.con, row), Row().text) << row;
    EXPECT_EQ(windowRow(view.con, 22), Row().at(10, kFooter).text);

    // 28 characters take in the 24-column ship field and the word after it, so the rest of a
    // longer name would show up here.
    View ships(kEsc);
    ships.game(1, {}).set(Slot::lastShip, 8);
    ships.show(1);
    EXPECT_EQ(windowRow(ships.con, 2).substr(0, 28), "Vivov'i                 Kill")
        << "the ship name is cut to 8";
}

TEST(ShowLastMission, KeysPageWithinTheGamesAndOthersAreIgnored) {
    struct Case {
        const char* label;
        int game;
        std::string keys;
        int result;
    };
    const Case cases[] = {
        {"ESC", 3, kEsc, 0},
        {"PgUp", 3, kPgUp, -1},
        {"PgDn", 3, kPgDn, +1},
        {"typed I", 3, "xI", -1},
        {"typed Q after ignored keys", 3, "iq+;\rQ", +1},
        {"PgUp on game 0", 0, "I\x1b", 0},
        {"PgDn on game 7", 7, "QQ\x1b", 0},
        {"PgDn on game 0", 0, "IQ", +1},
        {"PgUp on game 7", 7, "QI", -1},
    };
    for (const Case& c : cases) {
        View view(c.keys + "Z");
        view.game(c.game, {});
        EXPECT_EQ(view.show(c.game), c.result) << c.label;
        EXPECT_EQ(view.con.keysLeft(), 1u) << c.label << ": stops at the key that ends it";
    }
}

TEST(ShowLastMission, EmptyGameReturnsAtOnceAndDrawsNothing) {
    View view("Q");
    GameSlot slot = view.game(4, {{0, 3, 1, 2, 3}});
    // The empty mark goes over the name's first byte after the game is filled in, so the nav table
    // is still there and must not be drawn.
    slot.set(NumberField{0, FieldType::Uint8}, kEmptyMark);
    drawPilotDisplay(view.state, view.con, 4, 0, 0);
    // A copy taken between the two draws, which is why show is not used here; a reference would
    // follow the console's screen and the comparison would prove nothing.
    ScreenBuffer before = view.con.screen();
    EXPECT_EQ(showLastMission(view.state, view.con, 4), 0);
    EXPECT_EQ(view.con.keysLeft(), 1u);
    EXPECT_EQ(view.con.screen().generation(), before.generation());
}

}  // namespace
