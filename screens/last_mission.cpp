#include "screens/last_mission.h"

#include <cstdio>
#include <string>

#include "console/console_io.h"
#include "platform/key_codes.h"
#include "savedata/game_tables.h"

namespace {

// The 19-column labels of the entry types 1 to 4; type 0 carries its
// running navigation number and any other type its own value.
constexpr const char* NavTypeLabels[] = {
    nullptr,
    "VIVOV'I ZIDA       ",
    "FRIENDLY           ",
    "SHIP NAV POINT     ",
    "ENEMY              ",
};

// The 11-column outcome labels of statuses 0 to 7, one table for types 1, 2
// and 4 each and one for every other type. Statuses above 7 have none.
constexpr const char* NavStatusLabels[4][8] = {
    {"Ejected    ", "Code 1     ", "Landed     ", "Code 3     ", "Ejected    ", "Code 5     ",
     "Landed     ", "Code 7     "},
    {"Lost       ", "Lost       ", "Saved      ", "Saved      ", "Lost       ", "Lost       ",
     "Saved      ", "Saved      "},
    {"Not seen   ", "Fled       ", "Code 2     ", "KIA        ", "Activated  ", "Fled       ",
     "Code 6     ", "KIA        "},
    {"Missed     ", "Code 1     ", "Code 2     ", "Reached    ", "Activated  ", "Code 5     ",
     "Code 6     ", "Reached    "},
};

// Which status table each labelled type uses; every other type uses the last.
constexpr int kStatusTableOfType[5] = {3, 0, 1, 3, 2};

int statusTableOf(int type) {
    return type >= 0 && type <= 4 ? kStatusTableOfType[type] : 3;
}

void writeNavRow(Console& con, SlotView slot, int entry, int& navNumber) {
    int type = slot.get(Nav::of(entry, Nav::type));
    if (type == 0) ++navNumber;
    conPrintf(con, "%s", navTypeText(type, navNumber).c_str());
    if (const char* status = navStatusText(type, slot.get(Nav::of(entry, Nav::status))))
        conPrintf(con, "%s", status);
    conPrintf(con, "%5d     %5d     %5d", slot.get(Nav::of(entry, Nav::x)),
              slot.get(Nav::of(entry, Nav::y)), slot.get(Nav::of(entry, Nav::z)));
}

}  // namespace

std::string navTypeText(int type, int navNumber) {
    char text[32];
    if (type == 0)
        std::snprintf(text, sizeof text, "NAV      %5d     ", navNumber);
    else if (type >= 1 && type <= 4)
        return NavTypeLabels[type];
    else
        std::snprintf(text, sizeof text, "Code %2d            ", type);
    return text;
}

const char* navStatusText(int type, int status) {
    return status >= 0 && status <= 7 ? NavStatusLabels[statusTableOf(type)][status] : nullptr;
}

int showLastMission(const RunState& state, Console& con, int game) {
    if (state.slotEmpty != 0) return 0;
    SlotView slot = state.workImage.slot(game);
    con.clearWindow();
    conPrintf(con, "%1d)  %-17.17s   %-18s  Series %2d  Mission %1d\n", game,
              fieldText(slot.text(Slot::gameName)).c_str(), campaignLabel(slot.get(Slot::campaign)),
              slot.get(Slot::series), slot.get(Slot::mission) + 1);
    conPrintf(con, "%-8.8s                Kill Points %4d    Eject  %2d\n\n",
              shipLabel(slot.get(Slot::lastShip)), slot.get(Slot::killPoints),
              slot.get(Slot::ejections));
    conPrintf(con, "Type     Number    Status        X         Y         Z");

    // Entry 15 is read only in its first 20 bytes, all inside the slot.
    int navNumber = 0;
    for (int entry = 0; entry < kNavPoints; ++entry) {
        if (slot.get(Nav::of(entry, Nav::type)) == Nav::kEndMark) break;
        con.gotoXY(1, entry + 6);
        writeNavRow(con, slot, entry, navNumber);
    }
    con.gotoXY(10, 22);
    conPrintf(con, "    ESC for Pilot Display,  PGUP/PGDN to change game");

    for (;;) {
        int code = conGetKey(con);
        if (code == Key::kEscape) return 0;
        if (code == Key::kPageUp && game > 0) return -1;
        if (code == Key::kPageDown && game < kSlotCount - 1) return +1;
    }
}
