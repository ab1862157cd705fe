#include "screens/pilot_keys.h"

#include "console/console_io.h"
#include "platform/key_codes.h"
#include "savedata/game_tables.h"
#include "savedata/series_list.h"
#include "screens/field_editing.h"
#include "screens/help_screen.h"
#include "screens/last_mission.h"
#include "screens/pilot_display.h"
#include "screens/pilot_fields.h"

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
    {Key::kExtended, PilotAction::None, 0},
    {Key::kEscape, PilotAction::Leave, 0},
    {'*', PilotAction::Edit, +10},
    {'+', PilotAction::Edit, +1},
    {'-', PilotAction::Edit, -1},
    {'/', PilotAction::Edit, -10},
    {'0', PilotAction::GoToGame, 0},
    {'1', PilotAction::GoToGame, 1},
    {'2', PilotAction::GoToGame, 2},
    {'3', PilotAction::GoToGame, 3},
    {'4', PilotAction::GoToGame, 4},
    {'5', PilotAction::GoToGame, 5},
    {'6', PilotAction::GoToGame, 6},
    {'7', PilotAction::GoToGame, 7},
    {Key::kF1, PilotAction::Help, 0},
    {Key::kF2, PilotAction::LastMission, 0},
    {Key::kF3, PilotAction::Edit, +1},
    {Key::kF6, PilotAction::EmptySeriesList, 0},
    {Key::kUp, PilotAction::PreviousRow, 0},
    {Key::kPageUp, PilotAction::PreviousGame, 0},
    {Key::kLeft, PilotAction::PreviousSection, 0},
    {Key::kRight, PilotAction::NextSection, 0},
    {Key::kDown, PilotAction::NextRow, 0},
    {Key::kPageDown, PilotAction::NextGame, 0},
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
