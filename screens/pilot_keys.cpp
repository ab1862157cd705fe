#include "screens/pilot_keys.h"

#include "console/console_io.h"
#include "savedata/game_tables.h"
#include "savedata/save_file.h"
#include "screens/field_editing.h"
#include "screens/help_screen.h"
#include "screens/last_mission.h"
#include "screens/pilot_display.h"

namespace {

enum class PilotAction {
    None,  // the 0 ahead of an extended key's scan code
    Leave,
    Edit,
    GoToGame,
    Help,
    LastMission,
    EmptySeriesList,
    PreviousRow,
    NextRow,
    PreviousSection,
    NextSection,
    PreviousGame,
    NextGame,
};

struct PilotKey {
    int code;
    PilotAction action;
    int value;  // the delta of an edit, the game of a digit
};

// An extended key arrives as 0 and its scan code, which is matched like a
// character: 'H' is Up, 'P' Down, 'K' Left, 'M' Right, 'I' PgUp, 'Q' PgDn,
// ';' F1, '<' F2, '@' F6, and F3 ('=') steps like '='.
constexpr PilotKey kPilotKeys[] = {
    {0x00, PilotAction::None, 0},
    {0x1B, PilotAction::Leave, 0},
    {0x2A, PilotAction::Edit, +10},
    {0x2B, PilotAction::Edit, +1},
    {0x2D, PilotAction::Edit, -1},
    {0x2F, PilotAction::Edit, -10},
    {0x30, PilotAction::GoToGame, 0},
    {0x31, PilotAction::GoToGame, 1},
    {0x32, PilotAction::GoToGame, 2},
    {0x33, PilotAction::GoToGame, 3},
    {0x34, PilotAction::GoToGame, 4},
    {0x35, PilotAction::GoToGame, 5},
    {0x36, PilotAction::GoToGame, 6},
    {0x37, PilotAction::GoToGame, 7},
    {0x3B, PilotAction::Help, 0},
    {0x3C, PilotAction::LastMission, 0},
    {0x3D, PilotAction::Edit, +1},
    {0x40, PilotAction::EmptySeriesList, 0},
    {0x48, PilotAction::PreviousRow, 0},
    {0x49, PilotAction::PreviousGame, 0},
    {0x4B, PilotAction::PreviousSection, 0},
    {0x4D, PilotAction::NextSection, 0},
    {0x50, PilotAction::NextRow, 0},
    {0x51, PilotAction::NextGame, 0},
};

const PilotKey* findKey(int code) {
    for (const PilotKey& key : kPilotKeys)
        if (key.code == code) return &key;
    return nullptr;
}

// The cursor: the field under it is (section, rows[group of section]), so
// the roster columns share the pilot row and each upper group keeps its own.
struct Cursor {
    int game;
    int section = 0;
    int rows[4] = {0, 0, 0, 0};

    int& row() { return rows[groupOf(section)]; }
};

class PilotDisplay {
  public:
    PilotDisplay(RunState& state, Console& con, int game) : state_(state), con_(con) {
        cursor_.game = game;
    }

    int run() {
        redraw();
        for (;;) {
            const PilotKey* key = findKey(conGetKey(con_));
            if (key == nullptr) continue;
            if (key->action == PilotAction::Leave) return cursor_.game;
            act(*key);
        }
    }

  private:
    void redraw() { drawPilotDisplay(state_, con_, cursor_.game, cursor_.section, cursor_.row()); }
    void drawCursorField(int colour) {
        drawField(state_, con_, cursor_.game, cursor_.section, cursor_.row(), colour);
    }
    // Moves the field under the cursor: the old one back to normal, the new
    // one highlighted; nothing else is drawn.
    template <typename Move>
    void moveCursor(Move move) {
        drawCursorField(kNormalFieldColour);
        move();
        drawCursorField(kCursorFieldColour);
    }

    void act(const PilotKey& key) {
        Cursor& c = cursor_;
        switch (key.action) {
            case PilotAction::None:
            case PilotAction::Leave:
                break;
            case PilotAction::PreviousRow:
                if (c.row() > 0) moveCursor([&] { --c.row(); });
                break;
            case PilotAction::NextRow:
                if (c.row() < SectionRowCounts[groupOf(c.section)] - 1)
                    moveCursor([&] { ++c.row(); });
                break;
            case PilotAction::PreviousSection:
                if (c.section > 0) moveCursor([&] { --c.section; });
                break;
            case PilotAction::NextSection:
                if (c.section < kSections - 1) moveCursor([&] { ++c.section; });
                break;
            case PilotAction::PreviousGame:
                if (c.game > 0) {
                    --c.game;
                    redraw();
                }
                break;
            case PilotAction::NextGame:
                if (c.game < kSlotCount - 1) {
                    ++c.game;
                    redraw();
                }
                break;
            case PilotAction::GoToGame:
                // The upper groups start again at their first field; the
                // pilot row and the section stay.
                c.game = key.value;
                c.rows[0] = c.rows[1] = c.rows[2] = 0;
                redraw();
                break;
            case PilotAction::Help:
                showHelp(con_);
                redraw();
                break;
            case PilotAction::LastMission:
                // Paging in the view changes the game of the display.
                for (int step = showLastMission(state_, con_, c.game); step != 0;
                     step = showLastMission(state_, con_, c.game))
                    c.game += step;
                redraw();
                break;
            case PilotAction::EmptySeriesList: {
                GameSlot slot = state_.workImage.slot(c.game);
                if (slot.get(Slot::seriesCount) > 0) {
                    clearSeriesList(slot);
                    state_.seriesChanged = 1;
                    redraw();
                }
                break;
            }
            case PilotAction::Edit:
                if (editField(state_, con_, c.game, c.section, c.row(), key.value) != 0)
                    state_.fieldsChanged = 1;
                drawCursorField(kCursorFieldColour);
                break;
        }
    }

    RunState& state_;
    Console& con_;
    Cursor cursor_;
};

}  // namespace

int runPilotDisplay(RunState& state, Console& con, int game) {
    return PilotDisplay(state, con, game).run();
}
