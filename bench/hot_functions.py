#!/usr/bin/python3
"""Writes bench/hot_functions.txt, the list the static editor's link puts
first (ld.lld --symbol-ordering-file): every function that runs in the
terminal benchmark's session (the start, the whole key script, F10), by the
names the linker knows them by, one a line, sorted.

The kernel maps a program's code in blocks around each page that runs, so
that the code of a session spread over the binary mapped nearly all of it;
put together, it maps a third. Run it again when the code the session runs
has moved on (a function the list names and a build lacks is no error, and
one the list lacks is placed after the others):

  bench/hot_functions.py --quelm build/bench/quelm --demo-tool build/bench/make_demo_save

It runs the editor under callgrind (valgrind) through bench/term_bench.py's
pseudo-terminal; run it with the system's /usr/bin/python3 (pyte).
"""

import argparse
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import term_bench  # noqa: E402

LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "hot_functions.txt")


def session_keys():
    """The benchmark's key script as the editor is sent it."""
    return [key for _, _, key in term_bench.SCRIPT]


def functions_of(profile):
    """The functions a callgrind profile names, as the linker names them:
    callgrind's mark of a recursion level ('2) dropped, addresses without a
    name and callgrind's own names ("(below main)") left out."""
    names = set()
    with open(profile) as f:
        for line in f:
            m = re.match(r"c?fn=\(\d+\) (.+)$", line.rstrip("\n"))
            if m and not m.group(1).startswith(("0x", "(")):
                names.add(re.sub(r"'\d+$", "", m.group(1)))
    return sorted(names)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quelm", required=True, help="the editor, built statically")
    parser.add_argument("--demo-tool", required=True, help="path of make_demo_save")
    args = parser.parse_args()
    # Mangled names: the linker's.
    start = term_bench.Run.__init__

    def mangled(run, argv, cwd, env):
        if argv[0] == "valgrind":
            argv = argv[:1] + ["--demangle=no"] + argv[1:]
        start(run, argv, cwd, env)

    term_bench.Run.__init__ = mangled
    with tempfile.TemporaryDirectory() as folder:
        profile = os.path.join(folder, "session.callgrind")
        count = term_bench.callgrind_instructions(
            "quelm", os.path.abspath(args.quelm) + " {file}", os.path.abspath(args.demo_tool),
            session_keys(), profile)
        if count is None:
            sys.exit("hot_functions.py: the session under callgrind failed")
        names = functions_of(profile)
    with open(LIST, "w") as f:
        f.write("".join(name + "\n" for name in names))
    print(f"{LIST}: {len(names)} functions, {count:,} instructions in the session")


if __name__ == "__main__":
    main()
