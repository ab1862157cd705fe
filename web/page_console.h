// The page's front end: the in-memory screen shown in the page's grid each
// time the editor waits for a key, and the keys that the page turned from
// keyboard events into DOS key codes.
#pragma once

#include "platform/screen_console.h"

class PageConsole : public ScreenConsole {
  public:
    // Shows the screen, then waits for the page's next key.
    int readKey() override;
    // Shows the screen as it stands (the final screen).
    void show() const;
};
