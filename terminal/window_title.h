// The title of the terminal's window while the editor runs: "quelm: " and
// the save file's name, with a mark while there are unsaved edits, as
// editors that set the title do. Set where the terminal's entry says how:
// xterm's title and its stack (the XT capability), where the title the
// window had comes back at the end; or the entry's status line (tsl and
// fsl), emptied at the end where the entry says how (dsl). Never on the
// Linux console, whose entry has neither and which shows no title.
#pragma once

#include <string>
#include <string_view>

#include "terminal/capabilities.h"

// What the title says: the save file's name as the screens show it, and
// whether there are edits not yet saved.
struct TitleText {
    std::string name;
    bool unsaved = false;
    bool operator==(const TitleText&) const = default;
};

class WindowTitle {
  public:
    // No title: nothing is ever sent.
    WindowTitle() = default;
    // How the terminal of type `term` with the entry `entry` takes a title;
    // `utf8`: the user's character set, which the name goes out in.
    WindowTitle(const Capabilities& entry, std::string_view term, bool utf8);

    bool settable() const { return way_ != Way::none; }
    // What sets the title to `text`, its name escaped: no byte of the name
    // can end the title early or reach the terminal as a control.
    std::string set(const TitleText& text) const;
    // What keeps the window's title to come back to, before the first set.
    std::string keep() const;
    // What brings the kept title back (or empties ours where nothing can
    // bring it back).
    std::string restore() const;

  private:
    enum class Way { none, xterm, statusLine };
    Way way_ = Way::none;
    bool utf8_ = true;
    std::string start_, end_, empty_;
};
