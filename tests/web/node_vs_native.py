#!/usr/bin/env python3
"""The page's program, run headless under node, against the native editor:
the same save file, command line and keys for both, in a folder each, and
then the same final screen, standard error, exit status and files. Over the
fuzz seeds and a table of sessions (every screen, every way a run ends, the
saves and their questions after the file changed on disk), and the text
modes' results of each file (--export and --check) against the native
modes'.

Usage: node_vs_native.py NATIVE_BUILD MODULE SEEDS_FOLDER...
(NATIVE_BUILD holds quelm and make_demo_save; MODULE is build/web/quelm.js.)
Prints "N passed, M failed" and exits 1 when a case differs.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

HERE = Path(__file__).resolve().parent
NODE_RUNNER = HERE / 'quelm_node.js'
SLOT = 828
IMAGE = 8 * SLOT

# The fuzz input's options byte (fuzz/fuzz_input.h).
ASSUME, NAME_MASK, NAME_WBK, NAME_OTHER, NAME_MISSING = 0x01, 0x06, 0x02, 0x04, 0x06
FAIL_BACKUP, FAIL_SAVE, CHANGED_ON_DISK = 0x20, 0x40, 0x80


def decode_seed(data):
    """Options, file, file as changed on disk (or None), keys."""
    at = 0

    def byte():
        nonlocal at
        if at >= len(data):
            return 0
        at += 1
        return data[at - 1]

    options = byte()
    length = byte() | byte() << 8
    file = data[at:at + length]
    at += len(file)
    changed = None
    if options & CHANGED_ON_DISK:
        changed = bytearray(file)
        for _ in range(byte()):
            if at >= len(data):
                break
            offset = byte() | byte() << 8
            value = byte()
            if offset >= len(changed):
                changed.extend(bytes(offset + 1 - len(changed)))
            changed[offset] = value
        changed = bytes(changed)
    return options, bytes(file), changed, data[at:]


class Case:
    def __init__(self, name, files, words, keys, save_name='SAVEGAME.WLD', changed=None,
                 folders=()):
        self.name = name
        self.files = files  # name -> bytes, the folder before the run
        self.words = words
        self.keys = keys
        self.save_name = save_name
        self.changed = changed  # the save file as another program leaves it after the load
        self.folders = folders  # names made folders (a save that must be refused)


def seed_case(path):
    options, file, changed, keys = decode_seed(path.read_bytes())
    if options & FAIL_SAVE:
        return None  # no file the editor can load is one it cannot write, as root
    words = ['/ASSUME'] if options & ASSUME else []
    name, save = {
        NAME_WBK: (['game.wbk'], 'GAME.WBK'),
        NAME_OTHER: (['first', 'save1'], 'SAVE1.WLD'),
        NAME_MISSING: (['nothere'], None),
    }.get(options & NAME_MASK, ([], 'SAVEGAME.WLD'))
    files = {save: file} if save else {}
    folders = ()
    if options & FAIL_BACKUP and save and save != 'GAME.WBK':
        folders = (save[:-4] + '.WBK',)
    return Case('seed ' + path.name, files, words + name, keys, save or 'NOTHERE.WLD',
                changed if save else None, folders)


def session_cases(demo):
    def slot_changed(image, game, offset, value):
        out = bytearray(image)
        out[game * SLOT + offset] = value
        return bytes(out)

    empty = bytes(IMAGE)
    all_empty = bytearray(IMAGE)
    for game in range(8):
        all_empty[game * SLOT] = ord('g')
    up, down, left, right = b'\0H', b'\0P', b'\0K', b'\0M'
    pgup, pgdn, f1, f2, f3, f6, f10 = b'\0I', b'\0Q', b'\0;', b'\0<', b'\0=', b'\0@', b'\0D'
    esc = b'\x1b'
    other_game = slot_changed(demo, 3, 40, demo[3 * SLOT + 40] ^ 1)
    same_game = slot_changed(demo, 0, 40, demo[40] ^ 1)
    D = {'SAVEGAME.WLD': demo}
    return [
        Case('summary, ESC with nothing changed', D, [], esc),
        Case('an edit saved with its backup', D, [], b'0' + down * 3 + b'++*' + esc + esc),
        Case('every section, every step key', D, [],
             b'2' + right * 4 + down * 2 + b'+=-*/' + f3 + left + up + b'*' + esc + esc),
        Case('games by PgUp, PgDn and digits', D, [], b'1' + pgdn * 3 + pgup + b'6' + esc + esc),
        Case('help and back', D, [], b'0' + f1 + b'x' + esc + esc + esc),
        Case('last mission, its games, and back', D, [], b'1' + f2 + pgdn + pgup + pgup + esc
             + esc + esc),
        Case('F6 clears the series list', D, [], b'6' + f6 + esc + esc),
        Case('F10 with nothing changed', D, [], f10),
        Case('F10 after an edit, yes', D, [], b'0+' + esc + f10 + b'y'),
        Case('F10 after an edit, no, then ESC saves', D, [], b'0+' + esc + f10 + b'n' + esc),
        Case('scan codes typed as characters', D, [], b'0PPP+K' + esc + b'D' + b'Y'),
        Case('summary lines by arrows, + and -', D, [], down * 3 + up + b'+-+' + b'\r' + esc
             + esc),
        Case('keys run out on the pilot display', D, [], b'0+'),
        Case('merge after another game changed on disk, yes', D, [], b'0+' + esc + esc + b'y',
             changed=other_game),
        Case('merge refused, then F10', D, [], b'0+' + esc + esc + b'n' + f10 + b'y',
             changed=other_game),
        Case('overwrite after the same game changed on disk', D, [], b'0+' + esc + esc + b'y',
             changed=same_game),
        Case('a file on disk of another length is overwritten whole', D, [],
             b'0+' + esc + esc + b'y', changed=demo + b'\0' * 10),
        Case('a longer file saved, its backup whole', {'SAVEGAME.WLD': demo + b'tail'}, [],
             b'0+' + esc + esc),
        Case('a shorter file', {'SAVEGAME.WLD': demo[:5000]}, [], b'1' + f2 + esc + esc + esc),
        Case('all games empty', {'SAVEGAME.WLD': bytes(all_empty)}, [], esc),
        Case('a file of zeros', {'SAVEGAME.WLD': empty}, [], b'0' + right * 5 + b'+' + esc + esc),
        Case('no such file', {}, [], esc),
        Case('a folder as the save file', {}, [], esc, folders=('SAVEGAME.WLD',)),
        Case('the backup a folder: the save refused', D, [], b'0+' + esc + esc,
             folders=('SAVEGAME.WBK',)),
        Case('/ASSUME and a name ignoring case', {'game1.wld': demo}, ['/ASSUME', 'GAME1'],
             b'0+' + esc + esc, 'game1.wld'),
        Case('a POSIX name after --', {'my.save.v2.wld': demo}, ['--', 'my.save.v2.wld'],
             b'3+' + esc + esc, 'my.save.v2.wld'),
        Case('a .WBK is its own backup', {'OLD.WBK': demo}, ['old.wbk'], b'0+' + esc + esc,
             'OLD.WBK'),
        Case('an invalid switch', D, ['/nonsense'], esc),
        Case('an unknown -- word', D, ['--nonsense'], esc),
    ]


# The page keeps no history, so the native editor is compared with its
# history turned off: no generation, and the closing lines of a page.
NATIVE_ENV = dict(os.environ, QUELM_HISTORY='0')


def run_native(quelm, folder, case):
    process = subprocess.Popen([str(quelm)] + case.words, cwd=folder, stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=NATIVE_ENV)
    if case.changed is not None:
        # The load is done once the editor waits for its first key: a read
        # of standard input (system call 0, descriptor 0), or its end.
        syscall = Path(f'/proc/{process.pid}/syscall')
        while process.poll() is None:
            try:
                fields = syscall.read_text().split()
            except OSError:
                break
            if fields[:2] == ['0', '0x0']:
                break
            os.sched_yield()
        (folder / case.save_name).write_bytes(case.changed)
    out, err = process.communicate(case.keys, timeout=60)
    return out, err, process.returncode


def run_node(module, folder, case, text_modes=None):
    env = dict(os.environ)
    if case.changed is not None:
        changed = folder.parent / (folder.name + '.changed')
        changed.write_bytes(case.changed)
        env['QUELM_NODE_CHANGE'] = str(changed)
        env['QUELM_NODE_CHANGED'] = str(folder / case.save_name)
    if text_modes:
        env['QUELM_NODE_TEXT_MODES'] = str(text_modes)
    run = subprocess.run(['node', str(NODE_RUNNER), str(module)] + case.words, cwd=folder,
                         input=case.keys, capture_output=True, env=env, timeout=60)
    return run.stdout, run.stderr, run.returncode


def lay_out(folder, case):
    folder.mkdir()
    for name, data in case.files.items():
        (folder / name).write_bytes(data)
    for name in case.folders:
        (folder / name).mkdir()


def folder_contents(folder):
    return {p.name: (p.read_bytes() if p.is_file() else 'folder') for p in folder.iterdir()}


def differences(case, native, node, work):
    """What differs between the two runs of a case, as lines. The folder each
    ran in, which the lines after a file that could not be opened name,
    stands as FOLDER."""
    native = (native[0], native[1].replace(bytes(work / 'native'), b'FOLDER'), native[2])
    node = (node[0], node[1].replace(bytes(work / 'node'), b'FOLDER'), node[2])
    wrong = []
    for what, a, b in zip(('screen', 'standard error', 'status'), native, node):
        if a != b:
            wrong.append(f'{what}: native {a!r}\n    node   {b!r}')
    a, b = folder_contents(work / 'native'), folder_contents(work / 'node')
    if a != b:
        for name in sorted(set(a) | set(b)):
            if a.get(name) != b.get(name):
                wrong.append(f'file {name}: native {describe(a.get(name))}, node '
                             f'{describe(b.get(name))}')
    return wrong


def describe(content):
    if content is None:
        return 'missing'
    if content == 'folder':
        return 'a folder'
    return f'{len(content)} bytes'


def text_mode_differences(quelm, module, case, work):
    """The page's --export and --check of the case's file against the native modes'."""
    if case.save_name not in case.files:
        return []
    folder = work / 'modes'
    lay_out(folder, Case(case.name, {case.save_name: case.files[case.save_name]}, [], b''))
    results = work / 'modes.json'
    page_words = Case(case.name, {}, ['--', case.save_name], b'\x00D')
    run_node(module, folder, page_words, results)
    got = json.loads(results.read_text(encoding='utf-8'))
    wrong = []
    for mode in ('export', 'check'):
        native = subprocess.run([str(quelm), f'--{mode}', '--', case.save_name], cwd=folder,
                                capture_output=True, env=NATIVE_ENV)
        expected = (native.stdout.decode('utf-8', 'replace'),
                    native.stderr.decode('utf-8', 'replace'), native.returncode)
        page = (got[f'{mode}Out'], got[f'{mode}Err'], got[f'{mode}Status'])
        if expected != page:
            wrong.append(f'--{mode}: native {expected!r:.300}\n    page   {page!r:.300}')
    return wrong


def main():
    native_build, module = Path(sys.argv[1]), Path(sys.argv[2]).resolve()
    quelm = (native_build / 'quelm').resolve()
    with tempfile.TemporaryDirectory(prefix='quelm-web-') as scratch:
        demo_path = Path(scratch) / 'demo.wld'
        subprocess.run([str(native_build / 'make_demo_save'), str(demo_path)], check=True)
        cases = session_cases(demo_path.read_bytes())
        skipped = 0
        for seeds in sys.argv[3:]:
            for path in sorted(Path(seeds).iterdir()):
                case = seed_case(path)
                if case is None:
                    skipped += 1
                else:
                    cases.append(case)
        passed = failed = 0
        for number, case in enumerate(cases):
            work = Path(scratch) / str(number)
            work.mkdir()
            lay_out(work / 'native', case)
            lay_out(work / 'node', case)
            native = run_native(quelm, work / 'native', case)
            node = run_node(module, work / 'node', case)
            wrong = differences(case, native, node, work) + text_mode_differences(
                quelm, module, case, work)
            if wrong:
                failed += 1
                print(f'DIFFERS: {case.name}')
                for line in wrong:
                    print('    ' + line)
            else:
                passed += 1
        print(f'{passed} passed, {failed} failed, {skipped} skipped')
        if skipped:
            print(f'    skipped {skipped} seeds whose save file the file layer refuses: as root '
                  'no loaded file can be made unwritable')
    return 1 if failed else 0


sys.exit(main())
