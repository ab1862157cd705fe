#!/usr/bin/python3
"""Terminal-output benchmark: runs full-screen programs under an 80x25
pseudo-terminal (TERM=xterm-256color in C.UTF-8, unless --term and --locale
say otherwise), feeds each the same fixed key script as an xterm would send
it, and records what it writes back: bytes and time to
the first complete frame, bytes, cells and latency for every key, peak
resident memory, wake-ups while idle, and (with --callgrind) instructions
from start to exit and per cursor move. The editor is measured beside a
minimal ncursesw program (the floor) and any peers named on the command line,
and each target is printed as a ratio to its anchor.

Everything the programs write is fed to pyte (Debian's python3-pyte, a
terminal emulator; run this with the system's /usr/bin/python3), through
tools/terminal_screen.py, which also answers the few queries a terminal
answers and counts which cells every key's output touched, so that "one
paint" and "only the changed cells" can be checked.

Usage:
  term_bench.py --demo-tool build/make_demo_save [--runs 5] [--callgrind]
                [--trace] [--term TERM] [--locale LOCALE] NAME=COMMAND ...
COMMAND is split like a shell line; {file} stands for a fresh copy of the
demo save file in the program's own temporary folder (a relative name, so
that the editor does not take it for a switch). The key profile is chosen by
NAME (quelm, cat, minimal_curses, hexedit, bvi, hexer, vim; NAME@ANYTHING
is another build of the same program, e.g. quelm@main); any other name gets
the keys as they are and is stopped with SIGTERM if the quit keys do not end
it. quelm@baseline is the build the targets that keep today's figures are
measured against, quelm@package the packaged build, which is held to the
same goals as the editor.
"""

import argparse
import os
import shlex
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from terminal_screen import TerminalScreen, read_output, spawn  # noqa: E402

COLUMNS, ROWS = 80, 25
SAVE_NAME = "DEMO.WLD"

# ---------------------------------------------------------------------------
# Keys as xterm sends them; the arrows follow the cursor-key mode in force.


def key_bytes(name, screen):
    arrows = {"Up": "A", "Down": "B", "Right": "C", "Left": "D"}
    if name in arrows:
        return ("\x1bO" if screen.app_cursor else "\x1b[").encode() + arrows[name].encode()
    fixed = {
        "PgDn": b"\x1b[6~", "PgUp": b"\x1b[5~", "F1": b"\x1bOP", "F2": b"\x1bOQ",
        "F10": b"\x1b[21~", "ESC": b"\x1b", "Enter": b"\r", "Ctrl-C": b"\x03",
    }
    if name in fixed:
        return fixed[name]
    return name.encode()


# The script: (label, kind, key). Moves walk the editor's pilot display from
# the campaign field through the medals and the aces into the roster, so that
# the edits land on a pilot's kills; PgDn goes to an empty game and then to a
# full one.
SCRIPT = [
    ("open game 1", "open", "1"),
    ("Down", "move", "Down"), ("Down", "move", "Down"), ("Up", "move", "Up"),
    ("Right", "move", "Right"), ("Down", "move", "Down"), ("Right", "move", "Right"),
    ("Right", "move", "Right"), ("Right", "move", "Right"), ("Right", "move", "Right"),
    ("Down", "move", "Down"), ("Left", "move", "Left"), ("Right", "move", "Right"),
    ("+", "edit", "+"), ("*", "edit", "*"), ("-", "edit", "-"), ("/", "edit", "/"),
    ("PgDn to an empty game", "PgDn", "PgDn"), ("PgDn to a full game", "PgDn", "PgDn"),
    ("F1", "F1", "F1"), ("ESC from help", "ESC", "ESC"),
    ("F2", "F2", "F2"), ("ESC from the view", "ESC", "ESC"),
    ("ESC to the summary", "ESC", "ESC"),
]

# Per program: the keys that stand for each script key (None: not sent, as
# it means nothing there or would leave the program), the keys that end it,
# and, for the per-move instruction count, the lead-in before the moves.
PROFILES = {
    "quelm": {"map": {}, "quit": ["F10", "Y"], "lead": ["1"]},
    # The floor of any program that reads the save file and writes it out:
    # it prints it and ends, and is given no keys.
    "cat": {"script": False, "quit": [], "lead": []},
    # The floor: no script, but Down and Up for the per-key instruction count.
    "minimal_curses": {"script": False, "moves": True, "quit": ["F10"], "lead": []},
    # hexedit: F1 runs man, F2 saves, ESC starts a command; hex digits edit.
    "hexedit": {
        "map": {"1": None, "F1": None, "F2": None, "ESC": None,
                "+": "1", "*": "2", "-": "3", "/": "4"},
        "quit": ["Ctrl-C"], "lead": [],
    },
    # bvi and hexer (vi-like hex editors): no one-key edit that leaves the
    # command mode; help and ESC have no counterpart here.
    "bvi": {
        "map": {"1": None, "F1": None, "F2": None, "ESC": None,
                "+": None, "*": None, "-": None, "/": None},
        "quit": ["ESC", ":q!\r"], "lead": [],
    },
    "hexer": {
        "map": {"1": None, "F1": None, "F2": None, "ESC": None,
                "+": None, "*": None, "-": None, "/": None},
        "quit": ["ESC", ":q!\r"], "lead": [],
    },
    # vim: '~' is a one-key edit; help and ESC have no counterpart here.
    "vim": {
        "map": {"1": None, "F1": None, "F2": None, "ESC": None,
                "+": "~", "*": "~", "-": "~", "/": "~"},
        "quit": ["ESC", ":q!\r"], "lead": [],
    },
}
GENERIC = {"map": {}, "quit": ["F10", "Ctrl-C"], "lead": []}


# ---------------------------------------------------------------------------
# Running one program under a pseudo-terminal.


class Run:
    def __init__(self, argv, cwd, env):
        self.started = time.perf_counter()
        self.pid, self.fd = spawn(argv, cwd, env, ROWS, COLUMNS)
        self.screen = TerminalScreen(COLUMNS, ROWS)
        self.eof = False
        self.rusage = None
        self.status = None

    def collect(self, first_timeout, quiet):
        """Reads until the output has been quiet for `quiet` seconds after its
        first byte, or until `first_timeout` passes without any. Returns
        (bytes, time of the first byte, time of the last byte)."""
        data = b""
        t_first = t_last = None
        deadline = time.perf_counter() + first_timeout
        while not self.eof:
            wait = quiet if t_first is not None else deadline - time.perf_counter()
            if wait <= 0:
                break
            chunk = read_output(self.fd, wait)
            if chunk is None:
                self.eof = True
                break
            if not chunk:
                break
            now = time.perf_counter()
            t_first = t_first or now
            t_last = now
            data += chunk
            replies = self.screen.feed(chunk)
            if replies:
                os.write(self.fd, replies)
        return data, t_first, t_last

    def send(self, keys):
        os.write(self.fd, keys)
        return time.perf_counter()

    def poll_exit(self):
        if self.status is None:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status, self.rusage = status, rusage
        return self.status is not None

    def finish(self, timeout):
        deadline = time.perf_counter() + timeout
        while not self.poll_exit() and time.perf_counter() < deadline:
            self.collect(0.05, 0.05)
        if not self.poll_exit():
            os.kill(self.pid, signal.SIGTERM)
            time.sleep(0.2)
            if not self.poll_exit():
                os.kill(self.pid, signal.SIGKILL)
                _, self.status, self.rusage = os.wait4(self.pid, 0)
            self.status = -1
        os.close(self.fd)

    def peak_rss_kb(self):
        """The high-water mark of the program's resident memory since it was
        started (VmHWM). wait4's ru_maxrss cannot be used: it also counts the
        memory the forked child had before exec, a copy of this script's."""
        try:
            with open(f"/proc/{self.pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    def context_switches(self):
        try:
            with open(f"/proc/{self.pid}/status") as f:
                return sum(int(line.split()[1]) for line in f if "ctxt_switches" in line)
        except OSError:
            return None


def cells_of(run, before):
    """What one key's output did to the screen since `before` was taken."""
    screen = run.screen
    after = screen.snapshot()
    changed = {(x, y) for y in range(ROWS) for x in range(COLUMNS) if after[y][x] != before[y][x]}
    written = set(screen.text_writes) | screen.erased
    return {
        "changed": len(changed),
        "written": len(written),
        "resent": len(written - changed),
        "resent_text": len(set(screen.text_writes) - changed),
        "overdraw": sum(n - 1 for n in screen.text_writes.values() if n > 1)
        + screen.erased_after_text,
        "scrolls": screen.scrolls,
    }


def prepare_folder(demo_tool):
    folder = tempfile.mkdtemp(prefix="quelm-term-bench-")
    subprocess.run([demo_tool, os.path.join(folder, SAVE_NAME)], check=True)
    return folder


# The terminal type and locale every program runs under; --term and --locale
# change them, so that a trace can be taken under other entries and sets,
# and --terminfo names a folder of entries of one's own (TERMINFO).
TERMINAL = {"TERM": "xterm-256color", "LOCALE": "C.UTF-8", "TERMINFO": None}


def environment(folder):
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "TERM": TERMINAL["TERM"],
        "LANG": TERMINAL["LOCALE"],
        "LC_ALL": TERMINAL["LOCALE"],
        "HOME": folder,
        "COLUMNS": str(COLUMNS),
        "LINES": str(ROWS),
    }
    if TERMINAL["TERMINFO"]:
        env["TERMINFO"] = TERMINAL["TERMINFO"]
    return env


def argv_of(command):
    """The command's words; a program named by a relative path is made
    absolute, as it is started from the temporary folder."""
    words = [SAVE_NAME if word == "{file}" else word for word in shlex.split(command)]
    if "/" in words[0]:
        words[0] = os.path.abspath(words[0])
    return words


def profile_of(name):
    """The profile of NAME, or of what comes before an "@" in it: quelm@main
    is another build of the editor."""
    return PROFILES.get(name, PROFILES.get(name.split("@")[0], GENERIC))


def quit_program(run, profile, first_timeout, quiet):
    """Sends the keys that end the program; returns what it wrote meanwhile."""
    written = b""
    for key in profile["quit"]:
        if run.poll_exit() or run.eof:
            break
        run.send(key_bytes(key, run.screen))
        written += run.collect(first_timeout, quiet)[0]
    return written


def measure_session(name, command, demo_tool, first_timeout, quiet, idle_seconds):
    """One full run of the key script; figures per step."""
    profile = profile_of(name)
    folder = prepare_folder(demo_tool)
    try:
        run = Run(argv_of(command), folder, environment(folder))
        data, _, t_last = run.collect(first_timeout * 3, quiet)
        frame = cells_of(run, [[(" ", "default")] * COLUMNS for _ in range(ROWS)])
        result = {
            "frame_bytes": len(data),
            "frame_time": (t_last - run.started) if t_last else None,
            "frame_overdraw": frame["overdraw"],
            "frame_text": run.screen.text(),
            "frame_data": data,
            "steps": [],
        }
        # Idle: what the program does while it waits for a key.
        before = run.context_switches()
        time.sleep(idle_seconds)
        after = run.context_switches()
        extra, _, _ = run.collect(0.001, 0.001)
        result["idle_wakeups"] = (after - before) / idle_seconds if None not in (before, after) else None
        result["idle_bytes"] = len(extra)
        if profile.get("script", True):
            for label, kind, key in SCRIPT:
                key = profile["map"].get(key, key)
                if key is None or run.eof:
                    continue
                before = run.screen.snapshot()
                run.screen.mark()
                sent = run.send(key_bytes(key, run.screen))
                data, t_first, t_last = run.collect(first_timeout, quiet)
                step = {"label": label, "kind": kind, "bytes": len(data), "data": data}
                step["first"] = (t_first - sent) if t_first else None
                step["latency"] = (t_last - sent) if t_last else None
                step.update(cells_of(run, before))
                result["steps"].append(step)
        result["maxrss_kb"] = run.peak_rss_kb()
        result["end_data"] = quit_program(run, profile, first_timeout, quiet)
        run.finish(5)
        result["exited"] = run.status is not None and run.status >= 0
        result["queries"] = run.screen.queries
        return result
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def callgrind_instructions(name, command, demo_tool, keys, keep=None):
    """Instructions (callgrind's Ir) from start to exit, with `keys` sent one
    at a time after the first frame, each once the output has settled. The
    profile is copied to `keep` when given, for callgrind_annotate."""
    profile = profile_of(name)
    folder = prepare_folder(demo_tool)
    try:
        out = os.path.join(folder, "callgrind.out")
        argv = ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv_of(command)
        env = environment(folder)
        run = Run(argv, folder, env)
        run.collect(60, 1.0)
        for key in keys:
            run.send(key_bytes(key, run.screen))
            run.collect(10, 0.5)
        quit_program(run, profile, 10, 0.5)
        run.finish(30)
        if keep:
            shutil.copy(out, keep)
        with open(out) as f:
            for line in f:
                if line.startswith(("summary:", "totals:")):
                    return int(line.split()[1])
        return None
    except (OSError, subprocess.CalledProcessError):
        return None
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# ---------------------------------------------------------------------------
# Figures and the table.


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def ms(seconds):
    return "-" if seconds is None else f"{seconds * 1000:.2f} ms"


def num(value):
    if value is None:
        return "-"
    return f"{value:,.0f}" if isinstance(value, (int, float)) else str(value)


def summarise(sessions):
    """Medians over the runs: per step (by position) and per kind."""
    first = sessions[0]
    summary = {
        "frame_bytes": median([s["frame_bytes"] for s in sessions]),
        "frame_time": median([s["frame_time"] for s in sessions]),
        "frame_overdraw": median([s["frame_overdraw"] for s in sessions]),
        "idle_wakeups": median([s["idle_wakeups"] for s in sessions]),
        "idle_bytes": median([s["idle_bytes"] for s in sessions]),
        "maxrss_kb": median([s["maxrss_kb"] for s in sessions]),
        "exited": all(s["exited"] for s in sessions),
        "queries": median([s["queries"] for s in sessions]),
        "frame_text": first["frame_text"],
        "steps": [],
        "kinds": {},
    }
    steps_by_run = [s["steps"] for s in sessions]
    for i, step in enumerate(first["steps"]):
        same = [steps[i] for steps in steps_by_run if i < len(steps)]
        merged = {"label": step["label"], "kind": step["kind"]}
        for field in ("bytes", "first", "latency", "changed", "written", "resent",
                      "resent_text", "overdraw", "scrolls"):
            merged[field] = median([s[field] for s in same])
        merged["bytes_varied"] = len({s["bytes"] for s in same}) > 1
        summary["steps"].append(merged)
    for step in summary["steps"]:
        summary["kinds"].setdefault(step["kind"], []).append(step)
    return summary


def print_program(name, command, summary, instructions):
    print(f"\n== {name}: {command}")
    print(f"first frame: {num(summary['frame_bytes'])} bytes in {ms(summary['frame_time'])}"
          f", cells painted twice {num(summary['frame_overdraw'])}"
          f"; peak RSS {num(summary['maxrss_kb'])} KB"
          f"; idle wake-ups {summary['idle_wakeups'] if summary['idle_wakeups'] is not None else '-'}/s"
          f"; terminal queries {num(summary['queries'])}"
          f"; exited by its quit keys: {'yes' if summary['exited'] else 'NO'}")
    if instructions:
        parts = [f"{k} {num(v)}" for k, v in instructions.items()]
        print("instructions (callgrind Ir): " + ", ".join(parts))
    if summary["steps"]:
        print(f"{'key':<24}{'bytes':>7}{'first byte':>12}{'answered':>12}"
              f"{'changed':>9}{'written':>9}{'resent':>8}")
        for s in summary["steps"]:
            flag = "*" if s["bytes_varied"] else ""
            print(f"{s['label']:<24}{num(s['bytes']) + flag:>7}{ms(s['first']):>12}"
                  f"{ms(s['latency']):>12}{num(s['changed']):>9}{num(s['written']):>9}"
                  f"{num(s['resent']):>8}")
        print("by kind (medians over the keys of a kind):")
        for kind, steps in summary["kinds"].items():
            print(f"  {kind:<8} bytes {num(median([s['bytes'] for s in steps])):>6}"
                  f"   answered {ms(median([s['latency'] for s in steps]))}")
        total = sum(s["bytes"] or 0 for s in summary["steps"]) + (summary["frame_bytes"] or 0)
        print(f"total bytes, first frame and script: {num(total)}")


def check(label, value, limit, anchor_text):
    if value is None or limit is None:
        print(f"  [ ?  ] {label}: not measured")
        return
    ok = value <= limit
    print(f"  [{'met ' if ok else 'MISS'}] {label}: {anchor_text}")


def ratio(a, b):
    return None if a is None or not b else a / b


def ratio_text(a, b):
    r = ratio(a, b)
    return f"{num(a)} / {num(b)} = {'-' if r is None else f'{r:.2f}x'}"


def print_targets(results, instructions):
    editor = results.get("quelm")
    floor = results.get("minimal_curses")
    peer = results.get("hexedit")
    # Another build of the editor in the same run (quelm@NAME): "today".
    baseline_name = "quelm@baseline" if "quelm@baseline" in results else next(
        (name for name in results if name.startswith("quelm@") and name != "quelm@package"),
        None)
    baseline = results.get(baseline_name)
    if editor is None:
        return
    print("\n== targets (the editor beside its anchors, this run)")
    ir = {name: v.get("start") for name, v in instructions.items()}
    r = ratio(ir.get("quelm"), ir.get("minimal_curses"))
    check("start, summary, F10: instructions <= 0.8 x minimal ncursesw", r, 0.8,
          ratio_text(ir.get("quelm"), ir.get("minimal_curses")))
    if floor:
        r = ratio(editor["frame_bytes"], floor["frame_bytes"])
        check("first-frame bytes <= 0.8 x minimal ncursesw", r, 0.8,
              ratio_text(editor["frame_bytes"], floor["frame_bytes"]))
    check("first frame is one paint (no cell painted twice)", editor["frame_overdraw"], 0,
          f"{num(editor['frame_overdraw'])} cells painted twice")
    moves = [s for s in editor["steps"] if s["kind"] == "move"]
    move_bytes = median([s["bytes"] for s in moves])
    peer_down = None
    if peer:
        peer_down = median([s["bytes"] for s in peer["steps"] if s["label"] == "Down"])
    check("cursor move: median <= 40 bytes", move_bytes, 40,
          f"median {num(move_bytes)} bytes, max {num(max((s['bytes'] or 0) for s in moves) if moves else None)}"
          f" (hexedit's cursor-down: {num(peer_down)})")
    per_move = instructions.get("quelm", {}).get("per move")
    floor_move = instructions.get("minimal_curses", {}).get("per move")
    check("cursor move <= 15,000 instructions", per_move, 15000,
          f"{num(per_move)} per key (the minimal ncursesw program's two-cell update: "
          f"{num(floor_move)}, ratio "
          f"{'-' if ratio(per_move, floor_move) is None else f'{ratio(per_move, floor_move):.2f}x'})")
    for s in editor["steps"]:
        if s["kind"] == "PgDn":
            check(f"{s['label']}: no cell sent that shows what it must", s["resent"], 0,
                  f"{num(s['changed'])} changed, {num(s['written'])} written, "
                  f"{num(s['resent'])} unchanged sent ({num(s['resent_text'])} as text), {num(s['bytes'])} bytes")
    answered = [s for s in editor["steps"] if s["kind"] != "ESC"]
    key_median = median([s["latency"] for s in answered])
    check("keys answered within 2 ms (median)", key_median, 0.002, ms(key_median))
    esc = [s["latency"] for s in editor["steps"] if s["kind"] == "ESC"]
    esc_max = max((e for e in esc if e is not None), default=None)
    check("ESC answered within 50 ms", esc_max, 0.050, f"slowest {ms(esc_max)}")
    if baseline:
        for kind, label in (("F1", "help screen"), ("F2", "last-mission view")):
            now = sum(s["bytes"] or 0 for s in editor["steps"] if s["kind"] == kind)
            before = sum(s["bytes"] or 0 for s in baseline["steps"] if s["kind"] == kind)
            check(f"{label}: bytes no more than {baseline_name}'s", ratio(now, before), 1.0,
                  ratio_text(now, before))
        r = ratio(editor["maxrss_kb"], baseline["maxrss_kb"])
        check(f"peak RSS no more than {baseline_name}'s (within 5%: it varies from run to run)",
              r, 1.05, ratio_text(editor["maxrss_kb"], baseline["maxrss_kb"]))
        now = median([s["latency"] for s in answered])
        before = median([s["latency"] for s in baseline["steps"] if s["kind"] != "ESC"])
        # Answers this small differ by scheduling from run to run; 0.05 ms
        # is about the resolution of this reader.
        check(f"key answered (median) no slower than {baseline_name} (within 0.05 ms)",
              None if now is None or before is None else now - before, 0.00005,
              f"{ms(now)} / {ms(before)}")
    if peer:
        r = ratio(editor["maxrss_kb"], peer["maxrss_kb"])
        check("peak RSS <= 1.1 x hexedit", r, 1.1,
              ratio_text(editor["maxrss_kb"], peer["maxrss_kb"]))
    check("no wake-ups while idle", editor["idle_wakeups"], 0.5,
          f"{editor['idle_wakeups']} per second")


# Goal set 5: the terminal front end on its terminfo entry alone.
START_OVER_CAT = 2.0
MEMORY_OVER_HEXEDIT = 0.85
MOVE_INSTRUCTIONS = 10000
FIRST_FRAME_BYTES = 1474  # the editor's first frame before goal set 5


def print_goal_set_5(results, instructions):
    cat = instructions.get("cat", {}).get("start")
    hexedit = results.get("hexedit")
    baseline = results.get("quelm@baseline")
    for name in ("quelm", "quelm@package"):
        editor = results.get(name)
        if editor is None:
            continue
        print(f"\n== goal set 5: {name}")
        start = instructions.get(name, {}).get("start")
        check(f"start, summary, F10: instructions <= {START_OVER_CAT} x cat of the same file",
              ratio(start, cat), START_OVER_CAT, ratio_text(start, cat))
        if hexedit:
            check(f"peak memory <= {MEMORY_OVER_HEXEDIT} x hexedit's",
                  ratio(editor["maxrss_kb"], hexedit["maxrss_kb"]), MEMORY_OVER_HEXEDIT,
                  ratio_text(editor["maxrss_kb"], hexedit["maxrss_kb"]))
        per_move = instructions.get(name, {}).get("per move")
        check(f"cursor move <= {MOVE_INSTRUCTIONS:,} instructions", per_move, MOVE_INSTRUCTIONS,
              f"{num(per_move)} per key")
        if baseline:
            moves = [s["bytes"] or 0 for s in editor["steps"] if s["kind"] == "move"]
            before = [s["bytes"] or 0 for s in baseline["steps"] if s["kind"] == "move"]
            worse = sum(1 for now, then in zip(moves, before) if now > then)
            check("cursor moves: no move sends more bytes than quelm@baseline's", worse, 0,
                  f"{sum(moves)} bytes over the script's {len(moves)} moves, "
                  f"quelm@baseline {sum(before)}; {worse} moves send more")
        check(f"first frame <= {FIRST_FRAME_BYTES:,} bytes", editor["frame_bytes"],
              FIRST_FRAME_BYTES, f"{num(editor['frame_bytes'])} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--demo-tool", required=True, help="path of make_demo_save")
    parser.add_argument("--runs", type=int, default=5, help="runs of the script per program")
    parser.add_argument("--callgrind", action="store_true", help="count instructions too")
    parser.add_argument("--moves", type=int, default=20,
                        help="Down/Up pairs for the per-move instruction count")
    parser.add_argument("--first-timeout", type=float, default=1.5,
                        help="seconds to wait for a key's first byte")
    parser.add_argument("--quiet", type=float, default=0.1,
                        help="seconds of silence that end a key's answer")
    parser.add_argument("--show-frame", action="store_true", help="print each first frame")
    parser.add_argument("--keep-profiles", metavar="DIR",
                        help="keep the callgrind profiles in DIR (NAME.start/lead/moves.callgrind)")
    parser.add_argument("--trace", action="store_true",
                        help="print the first frame, what each key's answer was and what the "
                        "quit keys brought, byte for byte (first run)")
    parser.add_argument("--term", default=TERMINAL["TERM"], help="the TERM programs run under")
    parser.add_argument("--locale", default=TERMINAL["LOCALE"],
                        help="the LANG and LC_ALL programs run under")
    parser.add_argument("--terminfo", metavar="DIR",
                        help="a folder of terminfo entries looked in first (TERMINFO)")
    parser.add_argument("programs", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()
    TERMINAL.update(TERM=args.term, LOCALE=args.locale,
                    TERMINFO=os.path.abspath(args.terminfo) if args.terminfo else None)

    programs = []
    for program in args.programs:
        name, _, command = program.partition("=")
        if not command:
            command, name = name, os.path.basename(shlex.split(name)[0])
        programs.append((name, command))

    results, instructions = {}, {}
    for name, command in programs:
        sessions = [measure_session(name, command, args.demo_tool, args.first_timeout,
                                    args.quiet, 1.0 if i == 0 else 0.2)
                    for i in range(args.runs)]
        results[name] = summarise(sessions)
        if args.callgrind:
            profile = profile_of(name)
            keep = (lambda what: os.path.join(args.keep_profiles, f"{name}.{what}.callgrind")
                    if args.keep_profiles else None)
            counts = {"start": callgrind_instructions(name, command, args.demo_tool, [],
                                                      keep("start"))}
            if profile.get("script", True) or profile.get("moves"):
                lead = callgrind_instructions(name, command, args.demo_tool, profile["lead"],
                                              keep("lead"))
                moves = callgrind_instructions(name, command, args.demo_tool,
                                               profile["lead"] + ["Down", "Up"] * args.moves,
                                               keep("moves"))
                if lead and moves:
                    counts["per move"] = (moves - lead) / (2 * args.moves)
            instructions[name] = counts
        print_program(name, command, results[name], instructions.get(name))
        if args.show_frame:
            print(results[name]["frame_text"])
        if args.trace:
            print(f"-- the first frame: {sessions[0]['frame_data']!r}")
            for step in sessions[0]["steps"]:
                print(f"-- {step['label']}: {step['data']!r}")
            print(f"-- the end: {sessions[0]['end_data']!r}")
        sys.stdout.flush()
    print_targets(results, instructions)
    print_goal_set_5(results, instructions)


if __name__ == "__main__":
    main()
