// The page around the program: the grid that shows the editor's 80x25
// screen, the keyboard read as DOS key codes, and the files of the game's
// folder (File System Access API) or of one chosen file (saved as two
// downloads). This is the host object of web/page_host.h.
'use strict';

(() => {
  const kColumns = 80;
  const kRows = 25;
  const $ = (id) => document.getElementById(id);

  // --- The grid: 25 row elements of 80 cells, each cell's text its glyph
  // and its classes the attribute's colours (bits 0-3 the foreground, 4-6
  // the background, 7 blinking, as the terminal shows it).
  const cells = [];
  for (let row = 0; row < kRows; ++row) {
    const line = document.createElement('div');
    for (let column = 0; column < kColumns; ++column) {
      const cell = document.createElement('span');
      cell.textContent = ' ';
      cell.className = 'f7 b0';
      line.appendChild(cell);
      cells.push(cell);
    }
    $('screen').appendChild(line);
  }
  let glyphs = [];
  const byteOfCodePoint = new Map();
  let shown = new Uint8Array(kColumns * kRows * 2);
  let cursorAt = -1;

  function lookOf(attribute, cursor) {
    let look = `f${attribute & 0x0f} b${(attribute >> 4) & 0x07}`;
    if (attribute & 0x80) look += ' blink';
    if (cursor) look += ' cursor';
    return look;
  }

  // Only the cells that changed are touched, so that a key costs what it
  // changes on the screen.
  function show(bytes, cursorRow, cursorColumn) {
    const cursor = cursorRow >= 0 && cursorRow < kRows && cursorColumn >= 0 &&
      cursorColumn < kColumns ? cursorRow * kColumns + cursorColumn : -1;
    for (let at = 0; at < kColumns * kRows; ++at) {
      const ch = bytes[2 * at];
      const attribute = bytes[2 * at + 1];
      const cursorMoved = at === cursor || at === cursorAt;
      if (ch !== shown[2 * at]) cells[at].textContent = glyphs[ch];
      if (attribute !== shown[2 * at + 1] || cursorMoved)
        cells[at].className = lookOf(attribute, at === cursor);
    }
    shown = bytes;
    cursorAt = cursor;
  }

  // --- Keys, read from the document, so that no element needs the focus.
  // An extended key is 0 and its scan code, as the DOS keyboard gave it.
  const kExtended = {
    ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4b, ArrowRight: 0x4d,
    PageUp: 0x49, PageDown: 0x51, Home: 0x47, End: 0x4f, Insert: 0x52, Delete: 0x53,
  };
  const kPlain = { Enter: 0x0d, Escape: 0x1b, Backspace: 0x08, Tab: 0x09 };
  // F1 (F2 to F10 follow) and F11 (F12 follows), plain and with each modifier.
  const kFunctionKeys = {
    plain: [0x3b, 0x85], shift: [0x54, 0x87], ctrl: [0x5e, 0x89], alt: [0x68, 0x8b],
  };
  // The browser's own keys keep their meaning: reload, full screen, tools.
  const kBrowserKeys = new Set(['F5', 'F11', 'F12']);
  const kAltScanCodes = {
    q: 0x10, w: 0x11, e: 0x12, r: 0x13, t: 0x14, y: 0x15, u: 0x16, i: 0x17, o: 0x18, p: 0x19,
    a: 0x1e, s: 0x1f, d: 0x20, f: 0x21, g: 0x22, h: 0x23, j: 0x24, k: 0x25, l: 0x26, z: 0x2c,
    x: 0x2d, c: 0x2e, v: 0x2f, b: 0x30, n: 0x31, m: 0x32, 1: 0x78, 2: 0x79, 3: 0x7a, 4: 0x7b,
    5: 0x7c, 6: 0x7d, 7: 0x7e, 8: 0x7f, 9: 0x80, 0: 0x81,
  };

  // The DOS codes of a key event and whether the browser's action is
  // withheld; nothing for a key the DOS keyboard had no code for, or that
  // is the browser's (Ctrl and Meta with a key, Alt with a key that the
  // terminal front end gives nothing for either, such as Alt+Left for
  // Back). Alt with a letter or a digit gives its DOS code and keeps the
  // browser's meaning too (Alt+D, Alt+F), as F5 does.
  function dosCodes(event) {
    // AltGr, which Windows reports as Ctrl+Alt, types a character of the
    // layout (a '*' or a '/' on some): that character is the key.
    const altGraph = event.getModifierState('AltGraph');
    const ctrl = event.ctrlKey && !altGraph, alt = event.altKey && !altGraph;
    const fn = /^F([1-9]|1[0-2])$/.exec(event.key);
    if (fn) {
      const number = Number(fn[1]);
      const row = alt ? kFunctionKeys.alt : ctrl ? kFunctionKeys.ctrl
        : event.shiftKey ? kFunctionKeys.shift : kFunctionKeys.plain;
      const scan = number <= 10 ? row[0] + number - 1 : row[1] + number - 11;
      const own = kBrowserKeys.has(event.key) || ctrl || alt || event.metaKey;
      return { codes: [0, scan], take: !own };
    }
    if (ctrl || event.metaKey || event.isComposing) return null;
    if (alt) {
      const name = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(event.code);
      if (!name) return null;
      return { codes: [0, kAltScanCodes[(name[1] || name[2]).toLowerCase()]], take: false };
    }
    if (event.key in kExtended) return { codes: [0, kExtended[event.key]], take: true };
    if (event.key === 'Tab' && event.shiftKey) return { codes: [0, 0x0f], take: true };
    if (event.key in kPlain) return { codes: [kPlain[event.key]], take: true };
    const chars = [...event.key];
    if (chars.length !== 1) return null;
    const byte = byteOfCodePoint.get(chars[0].codePointAt(0));
    return byte === undefined ? null : { codes: [byte], take: true };
  }

  const keys = [];
  let keyWaiter = null;
  let running = false;
  // Whether the run has edits that no save took, as the program last said.
  let unsaved = false;
  let codesTaken = 0;

  function pushKey(code) {
    if (keyWaiter) {
      const wake = keyWaiter;
      keyWaiter = null;
      wake(code);
    } else {
      keys.push(code);
    }
  }

  document.addEventListener('keydown', (event) => {
    if (!running) return;
    const key = dosCodes(event);
    if (!key) return;
    if (key.take) event.preventDefault();
    for (const code of key.codes) pushKey(code);
  });

  // Leaving while the run has edits that no save took asks first.
  window.addEventListener('beforeunload', (event) => {
    if (running && unsaved) {
      event.preventDefault();
      event.returnValue = '';
    }
  });

  // --- Files. A source is the folder the user opened (read and written
  // through its handle) or one file chosen in #open-file (read once, saved
  // as downloads).
  let source = null;
  // What the save of a chosen file gives, to download when the run ends:
  // each name once, with what was written to it last.
  const downloads = new Map();

  function reasonOf(failure) {
    switch (failure && failure.name) {
      case 'NotFoundError': return 'no such file';
      case 'TypeMismatchError': return 'a folder';
      case 'NotAllowedError':
      case 'SecurityError': return 'permission denied';
      case 'NoModificationAllowedError': return 'the file is in use or read-only';
      case 'QuotaExceededError': return 'no space left';
      default: return String(failure && failure.message || failure);
    }
  }

  async function withReason(work) {
    try {
      return await work();
    } catch (failure) {
      throw new Error(reasonOf(failure));
    }
  }

  const folderFiles = {
    async locate(name) {
      try {
        await source.dir.getFileHandle(name);
        return name;
      } catch (failure) {
        if (failure.name !== 'NotFoundError') return name;
      }
      // ASCII letters only, as the terminal editor matches names.
      const lower = (text) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());
      for await (const [entry, handle] of source.dir.entries())
        if (handle.kind === 'file' && lower(entry) === lower(name)) return entry;
      return name;
    },
    read: (name, capacity) => withReason(async () => {
      const file = await (await source.dir.getFileHandle(name)).getFile();
      return new Uint8Array(await file.slice(0, capacity).arrayBuffer());
    }),
    // Written whole and committed in one step: the browser swaps the new
    // contents in at close(), and a failed write leaves the file as it was.
    write: (name, data) => withReason(async () => {
      const handle = await source.dir.getFileHandle(name, { create: true });
      const writable = await handle.createWritable();
      try {
        await writable.write(data);
      } catch (failure) {
        await writable.abort().catch(() => {});
        throw failure;
      }
      await writable.close();
    }),
    folder: () => source.dir.name,
  };

  function download(name, data, type) {
    const url = URL.createObjectURL(new Blob([data], { type }));
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }

  // The chosen file is all the page can read, and only as it was when it
  // was first read (the browser refuses a read of a file changed since it
  // was chosen): no more than the program asks for, however large the
  // file. Its save is two downloads, the backup first, as the terminal
  // editor writes them; nothing found on disk is merged: the page says
  // what to copy where. Once saved, the page's copy of the file is what
  // the save gave, so that the text modes and Start again show the file
  // as it is once the downloads are in place.
  const chosenFile = {
    locate: async (name) => name,
    read: (name, capacity) => withReason(async () => {
      if (name !== source.file.name) throw new Error('no such file');
      if (!source.whole && !(source.bytes && source.bytes.length >= capacity)) {
        source.bytes = new Uint8Array(await source.file.slice(0, capacity).arrayBuffer());
        source.whole = source.bytes.length < capacity;
      }
      return source.bytes.subarray(0, capacity);
    }),
    write: async (name, data) => {
      downloads.set(name, data);
    },
    folder: () => '',
  };

  // The downloads of a save, in the order of their first write; the page's
  // copy of the file then holds what the save wrote to it.
  function startDownloads() {
    for (const [name, data] of downloads) {
      download(name, data, 'application/octet-stream');
      if (name === source.file.name) Object.assign(source, { bytes: data, whole: true });
    }
  }

  const files = () => (source.kind === 'folder' ? folderFiles : chosenFile);

  // --- Runs: each opened file (or Start again) is one run of the editor.
  // The program asks for a run when it starts and after each run's end,
  // when it may still be finishing the one before: a run started before it
  // asks waits for it, and what the program gives before then (the text
  // modes of the run before) is not this run's.
  let runWaiter = null;
  let runWaiting = null;
  let runsStarted = 0;
  let programRun = 0;
  let textModes = null;

  function startRun() {
    downloads.clear();
    unsaved = false;
    textModes = null;
    $('export').disabled = true;
    $('check').disabled = true;
    codesTaken = 0;
    keys.length = 0;
    $('closing').textContent = '';
    $('notes').textContent = '';
    $('findings').hidden = true;
    $('again').hidden = true;
    for (const id of ['open-folder', 'open-file', 'open-chosen']) $(id).disabled = true;
    running = true;
    const where = source.kind === 'folder' ? ` in the folder ${source.dir.name}` : '';
    $('status').textContent = `Editing ${source.name}${where}. ESC on the summary saves, ` +
      'F10 leaves without saving.';
    ++runsStarted;
    // The page names its file after "--": a POSIX name, as it is in the folder.
    runWaiting = ['quelm', '--', source.name];
    if (runWaiter) runWaiter();
  }

  function savedNote() {
    if (source.kind !== 'file' || downloads.size === 0) return '';
    const names = [...downloads.keys()];
    // A file that is its own backup is written twice: one download.
    if (names.length === 1)
      return `Your browser downloaded ${names[0]}. Copy it into the game's folder, over the ` +
        'old one.';
    return `Your browser downloaded ${names.join(' and ')}. Copy them into the game's ` +
      `folder: ${source.name} over the old one; the backup keeps the file as it was read. ` +
      '(A browser that asks whether this page may download several files must be let: the ' +
      'save is both files.)';
  }

  function end(run) {
    running = false;
    keyWaiter = null;
    startDownloads();
    $('closing').textContent = run.closing;
    $('notes').textContent = run.notes;
    $('again').hidden = false;
    for (const id of ['open-folder', 'open-file', 'open-chosen']) $(id).disabled = false;
    $('status').textContent = savedNote() || 'The editor has ended. Start again, or open ' +
      'another file.';
  }

  window.quelmHost = {
    glyphs(list) {
      glyphs = list.map((codePoint) => String.fromCodePoint(codePoint));
      // Typed characters as the bytes that show them; a blank is 0x20.
      list.forEach((codePoint, byte) => {
        if (byte !== 0 && !byteOfCodePoint.has(codePoint)) byteOfCodePoint.set(codePoint, byte);
      });
    },
    nextRun: () => new Promise((wake) => {
      runWaiter = () => {
        if (!runWaiting) return;
        runWaiter = null;
        programRun = runsStarted;
        wake(runWaiting);
        runWaiting = null;
      };
      runWaiter();
    }),
    show,
    unsaved: (flag) => { unsaved = flag; },
    // After the next frame is painted: the frame, then a task after it.
    paint: () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))),
    // A promise always, a key already queued too: the program waits on it.
    nextKey() {
      ++codesTaken;
      if (keys.length > 0) return Promise.resolve(keys.shift());
      return new Promise((wake) => { keyWaiter = wake; });
    },
    locate: (name) => files().locate(name),
    read: (name, capacity) => files().read(name, capacity),
    write: (name, data) => files().write(name, data),
    folder: () => files().folder(),
    textModes(results) {
      if (programRun !== runsStarted) return;
      textModes = { ...results, name: source.name };
      $('export').disabled = results.exportStatus !== 0;
      $('check').disabled = false;
    },
    end,
  };

  // --- Opening.
  async function openFolder(dir) {
    const saves = [];
    for await (const [name, handle] of dir.entries())
      if (handle.kind === 'file' && /\.wld$/i.test(name)) saves.push(name);
    saves.sort();
    if (saves.length === 0) {
      $('status').textContent = `There is no .WLD file in the folder ${dir.name}.`;
      return;
    }
    const list = $('save-files');
    list.replaceChildren(...saves.map((name) => new Option(name, name)));
    const usual = saves.find((name) => name.toUpperCase() === 'SAVEGAME.WLD');
    $('choose').hidden = saves.length === 1;
    source = { kind: 'folder', dir, name: usual || saves[0] };
    list.value = source.name;
    if (usual) {
      startRun();
    } else {
      $('status').textContent = `There is no SAVEGAME.WLD in the folder ${dir.name}: choose ` +
        'the save file to open.';
    }
  }

  $('open-folder').addEventListener('click', async () => {
    try {
      await openFolder(await window.showDirectoryPicker({ mode: 'readwrite' }));
    } catch (failure) {
      if (failure.name !== 'AbortError') $('status').textContent = reasonOf(failure);
    }
  });
  if (!window.showDirectoryPicker) {
    $('open-folder').hidden = true;
    $('status').textContent = 'This browser cannot open a folder: open SAVEGAME.WLD below. ' +
      'The save then comes as two downloads, SAVEGAME.WBK and SAVEGAME.WLD, to copy into the ' +
      "game's folder (let the page download several files if the browser asks).";
  }

  $('open-chosen').addEventListener('click', () => {
    if (!source || source.kind !== 'folder' || running) return;
    source = { ...source, name: $('save-files').value };
    startRun();
  });

  $('open-file').addEventListener('change', (event) => {
    const file = event.target.files[0];
    // Emptied, so that choosing the same file again starts a run again.
    event.target.value = '';
    if (!file || running) return;
    $('choose').hidden = true;
    source = { kind: 'file', file, name: file.name, bytes: null, whole: false };
    startRun();
  });

  $('again').addEventListener('click', () => {
    if (source && !running) startRun();
  });

  $('export').addEventListener('click', () => {
    if (textModes && textModes.exportStatus === 0)
      download(`${textModes.name}.json`, textModes.exportOut, 'application/json');
  });

  $('check').addEventListener('click', () => {
    if (!textModes) return;
    const lines = (textModes.checkOut + textModes.checkErr).split('\n').filter((l) => l !== '');
    const list = document.createElement('ul');
    for (const line of lines.length > 0 ? lines : [`${textModes.name}: nothing found`]) {
      const item = document.createElement('li');
      item.textContent = line;
      list.appendChild(item);
    }
    $('findings').replaceChildren(list);
    $('findings').hidden = false;
  });

  // For tests and the benchmark: a folder handed in as if picked (a picker
  // cannot be automated), such as the origin-private one; and where the
  // run stands: 'waiting' for a key with none queued (after `taken` key
  // codes asked for, the one waited for included), 'ended', or 'busy'.
  window.quelmPage = {
    openFolder,
    state: () => (!running ? (source ? 'ended' : 'idle')
      : keyWaiter && keys.length === 0 ? 'waiting' : 'busy'),
    taken: () => codesTaken,
  };

  createQuelm({ quelmHost: window.quelmHost }).catch((failure) => {
    $('status').textContent = `The editor could not start in this browser: ${reasonOf(failure)}`;
  });
})();
