// The floor for a full-screen ncursesw program: start, fill the 80x25
// screen with text in one colour pair, show it, wait for one key, end. The
// terminal benchmark measures it beside the editor (instructions from start
// to exit, bytes written), with the same key to leave as the editor's quit.
#include <curses.h>

#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    raw();
    noecho();
    keypad(stdscr, TRUE);
    start_color();
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    attrset(COLOR_PAIR(1));
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            mvaddch(row, column, static_cast<chtype>('A' + (row + column) % 26));
    refresh();
    getch();
    endwin();
    return 0;
}
