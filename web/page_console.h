// The page's front end: the in-memory screen shown in the page's grid each
// time the editor waits for a key, and the keys that the page turned from
// keyboard events into DOS key codes.
#pragma once

#include <functional>
#include <utility>

#include "platform/screen_console.h"

class PageConsole : public ScreenConsole {
  public:
    // Shows the screen, then waits for the page's next key.
    int readKey() override;
    // Whether the run has edits that no save took: asked at each showing
    // of the screen, so that leaving the page asks first exactly while the
    // screen shows such edits.
    void showUnsavedOf(std::function<bool()> editsUnsaved) {
        editsUnsaved_ = std::move(editsUnsaved);
    }
    // Shows the screen as it stands (the final screen), and whether it has
    // edits unsaved.
    void show() const;
    // Work to do once the first screen is shown, before the first key is
    // waited for: what the user need not wait for to see the editor.
    void whenFirstShown(std::function<void()> work) { firstShown_ = std::move(work); }
    // Does that work now, if it is still to be done.
    void doFirstShownWork();

  private:
    std::function<void()> firstShown_;
    std::function<bool()> editsUnsaved_;
};
