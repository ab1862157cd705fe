#!/usr/bin/python3
"""The terminal's picture, key by key: runs the built editor under a
pseudo-terminal of a given TERM, sends a long key script touching every
screen as that terminal's keys (from its terminfo entry), feeds everything
the editor writes to pyte (a terminal emulator), and after every key waits
until the emulated screen shows what the in-memory screen holds at that
point: every cell's character, its colours and brightness (a blank's
background only) and the cursor. The in-memory screens come from
screen_trace, which runs the same keys on the in-memory screen.

Also: Ctrl-Z (the editor comes back on its own with the whole picture),
a shrink and return of the terminal (everything painted again), and the
final screen left on the terminal after the end, in its colours.

Usage: terminal_picture_test.py --quelm BIN --trace BIN --demo-tool BIN
         --term TERM [--without CAP,CAP...] [--size COLUMNSxROWS]
         [--locale LOCALE] [--assume] [--wraps-at-once [--keeps-last-cell]]
--without builds a private terminfo entry of TERM lacking those strings.
--size 100x30 runs it in a terminal larger than the in-memory screen.
--locale C runs it where the box lines are the terminal's line drawing;
--assume starts the editor with /ASSUME, for a terminal without colours,
whose cells are then expected in its attributes (reverse video, underline,
bold) as the editor shows colours there. --wraps-at-once emulates a
terminal whose last column wraps as it is written (am without xenl), where
the last cell would scroll the screen; --keeps-last-cell: its entry has no
way to insert, so the editor leaves that one cell alone.
"""

import argparse
import curses
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from terminal_screen import TerminalScreen, read_output, set_size, spawn  # noqa: E402

COLUMNS, ROWS = 80, 25  # the in-memory screen
SMALL_ROWS, SMALL_COLUMNS = 20, 60  # a terminal too small for it
WAIT_SECONDS = 10  # for a picture that never comes; a pass takes milliseconds
SAVE_NAME = "DEMO.WLD"

# PC colour number -> the colour's name in pyte, in terminal order.
PC_TO_TERMINAL = [0, 4, 2, 6, 1, 5, 3, 7]
NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
# pyte names the first 16 of 256 colours (SGR 38;5;n) by their values.
import pyte.graphics  # noqa: E402
BY_VALUE = {value: name for value, name in
            zip(pyte.graphics.FG_BG_256[:16], NAMES + ["bright" + n for n in NAMES])}


def colour_name(value):
    return BY_VALUE.get(value, value)


def key_script(keys):
    """(label, terminal bytes, DOS key codes). Touches the summary, the
    pilot display with moves, edits, F6 and paging, the help screen, the
    last-mission view and its paging, and the F10 question."""
    down, up = keys["kcud1"], keys["kcuu1"]
    left, right = keys["kcub1"], keys["kcuf1"]
    pgdn, pgup = keys["knp"], keys["kpp"]
    f1, f2, f6, f10 = keys["kf1"], keys["kf2"], keys["kf6"], keys["kf10"]
    D, U, L, R = b"\0P", b"\0H", b"\0K", b"\0M"
    PD, PU = b"\0Q", b"\0I"
    script = [
        ("Down on the summary", down, D), ("Down", down, D), ("Up", up, U),
        ("open game 1", b"1", b"1"),
    ]
    walk = [("Down", down, D)] * 3 + [("Right", right, R)] * 4 + [("Down", down, D)] * 5
    walk += [("Left", left, L), ("Up", up, U), ("Right", right, R)] * 2
    script += walk
    script += [("+", b"+", b"+"), ("*", b"*", b"*"), ("-", b"-", b"-"), ("/", b"/", b"/"),
               ("+", b"+", b"+"), ("F6", f6, b"\0@")]
    # Game 1 to 4 and back to 3, through two empty games.
    script += [("PgDn", pgdn, PD)] * 3 + [("PgUp", pgup, PU)]
    script += [("Up", up, U), ("Up", up, U), ("*", b"*", b"*")]
    script += [("F1 help", f1, b"\0;"), ("x in help", b"x", b"x"), ("ESC from help", b"\x1b", b"\x1b")]
    script += [("F2 last mission", f2, b"\0<"), ("PgUp in the view", pgup, PU),
               ("PgUp in the view", pgup, PU), ("PgDn in the view", pgdn, PD),
               ("ESC from the view", b"\x1b", b"\x1b")]
    script += [("Ctrl-Z", b"\x1a", b""), ("shrink", "shrink", b""), ("grow", "grow", b"")]
    script += [("ESC to the summary", b"\x1b", b"\x1b"), ("Down on the summary", down, D),
               ("open with Enter", b"\r", b"\r"), ("PgUp", pgup, PU), ("ESC", b"\x1b", b"\x1b"),
               ("F10", f10, b"\0D"), ("n to the question", b"n", b"n"),
               ("F10", f10, b"\0D"), ("Y", b"Y", b"Y")]
    return script


def terminal_keys(term, terminfo):
    env_before = os.environ.get("TERMINFO")
    if terminfo:
        os.environ["TERMINFO"] = terminfo
    curses.setupterm(term, sys.stdout.fileno() if sys.stdout.isatty() else os.open(os.devnull, os.O_WRONLY))
    if env_before is None:
        os.environ.pop("TERMINFO", None)
    # Where an entry lacks a key, the form xterm sends stands in, as a
    # terminal of that type would send some form of its own.
    fallback = {"knp": b"\x1b[6~", "kpp": b"\x1b[5~", "kf1": b"\x1bOP", "kf2": b"\x1bOQ",
                "kf6": b"\x1b[17~", "kf10": b"\x1b[21~"}
    names = ["kcud1", "kcuu1", "kcub1", "kcuf1", "knp", "kpp", "kf1", "kf2", "kf6", "kf10"]
    keys = {name: curses.tigetstr(name) or fallback.get(name) for name in names}
    missing = [name for name, value in keys.items() if not value]
    if missing:
        raise SystemExit(f"{term}: the entry has no {', '.join(missing)}")
    colours = curses.tigetnum("colors")
    return keys, colours


def make_entry_without(term, capabilities, folder):
    """A terminfo entry named `term` in `folder`: the real one less
    `capabilities`."""
    source = subprocess.run(["infocmp", "-x", "-1", term], check=True, capture_output=True,
                            text=True).stdout
    kept = [line for line in source.splitlines()
            if not any(line.strip().startswith(cap + "=") or line.strip().startswith(cap + "#")
                       or line.strip() == cap + "," for cap in capabilities)]
    path = os.path.join(folder, "entry.src")
    with open(path, "w") as f:
        f.write("\n".join(kept) + "\n")
    terminfo = os.path.join(folder, "terminfo")
    subprocess.run(["tic", "-x", "-o", terminfo, path], check=True, capture_output=True)
    return terminfo


def read_trace(trace, folder, dos_keys):
    """The in-memory screens: one per key the editor asked for, and the last."""
    result = subprocess.run([trace, SAVE_NAME], cwd=folder, input=dos_keys, capture_output=True,
                            check=False)
    lines = result.stdout.decode("utf-8").split("\n")
    screens, i = [], 0
    while i < len(lines) and lines[i].startswith("screen "):
        _, row, column = lines[i].split()
        rows = []
        for line in lines[i + 1 : i + 1 + ROWS]:
            attrs, glyphs = line[:160], line[161:]
            rows.append([(glyphs[c], int(attrs[2 * c : 2 * c + 2], 16)) for c in range(COLUMNS)])
        screens.append({"cursor": (int(row), int(column)), "rows": rows})
        i += 1 + ROWS
    if i >= len(lines) or not lines[i].startswith("end "):
        raise SystemExit("screen_trace gave no end: " + result.stderr.decode(errors="replace"))
    return screens, int(lines[i].split()[1])


def expected_look(attr, colours):
    fg, bg = attr & 0x07, (attr >> 4) & 0x07
    bright = bool(attr & 0x08)
    name = NAMES[PC_TO_TERMINAL[fg]]
    if bright and colours >= 16:
        name = "bright" + name
    return name, NAMES[PC_TO_TERMINAL[bg]], bright and colours < 16


def expected_attributes(attr):
    """Without colours, as on a monochrome adapter: (bold, reverse,
    underline). Black on light grey and every background but black and
    blue are reverse video; blue on black and green text underlined."""
    fg, bg = attr & 0x07, (attr >> 4) & 0x07
    reverse = (fg == 0 and bg == 7) or bg > 1
    underline = (fg == 1 and bg == 0) or fg == 2
    return bool(attr & 0x08), reverse, underline


def differences(screen, expected, colours, rows=ROWS, columns=COLUMNS, cursor=True,
                skip=()):
    """What the emulated screen shows wrongly, as readable lines."""
    wrong = []
    for y in range(rows):
        line = screen.buffer[y]
        for x in range(columns):
            if (y, x) in skip:
                continue
            want_ch, attr = expected["rows"][y][x]
            cell = line[x]
            if colours < 8:
                bold, reverse, underline = expected_attributes(attr)
                if want_ch == " ":
                    ok = (cell.data == " " and bool(cell.reverse) == reverse
                          and bool(cell.underscore) == underline)
                else:
                    ok = (cell.data == want_ch and bool(cell.bold) == bold
                          and bool(cell.reverse) == reverse
                          and bool(cell.underscore) == underline)
                if not ok:
                    wrong.append(f"  row {y} column {x}: want {want_ch!r} bold {bold} reverse "
                                 f"{reverse} underline {underline}, shows {cell.data!r} bold "
                                 f"{cell.bold} reverse {cell.reverse} underline "
                                 f"{cell.underscore}")
                continue
            fg, bg, bold = expected_look(attr, colours)
            cell_fg, cell_bg = colour_name(cell.fg), colour_name(cell.bg)
            got_bg = cell_bg if not cell.reverse else cell_fg
            if want_ch == " ":
                ok = cell.data == " " and got_bg == bg
            else:
                ok = (cell.data == want_ch and cell_fg == fg and cell_bg == bg
                      and bool(cell.bold) == bold)
            if not ok:
                wrong.append(f"  row {y} column {x}: want {want_ch!r} {fg}/{bg}"
                             f"{' bold' if bold else ''}, shows {cell.data!r} {cell.fg}/{cell.bg}"
                             f"{' bold' if cell.bold else ''}")
    if cursor:
        want = expected["cursor"]
        got = (screen.cursor.y, screen.cursor.x)
        if want != got:
            wrong.append(f"  cursor: want {want}, at {got}")
    return wrong


class Session:
    def __init__(self, argv, folder, env, rows, columns, wraps_at_once=False, utf8=True):
        self.pid, self.fd = spawn(argv, folder, env, rows, columns)
        self.screen = TerminalScreen(columns, rows, wraps_at_once, utf8)
        self.eof = False
        self.log = b""

    def resize(self, rows, columns):
        set_size(self.fd, rows, columns)

    def pump(self, timeout):
        """Feeds what the editor writes within `timeout` seconds; False at the end."""
        if self.eof:
            return False
        chunk = read_output(self.fd, timeout)
        if chunk is None:
            self.eof = True
            return False
        self.log += chunk
        replies = self.screen.feed(chunk)
        if replies:
            os.write(self.fd, replies)
        return True

    def wait_until(self, condition):
        deadline = time.monotonic() + WAIT_SECONDS
        while not condition():
            left = deadline - time.monotonic()
            if left <= 0 or not self.pump(left):
                return condition()
        return True

    def finish(self):
        """The exit status, once the editor has closed the terminal."""
        deadline = time.monotonic() + WAIT_SECONDS
        while self.pump(max(0.0, deadline - time.monotonic())) and time.monotonic() < deadline:
            pass
        if not self.eof:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            return None
        # The terminal is closed: the editor is on its way out.
        _, status = os.waitpid(self.pid, 0)
        return os.waitstatus_to_exitcode(status)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quelm", required=True)
    parser.add_argument("--trace", required=True)
    parser.add_argument("--demo-tool", required=True)
    parser.add_argument("--term", required=True)
    parser.add_argument("--without", default="")
    parser.add_argument("--size", default=f"{COLUMNS}x{ROWS}",
                        help="the terminal's COLUMNSxROWS, at least 80x25")
    parser.add_argument("--locale", default="C.UTF-8")
    parser.add_argument("--assume", action="store_true", help="start the editor with /ASSUME")
    parser.add_argument("--wraps-at-once", action="store_true")
    parser.add_argument("--keeps-last-cell", action="store_true")
    args = parser.parse_args()
    term_columns, term_rows = (int(n) for n in args.size.split("x"))
    for tool in ("quelm", "trace", "demo_tool"):
        setattr(args, tool, os.path.abspath(getattr(args, tool)))

    work = tempfile.mkdtemp(prefix="quelm-picture-")
    try:
        terminfo = None
        if args.without:
            terminfo = make_entry_without(args.term, args.without.split(","), work)
        keys, colours = terminal_keys(args.term, terminfo)
        script = key_script(keys)
        folders = []
        for name in ("trace", "terminal"):
            folder = os.path.join(work, name)
            os.mkdir(folder)
            subprocess.run([args.demo_tool, os.path.join(folder, SAVE_NAME)], check=True)
            folders.append(folder)
        dos = b"".join(step[2] for step in script)
        screens, trace_status = read_trace(args.trace, folders[0], dos)

        env = {"PATH": "/usr/bin:/bin", "TERM": args.term, "LANG": args.locale,
               "LC_ALL": args.locale, "HOME": work}
        if terminfo:
            env["TERMINFO"] = terminfo
        argv = [args.quelm] + (["/ASSUME"] if args.assume else []) + [SAVE_NAME]
        utf8 = "utf" in args.locale.lower().replace("-", "")
        run = Session(argv, folders[1], env, term_rows, term_columns, args.wraps_at_once, utf8)
        failures = []

        answers = []

        def check(label, expected, **kwargs):
            if args.keeps_last_cell:
                kwargs["skip"] = {(kwargs.get("rows", term_rows) - 1,
                                   kwargs.get("columns", term_columns) - 1)}
            start = len(run.log)
            ok = run.wait_until(lambda: not differences(run.screen, expected, colours, **kwargs))
            answers.append((label, run.log[start:]))
            if not ok:
                for past, data in answers[-3:]:
                    print(f"-- {past}: {data!r}")
                wrong = differences(run.screen, expected, colours, **kwargs)
                failures.append(f"after {label}: {len(wrong)} differences\n" + "\n".join(wrong[:12]))
            return ok

        check("the start", screens[0])
        offset = 0
        for label, sent, dos_keys in script[:-1]:
            before = screens[offset]
            if sent == "shrink":
                run.resize(SMALL_ROWS, SMALL_COLUMNS)
                run.screen.resize(SMALL_ROWS, SMALL_COLUMNS)
                if not check(label, before, rows=SMALL_ROWS, columns=SMALL_COLUMNS, cursor=False):
                    break
                continue
            if sent == "grow":
                run.resize(term_rows, term_columns)
                run.screen.resize(term_rows, term_columns)
            elif sent == b"\x1a":
                # Suspending leaves full-screen mode and coming back starts
                # from a blank screen: the picture must come back by itself.
                start = len(run.log)
                os.write(run.fd, sent)
                run.wait_until(lambda: len(run.log) > start)
            else:
                os.write(run.fd, sent)
            offset += len(dos_keys)
            if not check(label, screens[offset]):
                break
        else:
            os.write(run.fd, script[-1][1])
        status = run.finish()
        if not failures:
            if status != trace_status:
                failures.append(f"exit status {status}, on the in-memory screen {trace_status}")
            # The final screen stays on the terminal: its rows up to the last
            # one holding text, above the cursor, in their colours (the first
            # of 25 has scrolled off the 25-row terminal).
            last = screens[-1]
            text_rows = [i for i in range(ROWS)
                         if "".join(ch for ch, _ in last["rows"][i]).strip()]
            count = text_rows[-1] + 1 if text_rows else 0
            # Lines written after it (a note on standard error) push it up:
            # it ends where its last row shows.
            want_last = "".join(ch for ch, _ in last["rows"][count - 1]).rstrip() if count else ""
            top = next((y - count + 1 for y in range(term_rows - 1, -1, -1)
                        if run.screen.display[y].rstrip() == want_last), None)
            if top is None:
                failures.append("the final screen is not on the terminal")
                top = term_rows
            for y in range(count):
                for x in range(COLUMNS):
                    want_ch, attr = last["rows"][y][x]
                    if want_ch == " " or not 0 <= top + y < term_rows:
                        continue
                    cell = run.screen.buffer[top + y][x]
                    fg, bg, bold = expected_look(attr, colours)
                    # Without colours the final screen is the text alone.
                    if colours < 8:
                        fg, bg, bold = "default", "default", False
                    if (cell.data != want_ch or colour_name(cell.fg) != fg
                            or colour_name(cell.bg) != bg or bool(cell.bold) != bold):
                        failures.append(f"final screen row {y} column {x}: want {want_ch!r} "
                                        f"{fg}/{bg}, shows {cell.data!r} {cell.fg}/{cell.bg}")
                        break
        what = f"TERM={args.term} LC_ALL={args.locale}"
        what += f" without {args.without}" if args.without else ""
        what += " /ASSUME" if args.assume else ""
        what += " wrapping at once" if args.wraps_at_once else ""
        if failures:
            print(f"{what}: FAILED")
            print("\n".join(failures[:5]))
            return 1
        print(f"{what}: {len(script)} keys, every picture as on the in-memory screen, "
              f"{len(run.log)} bytes")
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
