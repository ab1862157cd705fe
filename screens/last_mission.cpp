/*
 * Lists one game's last mission from workImage without changing it. The header lines come first,
 * then one row per navigation entry up to the end mark, and the key loop returns a step that the
 * caller adds to its game number before calling again.
 */
#include "screens/last_mission.h"

#include <string>

#include "console/console_io.h"
#include "platform/key_codes.h"
#include "savedata/game_tables.h"
#include "savedata/value_labels.h"

namespace {

// `navNumber` runs on across the rows and counts only entries of type 0: types 0, 2, 0 leave it at
// 1, 1, 2.
void writeNavRow(Console& con, SlotView slot, int entry, int& navNumber) {
    int type = slot.get(Nav::of(entry, Nav::type));
    if (type == 0) ++navNumber;
    conPrintf(con, "%s", navTypeText(type, navNumber).c_str());
    // A status without a label gives nullptr, which must not reach "%s".
    if (const char* status = navStatusText(type, slot.get(Nav::of(entry, Nav::status))))
        conPrintf(con, "%s", status);
    conPrintf(con, "%5d     %5d     %5d", slot.get(Nav::of(entry, Nav::x)),
              slot.get(Nav::of(entry, Nav::y)), slot.get(Nav::of(entry, Nav::z)));
}

}  // namespace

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
        // Entry 0 stands on row 6 and entry 15 on row 21, directly above the prompt.
        con.gotoXY(1, entry + 6);
        writeNavRow(con, slot, entry, navNumber);
    }
    con.gotoXY(10, 22);
    conPrintf(con, "    ESC for Pilot Display,  PGUP/PGDN to change game");

    for (;;) {
        int code = conGetKey(con);
        if (code == Key::kEscape) return 0;
        // Game 0 ignores PgUp and the last game PgDn, so the caller can add the step unchecked.
        if (code == Key::kPageUp && game > 0) return -1;
        if (code == Key::kPageDown && game < kSlotCount - 1) return +1;
    }
}
