"""A terminal for the terminal tests and the terminal benchmark: pyte's
screen, fed everything a program writes, and the program itself under a
pseudo-terminal.

Changes to what pyte does (and, when asked, a terminal whose last column
wraps at once): an erase of the display fills every cell of it
in the current colours, also cells nothing was written to yet (pyte 0.8
leaves those out); the bright colours of SGR 90-97 and 100-107 are colours
of their own ("brightwhite"), not the normal colour made bold, as on the
terminals the editor runs on; a private SGR (CSI > 4 m, a key mode) changes
no colour instead of failing; HPA is CSI n ` (pyte reads CSI n ');
the queries a terminal answers are answered
(and counted); and every cell that output wrote text to or erased since the
last mark() is recorded, so that a caller can tell what an answer to a key
touched against what it changed."""

import fcntl
import os
import select
import struct
import termios

import pyte

BRIGHT = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
CURSOR_KEYS_MODE = 1 << 5  # DECCKM as pyte keeps private modes


class _ByteStream(pyte.ByteStream):
    # pyte takes HPA for "CSI n '"; ECMA-48, and the terminfo entries that
    # use it (the BSD console's hpa), have "CSI n `".
    csi = dict(pyte.ByteStream.csi, **{"`": "cursor_to_column"})


class TerminalScreen(pyte.Screen):
    def __init__(self, columns, lines, wraps_at_once=False, utf8=True):
        super().__init__(columns, lines)
        # As terminals with auto margins but without the newline glitch
        # (terminfo's am without xenl) do: the last column wraps as soon as
        # it is written, and the last cell scrolls the screen.
        self.wraps_at_once = wraps_at_once
        self.stream = _ByteStream(self)
        # A terminal for a character set other than UTF-8 takes each byte
        # as a character, and its line-drawing set where it is switched to.
        self.stream.use_utf8 = utf8
        self.replies = b""
        self.queries = 0
        self.scrolls = 0
        self.mark()

    def feed(self, data):
        """Takes what the program wrote; returns what the terminal answers."""
        self.stream.feed(data)
        replies, self.replies = self.replies, b""
        return replies

    def write_process_input(self, data):
        self.queries += 1
        self.replies += data.encode()

    @property
    def app_cursor(self):
        """Arrows are sent as ESC O A, not ESC [ A."""
        return CURSOR_KEYS_MODE in self.mode

    def mark(self):
        self.text_writes = {}  # (x, y) -> characters written there
        self.erased = set()
        self.erased_after_text = 0

    def snapshot(self):
        """What every cell shows: a blank only its background."""
        rows = []
        for y in range(self.lines):
            line = self.buffer[y]
            row = []
            for x in range(self.columns):
                c = line[x]
                if c.data == " " and not c.reverse and not c.underscore:
                    row.append((" ", c.bg))
                else:
                    row.append((c.data, c.fg, c.bg, c.bold, c.italics, c.underscore, c.reverse))
            rows.append(row)
        return rows

    def text(self):
        return "\n".join(line.rstrip() for line in self.display).rstrip()

    def select_graphic_rendition(self, *attrs, private=False):
        if private:
            return  # CSI > ... m sets key modes, no colours
        plain = []
        i = 0
        while i < len(attrs):
            attr = attrs[i]
            if attr in (38, 48):
                # An extended colour with its own parameters: kept together.
                width = 3 if i + 1 < len(attrs) and attrs[i + 1] == 5 else 5
                plain.extend(attrs[i : i + width])
                i += width
                continue
            if 90 <= attr <= 97 or 100 <= attr <= 107:
                if plain:
                    super().select_graphic_rendition(*plain)
                    plain = []
                key = "fg" if attr < 100 else "bg"
                name = "bright" + BRIGHT[attr % 10]
                self.cursor.attrs = self.cursor.attrs._replace(**{key: name})
            else:
                plain.append(attr)
            i += 1
        if plain or not attrs:
            super().select_graphic_rendition(*plain)

    def draw(self, data):
        for ch in data:
            super().draw(ch)
            # The character went just left of where the cursor now stands
            # (pyte moves the cursor past the last column, not round).
            x, y = self.cursor.x - 1, self.cursor.y
            if x >= 0:
                self.text_writes[(x, y)] = self.text_writes.get((x, y), 0) + 1
            if (self.wraps_at_once and self.cursor.x >= self.columns
                    and pyte.modes.DECAWM in self.mode):
                self.carriage_return()
                self.linefeed()

    def index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if self.cursor.y == bottom:
            self.scrolls += 1
        super().index()

    def reverse_index(self):
        top, bottom = self.margins or pyte.screens.Margins(0, self.lines - 1)
        if self.cursor.y == top:
            self.scrolls += 1
        super().reverse_index()

    def _erase(self, cells):
        for x, y in cells:
            if (x, y) in self.text_writes:
                self.erased_after_text += 1
            self.erased.add((x, y))

    def erase_in_display(self, how=0, *args, **kwargs):
        y0, x0 = self.cursor.y, self.cursor.x
        if how == 0:
            cells = [(x, y0) for x in range(x0, self.columns)]
            cells += [(x, y) for y in range(y0 + 1, self.lines) for x in range(self.columns)]
        elif how == 1:
            cells = [(x, y) for y in range(y0) for x in range(self.columns)]
            cells += [(x, y0) for x in range(x0 + 1)]
        else:
            cells = [(x, y) for y in range(self.lines) for x in range(self.columns)]
        self._erase(cells)
        for x, y in cells:
            self.buffer[y][x] = self.cursor.attrs
        self.dirty.update(y for _, y in cells)

    def erase_in_line(self, how=0, private=False):
        y, x0 = self.cursor.y, self.cursor.x
        xs = {0: range(x0, self.columns), 1: range(x0 + 1), 2: range(self.columns)}.get(how, [])
        self._erase([(x, y) for x in xs])
        super().erase_in_line(how, private)

    def erase_characters(self, count=None):
        y, x0 = self.cursor.y, self.cursor.x
        self._erase([(x, y) for x in range(x0, min(self.columns, x0 + (count or 1)))])
        super().erase_characters(count)


def set_size(fd, rows, columns):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


def spawn(argv, cwd, env, rows, columns):
    """Starts argv[0] (looked up in env["PATH"] without a slash) in `cwd` with the pseudo-terminal as
    its controlling terminal; returns (pid, the terminal's master side)."""
    master, slave = os.openpty()
    set_size(slave, rows, columns)
    pid = os.fork()
    if pid == 0:
        try:
            os.close(master)
            os.login_tty(slave)
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        finally:
            os._exit(127)
    os.close(slave)
    return pid, master


def read_output(fd, timeout):
    """What the program wrote within `timeout` seconds: b"" for nothing
    yet, None once it has closed the terminal."""
    if not select.select([fd], [], [], timeout)[0]:
        return b""
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        return None
    return chunk or None
