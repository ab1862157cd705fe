// The floor for a full-screen ncursesw program: start, fill the 80x25
// screen with text in one colour pair, show it, then answer keys, end on
// any key but an arrow. The terminal benchmark measures it beside the
// editor: instructions from start to exit and bytes of the first frame for
// "start, draw, F10", and, for Down and Up, the least a curses program
// spends on a key that changes two cells of two colours, as a cursor move
// between two fields does.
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
    init_pair(2, COLOR_YELLOW, COLOR_BLUE);
    init_pair(3, COLOR_GREEN, COLOR_BLUE);
    attrset(COLOR_PAIR(1));
    for (int row = 0; row < 25; ++row)
        for (int column = 0; column < 80; ++column)
            mvaddch(row, column, static_cast<chtype>('A' + (row + column) % 26));
    refresh();
    int highlighted = 5;
    for (;;) {
        int key = getch();
        if (key != KEY_DOWN && key != KEY_UP) break;
        int next = key == KEY_DOWN ? 6 : 5;
        attrset(COLOR_PAIR(2));
        mvaddch(highlighted, 20, '4');
        attrset(COLOR_PAIR(3));
        mvaddch(next, 20, '3');
        highlighted = next;
        refresh();
    }
    endwin();
    return 0;
}
