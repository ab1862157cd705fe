#!/usr/bin/python3
"""--check and --export over many save files in one call, beside cat of the
same files.

Makes N copies of the demo save file (100 folders of N/100 files, names as a
script meets them: game00042.wld), reads them all once so that the programs
find them in the page cache, then times `cat FILES > /dev/null`,
`quelm --check FILES > /dev/null` and `quelm --export FILES > /dev/null` (JSON
Lines, one document per file) in turns, and prints the medians and their
ratios to cat's. Peak memory (GNU time's maximum resident set) is measured for the
same call over 100 files and over all N, and for --version given the same N
words (which reads none of them), so that what grows with the number of
files beyond the command line itself shows.

Run by bench/run; alone: bench/check_many.py --quelm BIN --demo-tool TOOL.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_files(folder, demo_tool, count):
    demo = os.path.join(folder, "demo.wld")
    subprocess.run([demo_tool, demo], check=True, stdout=subprocess.DEVNULL)
    with open(demo, "rb") as source:
        data = source.read()
    paths = []
    per_folder = max(1, count // 100)
    for n in range(count):
        sub = os.path.join(folder, "saves.%02d" % (n // per_folder))
        if n % per_folder == 0:
            os.makedirs(sub, exist_ok=True)
        path = os.path.join(sub, "game%05d.wld" % n)
        with open(path, "wb") as out:
            out.write(data)
        paths.append(path)
    return paths


def timed(argv, cwd):
    started = time.perf_counter()
    done = subprocess.run(argv, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - started
    # --check ends with 0 (nothing found) or 1 (something found); 2 is trouble.
    if done.returncode not in (0, 1):
        sys.exit("%s ended with %d: %s" % (argv[0], done.returncode, done.stderr.decode()[:500]))
    return elapsed


def peak_kib(argv, cwd):
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + argv, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=False)
    return int(done.stderr.decode().strip().splitlines()[-1])


def merge_times(folder, demo, quelm, runs):
    """One --merge of two files that changed different games from a base,
    as git's merge driver runs it once per file, beside cp of the same
    file: the program's start and the file's replacement are most of it."""
    with open(demo, "rb") as source:
        base = bytearray(source.read())
    ours, theirs = bytearray(base), bytearray(base)
    ours[828 * 0 + 100] ^= 1  # a byte of game 0
    theirs[828 * 3 + 100] ^= 1  # one of game 3
    names = {}
    for name, data in (("base.wld", base), ("theirs.wld", theirs)):
        names[name] = os.path.join(folder, name)
        with open(names[name], "wb") as out:
            out.write(data)
    ours_path = os.path.join(folder, "ours.wld")
    merge, copy = [], []
    for _ in range(runs):
        with open(ours_path, "wb") as out:
            out.write(ours)
        merge.append(timed([os.path.abspath(quelm), "--merge", "base.wld", "ours.wld",
                            "theirs.wld"], folder))
        copy.append(timed(["cp", "theirs.wld", "copy.wld"], folder))
    print("one --merge of two files, %d runs each, medians" % runs)
    print("  cp FILE COPY                      %8.2f ms" % (statistics.median(copy) * 1000))
    print("  quelm --merge BASE OURS THEIRS    %8.2f ms" % (statistics.median(merge) * 1000))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quelm", required=True)
    parser.add_argument("--demo-tool", required=True)
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="quelm-check-bench.")
    try:
        paths = make_files(folder, args.demo_tool, args.files)
        relative = [os.path.relpath(p, folder) for p in paths]
        cat = ["cat"] + relative
        check = [os.path.abspath(args.quelm), "--check"] + relative
        export = [os.path.abspath(args.quelm), "--export"] + relative
        timed(cat, folder)  # into the page cache
        cat_times, check_times, export_times = [], [], []
        for _ in range(args.runs):
            cat_times.append(timed(cat, folder))
            check_times.append(timed(check, folder))
            export_times.append(timed(export, folder))
        cat_s, check_s = statistics.median(cat_times), statistics.median(check_times)
        export_s = statistics.median(export_times)
        print("files: %d of %d bytes, %d runs each, medians" %
              (len(paths), os.path.getsize(paths[0]), args.runs))
        print("  cat FILES > /dev/null             %8.1f ms" % (cat_s * 1000))
        print("  quelm --check FILES > /dev/null   %8.1f ms" % (check_s * 1000))
        print("  quelm --export FILES > /dev/null  %8.1f ms" % (export_s * 1000))
        print("  ratio --check / cat               %8.2f   (target: at most 3)" % (check_s / cat_s))
        print("  ratio --export / cat              %8.2f   (target: at most 3)" % (export_s / cat_s))
        merge_times(folder, paths[0], args.quelm, args.runs * 3)
        # --version takes the same words and reads none of them: what the
        # command line alone costs. --check's own memory is the difference.
        print("peak memory (GNU time, maximum resident set), KiB:")
        print("  files     --check   --version, same words   --check's own")
        for count in (100, len(paths)):
            words = relative[:count]
            check_kib = peak_kib([os.path.abspath(args.quelm), "--check"] + words, folder)
            alone_kib = peak_kib([os.path.abspath(args.quelm), "--version"] + words, folder)
            print("  %-6d  %9d   %21d   %13d" % (count, check_kib, alone_kib,
                                                  check_kib - alone_kib))
    finally:
        shutil.rmtree(folder)


if __name__ == "__main__":
    main()
