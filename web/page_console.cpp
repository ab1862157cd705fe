#include "web/page_console.h"

#include "web/page_host.h"

int PageConsole::readKey() {
    show();
    doFirstShownWork();
    return quelm_host_next_key();
}

void PageConsole::doFirstShownWork() {
    if (!firstShown_) return;
    std::function<void()> work = std::move(firstShown_);
    firstShown_ = nullptr;
    quelm_host_paint();
    work();
}

void PageConsole::show() const {
    // The cursor as the terminal front end places it: the window's cursor
    // in screen coordinates, 0-based.
    quelm_host_show(screen_.bytes(), screen_.windowTop() + screen_.cursorY() - 2,
                    screen_.windowLeft() + screen_.cursorX() - 2);
    quelm_host_unsaved(editsUnsaved_ && editsUnsaved_() ? 1 : 0);
}
