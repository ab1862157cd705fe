// The page in Debian's chromium, driven by puppeteer-core: every screen of
// its sessions against the native editor's screen_trace (glyphs, computed
// colours, cursor), each class of key as the DOS codes the editor expects,
// the game's folder opened and saved through the File System Access API
// (an origin-private folder handed in through the page's test hook, since
// a picker cannot be automated; served on 127.0.0.1), the merge question
// after the file changed meanwhile, the download fallback of a file opened
// from disk, the export and the findings, and no page error, console error
// or request beyond the page itself.
//
// Usage: node page_test.js NATIVE_BUILD PAGE
// (NATIVE_BUILD holds screen_trace, quelm and make_demo_save.)
// Prints "N passed, M failed" and exits 1 when a check fails.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { launchChromium } = require('./chromium');

const [nativeBuild, pagePath] = process.argv.slice(2).map((p) => path.resolve(p));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quelm-page-'));
const kPalette = ['#000', '#00a', '#0a0', '#0aa', '#a00', '#a0a', '#a50', '#aaa', '#555', '#55f',
  '#5f5', '#5ff', '#f55', '#f5f', '#ff5', '#fff'].map((hex) => {
  const [r, g, b] = [1, 2, 3].map((i) => parseInt(hex[i] + hex[i], 16));
  return `rgb(${r}, ${g}, ${b})`;
});

// --- The native reference: screen_trace's screen at every key asked for.

function demoSave() {
  const file = path.join(scratch, 'demo.wld');
  childProcess.execFileSync(path.join(nativeBuild, 'make_demo_save'), [file]);
  return fs.readFileSync(file);
}

function parseTrace(text) {
  const lines = text.split('\n');
  const screens = [];
  let status = null;
  for (let at = 0; at < lines.length; ++at) {
    const head = /^screen (\d+) (\d+)$/.exec(lines[at]);
    if (head) {
      const rows = lines.slice(at + 1, at + 26).map((line) => ({
        attrs: line.slice(0, 160), glyphs: [...line.slice(161)],
      }));
      screens.push({ cursor: [Number(head[1]), Number(head[2])], rows });
      at += 25;
    } else if (/^end \d+$/.test(lines[at])) {
      status = Number(lines[at].slice(4));
    }
  }
  return { screens, status };
}

// Polls a visible state of another process until it holds.
async function until(holds) {
  while (!holds()) await new Promise((resolve) => setImmediate(resolve));
}

// Whether the process waits in a read of standard input (system call 0 on
// descriptor 0), and how many bytes it has read so far.
const readingInput = (pid) => {
  const fields = fs.readFileSync(`/proc/${pid}/syscall`, 'utf8').split(' ');
  return fields[0] === '0' && fields[1] === '0x0';
};
const bytesRead = (pid) => Number(/rchar: (\d+)/.exec(fs.readFileSync(`/proc/${pid}/io`, 'utf8'))[1]);

// Runs screen_trace in a folder of its own on `files` with the session's
// codes; `change` replaces (or removes) the save file before the codes from
// `change.at`.
async function nativeRun(files, codes, change, name = 'SAVEGAME.WLD') {
  return nativeRunIn(nativeFolder(files), codes, change, name);
}

function nativeFolder(files) {
  const folder = fs.mkdtempSync(path.join(scratch, 'native-'));
  for (const [name, data] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), data);
  return folder;
}

async function nativeRunIn(folder, codes, change, name = 'SAVEGAME.WLD') {
  const trace = childProcess.spawn(path.join(nativeBuild, 'screen_trace'), ['--', name],
    { cwd: folder, stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  trace.stdout.setEncoding('utf8');
  trace.stdout.on('data', (chunk) => { out += chunk; });
  const done = new Promise((resolve) => trace.on('close', resolve));
  if (change) {
    // The file changes once the trace has taken the codes before the
    // change and waits in its read for the next one.
    await until(() => readingInput(trace.pid));
    const before = bytesRead(trace.pid);
    trace.stdin.write(Buffer.from(codes.slice(0, change.at)));
    await until(() => readingInput(trace.pid) && bytesRead(trace.pid) >= before + change.at);
    // No data: the file is removed.
    if (change.data) fs.writeFileSync(path.join(folder, 'SAVEGAME.WLD'), change.data);
    else fs.unlinkSync(path.join(folder, 'SAVEGAME.WLD'));
  }
  trace.stdin.write(Buffer.from(codes.slice(change ? change.at : 0)));
  trace.stdin.end();
  await done;
  const result = parseTrace(out);
  // The files of the folder; one too large to read is its size.
  result.files = {};
  for (const name of fs.readdirSync(folder)) {
    const file = path.join(folder, name);
    const size = fs.statSync(file).size;
    result.files[name] = size < 2 ** 24 ? fs.readFileSync(file) : size;
  }
  return result;
}

// --- The page.

const failures = [];
let passed = 0;

async function check(name, work) {
  if (process.env.QUELM_PAGE_TEST_DEBUG) console.log(`running: ${name}`);
  try {
    await work();
    ++passed;
  } catch (error) {
    failures.push(name);
    console.log(`FAILED: ${name}\n    ${String(error && error.stack || error).split('\n').join('\n    ')}`);
  }
}

function serve() {
  const page = fs.readFileSync(pagePath);
  const server = http.createServer((request, response) => {
    if (request.url === '/quelm.html') {
      response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
      response.end(page);
    } else {
      response.writeHead(404);
      response.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// A page that fails the run on any page error, console error or request
// other than the page itself (and the data: URL of the program inside it,
// and the blob: URLs of its downloads).
async function openPage(browser, url) {
  const page = await browser.newPage();
  const trouble = [];
  page.on('pageerror', (error) => trouble.push(`page error: ${error.message}`));
  if (process.env.QUELM_PAGE_TEST_DEBUG) page.on('console', (m) => console.log(`page: ${m.text()}`));
  page.on('console', (message) => {
    if (message.type() === 'error') trouble.push(`console error: ${message.text()}`);
  });
  page.on('request', (request) => {
    const asked = request.url();
    if (asked !== url && !/^(blob|data):/.test(asked)) trouble.push(`request: ${asked}`);
  });
  await page.goto(url);
  await page.waitForFunction(() => window.quelmPage && window.quelmHost);
  page.trouble = trouble;
  return page;
}

// What the grid shows: each cell's glyph, computed colours and cursor.
function readGrid(page) {
  return page.evaluate(() => {
    const rows = [...document.querySelectorAll('#screen > div')];
    let cursor = null;
    const grid = rows.map((row, r) => [...row.children].map((cell, c) => {
      if (cell.classList.contains('cursor')) cursor = [r, c];
      const style = getComputedStyle(cell);
      return [cell.textContent, style.color, style.backgroundColor, cell.classList.contains('blink')];
    }));
    return { rows: rows.length, columns: rows.map((row) => row.children.length), grid, cursor };
  });
}

async function expectScreen(page, expected, what) {
  const shown = await readGrid(page);
  assert.strictEqual(shown.rows, 25, `${what}: 25 rows`);
  assert.ok(shown.columns.every((n) => n === 80), `${what}: 80 cells a row`);
  for (let r = 0; r < 25; ++r) {
    for (let c = 0; c < 80; ++c) {
      const [text, color, background, blink] = shown.grid[r][c];
      const attr = parseInt(expected.rows[r].attrs.slice(2 * c, 2 * c + 2), 16);
      const where = `${what}: row ${r + 1} column ${c + 1}`;
      assert.strictEqual(text, expected.rows[r].glyphs[c], `${where}: glyph`);
      assert.strictEqual(background, kPalette[(attr >> 4) & 7], `${where}: background`);
      assert.strictEqual(blink, (attr & 0x80) !== 0, `${where}: blinking`);
      if (!blink) assert.strictEqual(color, kPalette[attr & 15], `${where}: foreground`);
    }
  }
  const [row, column] = expected.cursor;
  const inside = row >= 0 && row < 25 && column >= 0 && column < 80;
  assert.deepStrictEqual(shown.cursor, inside ? [row, column] : null, `${what}: cursor`);
}

// Presses each key of `keys` (a puppeteer key name, or [modifier, key])
// and compares the screen the page then waits on with the trace's;
// `before[i]` is done before key i is pressed. The run ends with the last
// key, unless `ends` is false.
async function playSession(page, trace, keys, before = {}, { ends = true } = {}) {
  let taken = 0;
  await page.waitForFunction(() => ['waiting', 'ended'].includes(window.quelmPage.state()));
  if (await page.evaluate(() => window.quelmPage.state()) === 'ended') {
    // A run that ends before its first key: its final screen.
    assert.strictEqual(trace.screens.length, 1, 'the native run too ends before a key');
    await expectScreen(page, trace.screens[0], 'the final screen');
    return;
  }
  await expectScreen(page, trace.screens[0], 'the first screen');
  for (const [index, key] of keys.entries()) {
    if (before[index]) await before[index]();
    if (Array.isArray(key)) {
      await page.keyboard.down(key[0]);
      await page.keyboard.press(key[1]);
      await page.keyboard.up(key[0]);
    } else {
      await page.keyboard.press(key.key);
    }
    taken += key.codes ? key.codes.length : key[2].length;
    const name = key.key || key.slice(0, 2).join('+');
    if (process.env.QUELM_PAGE_TEST_DEBUG) console.log(`key ${index + 1}: ${name}`);
    await page.waitForFunction((n) => window.quelmPage.state() === 'ended' ||
      (window.quelmPage.state() === 'waiting' && window.quelmPage.taken() === n + 1),
    { timeout: 10000 }, taken).catch(async () => {
      const [state, got] = await page.evaluate(() => [window.quelmPage.state(), window.quelmPage.taken()]);
      throw new Error(`after key ${index + 1} (${name}): ${taken} codes sent, the page is ${state} ` +
        `after taking ${got}`);
    });
    const state = await page.evaluate(() => window.quelmPage.state());
    const expected = state === 'ended' ? trace.screens[trace.screens.length - 1] : trace.screens[taken];
    await expectScreen(page, expected, `after key ${index + 1} (${name})`);
  }
  assert.strictEqual(await page.evaluate(() => window.quelmPage.state()) === 'ended', ends,
    ends ? 'the run ended' : 'the run goes on');
}

// Whether leaving the page now would ask first.
function leavingAsks(page) {
  return page.evaluate(() => {
    const event = new Event('beforeunload', { cancelable: true });
    window.dispatchEvent(event);
    return event.defaultPrevented;
  });
}

async function expectLeaving(page, asks, what) {
  assert.strictEqual(await leavingAsks(page), asks, `leaving ${asks ? 'asks' : 'does not ask'} ${what}`);
}

// Keys as the page must deliver them: the puppeteer key and its DOS codes.
const K = (key, ...codes) => ({ key, codes });
const kUp = K('ArrowUp', 0, 0x48), kDown = K('ArrowDown', 0, 0x50);
const kLeft = K('ArrowLeft', 0, 0x4b), kRight = K('ArrowRight', 0, 0x4d);
const kPgUp = K('PageUp', 0, 0x49), kPgDn = K('PageDown', 0, 0x51);
const kEsc = K('Escape', 0x1b), kEnter = K('Enter', 0x0d);
const kF1 = K('F1', 0, 0x3b), kF2 = K('F2', 0, 0x3c), kF3 = K('F3', 0, 0x3d);
const kF6 = K('F6', 0, 0x40), kF10 = K('F10', 0, 0x44);
const ch = (c) => K(c, c.charCodeAt(0));
const codesOf = (keys) => keys.flatMap((key) => key.codes || key[2]);

// Every screen and every class of key: digits, the arithmetic keys, arrows,
// PgUp/PgDn, Home/End/Insert/Delete (nothing on these screens), F1, F2,
// F3, F6, F10 and its question, Enter, ESC, Tab, Backspace, a scan code
// typed as a letter, Alt with a letter.
const kTour = [
  ch('0'), kDown, kDown, kDown, ch('+'), ch('+'), ch('*'), ch('/'), ch('='), kF3, ch('-'), kRight,
  kRight, kLeft, kUp, K('Home', 0, 0x47), K('End', 0, 0x4f), K('Insert', 0, 0x52),
  K('Delete', 0, 0x53), K('Tab', 0x09), K('Backspace', 0x08), kPgDn, kPgUp, kF1, ch('x'), kEsc,
  kF2, kPgDn, kPgUp, kEsc, ch('6'), kF6, ch('P'), kEsc, kDown, kUp, ch('+'), ch('-'),
  ['Alt', 'KeyX', [0, 0x2d]], kEnter, kEsc, kF10, ch('n'), kEsc,
];

// The origin-private folder emptied, then holding `files`: it outlives a
// page, as a real folder does.
async function opfsFolder(page, files) {
  await page.evaluate(async () => {
    const dir = await navigator.storage.getDirectory();
    for await (const name of dir.keys()) await dir.removeEntry(name);
  });
  for (const [name, data] of Object.entries(files)) await opfsWrite(page, name, data);
}

function opfsWrite(page, name, bytes) {
  return page.evaluate(async (name, data) => {
    const dir = await navigator.storage.getDirectory();
    const writable = await (await dir.getFileHandle(name, { create: true })).createWritable();
    await writable.write(new Uint8Array(data));
    await writable.close();
  }, name, [...bytes]);
}

async function opfsFiles(page) {
  const files = await page.evaluate(async () => {
    const dir = await navigator.storage.getDirectory();
    const out = {};
    for await (const [name, handle] of dir.entries())
      out[name] = [...new Uint8Array(await (await handle.getFile()).arrayBuffer())];
    return out;
  });
  return Object.fromEntries(Object.entries(files).map(([name, data]) => [name, Buffer.from(data)]));
}

function expectFiles(got, expected, what) {
  assert.deepStrictEqual(Object.keys(got).sort(), Object.keys(expected).sort(), `${what}: the files`);
  for (const name of Object.keys(expected))
    assert.ok(got[name].equals(expected[name]), `${what}: ${name} as the native editor wrote it`);
}

async function openOpfsFolder(page) {
  await page.evaluate(async () => window.quelmPage.openFolder(await navigator.storage.getDirectory()));
}

async function main() {
  const demo = demoSave();
  const server = await serve();
  const served = `http://127.0.0.1:${server.address().port}/quelm.html`;
  const browser = await launchChromium();
  try {
    await check('folder: every screen and key class, saved through the API', async () => {
      const trace = await nativeRun({ 'SAVEGAME.WLD': demo }, codesOf(kTour));
      const page = await openPage(browser, served);
      await opfsFolder(page, { 'SAVEGAME.WLD': demo });
      await openOpfsFolder(page);
      // Leaving asks first exactly while the run has edits that no save took.
      await playSession(page, trace, kTour, {
        0: () => expectLeaving(page, false, 'on the first screen'),
        4: () => expectLeaving(page, false, 'after keys that changed nothing'),
        5: () => expectLeaving(page, true, 'after an edit'),
        [kTour.length - 1]: () => expectLeaving(page, true, 'while the edits are not saved'),
      });
      await expectLeaving(page, false, 'after the save');
      expectFiles(await opfsFiles(page), trace.files, 'the folder');
      assert.strictEqual(await page.$eval('#closing', (e) => e.textContent),
        'quelm: saved SAVEGAME.WLD; the file as it was read is in SAVEGAME.WBK');
      // Start again: the saved file, and F10 with nothing changed.
      await page.click('#again');
      const again = await nativeRun(trace.files, [0, 0x44]);
      await playSession(page, again, [kF10], { 0: () => expectLeaving(page, false, 'with nothing changed') });
      assert.strictEqual(await page.$eval('#closing', (e) => e.textContent),
        'quelm: nothing changed; no file written');
      assert.deepStrictEqual(page.trouble, []);
      await page.close();
    });

    await check('folder: the file changed meanwhile, the merge question, yes', async () => {
      const changed = Buffer.from(demo);
      changed[3 * 828 + 40] ^= 1;
      const keys = [ch('0'), ch('+'), kEsc, kEsc, ch('y')];
      const trace = await nativeRun({ 'SAVEGAME.WLD': demo }, codesOf(keys), { at: 3, data: changed });
      const page = await openPage(browser, served);
      await opfsFolder(page, { 'SAVEGAME.WLD': demo });
      await openOpfsFolder(page);
      await playSession(page, trace, keys, {
        3: () => opfsWrite(page, 'SAVEGAME.WLD', changed),
        4: () => expectLeaving(page, true, 'on the merge question, the edits not yet saved'),
      });
      expectFiles(await opfsFiles(page), trace.files, 'the folder');
      assert.strictEqual(await page.$eval('#closing', (e) => e.textContent),
        'quelm: saved SAVEGAME.WLD with the changes made on disk to game 3 merged in; the file ' +
        'as changed on disk is in SAVEGAME.WBK');
      assert.deepStrictEqual(page.trouble, []);
      await page.close();
    });

    await check('folder: no SAVEGAME.WLD, another .WLD chosen in it', async () => {
      const page = await openPage(browser, served);
      await opfsFolder(page, { 'game1.wld': demo, 'OTHER.WLD': demo, 'notes.txt': Buffer.from('x') });
      await openOpfsFolder(page);
      assert.match(await page.$eval('#status', (e) => e.textContent), /no SAVEGAME\.WLD/);
      assert.deepStrictEqual(await page.$$eval('#save-files option', (o) => o.map((e) => e.value)),
        ['OTHER.WLD', 'game1.wld'], 'the .WLD files of the folder');
      await page.select('#save-files', 'game1.wld');
      await page.click('#open-chosen');
      const keys = [ch('0'), ch('+'), kEsc, kEsc];
      const trace = await nativeRun({ 'game1.wld': demo }, codesOf(keys), null, 'game1.wld');
      await playSession(page, trace, keys);
      const files = await opfsFiles(page);
      expectFiles({ 'game1.wld': files['game1.wld'], 'game1.wbk': files['game1.wbk'] },
        trace.files, 'the folder');
      assert.ok(files['OTHER.WLD'].equals(demo), 'the other file untouched');
      assert.strictEqual(await page.$eval('#closing', (e) => e.textContent),
        'quelm: saved game1.wld; the file as it was read is in game1.wbk');
      assert.deepStrictEqual(page.trouble, []);
      await page.close();
    });

    await check('from disk: a chosen file saved as two downloads; export and findings', async () => {
      const chosen = path.join(scratch, 'chosen');
      fs.mkdirSync(chosen);
      const damaged = Buffer.from(demo);
      damaged.fill(0xff, 828 + 30, 828 + 200);
      fs.writeFileSync(path.join(chosen, 'SAVEGAME.WLD'), damaged);
      const keys = [ch('0'), ch('+'), kEsc, kEsc];
      const trace = await nativeRun({ 'SAVEGAME.WLD': damaged }, codesOf(keys));
      const page = await openPage(browser, `file://${pagePath}`);
      let downloads = await downloadInto(browser);
      const input = await page.$('#open-file');
      await input.uploadFile(path.join(chosen, 'SAVEGAME.WLD'));
      // The text modes of the file as it was opened, while the editor runs
      // (a click on a button leaves the keys to the editor).
      await page.waitForFunction(() => window.quelmPage.state() === 'waiting' &&
        !document.getElementById('check').disabled);
      await expectTextModes(page, downloads, damaged, 'the file opened');
      await playSession(page, trace, keys);
      const saved = { 'SAVEGAME.WBK': trace.files['SAVEGAME.WBK'], 'SAVEGAME.WLD': trace.files['SAVEGAME.WLD'] };
      await waitForFiles(downloads, Object.keys(saved));
      const got = readFolder(downloads);
      delete got['SAVEGAME.WLD.json'];
      expectFiles(got, saved, 'the downloads');
      assert.match(await page.$eval('#status', (e) => e.textContent), /downloaded SAVEGAME\.WBK and SAVEGAME\.WLD/);
      // Then the page's file is the one saved: its text modes, and Start again.
      downloads = await downloadInto(browser);
      await page.waitForFunction(() => !document.getElementById('check').disabled);
      await expectTextModes(page, downloads, saved['SAVEGAME.WLD'], 'the file saved');
      await page.click('#again');
      await playSession(page, await nativeRun({ 'SAVEGAME.WLD': saved['SAVEGAME.WLD'] }, [0x1b]), [kEsc]);
      assert.strictEqual(await page.$eval('#closing', (e) => e.textContent),
        'quelm: nothing changed; no file written');
      assert.deepStrictEqual(page.trouble, []);
      await page.close();
    });
    await check('folder: the save file removed meanwhile is written anew', async () => {
      const keys = [ch('0'), ch('+'), kEsc, kEsc];
      const trace = await nativeRun({ 'SAVEGAME.WLD': demo }, codesOf(keys), { at: 3, data: null });
      const page = await openPage(browser, served);
      await opfsFolder(page, { 'SAVEGAME.WLD': demo });
      await openOpfsFolder(page);
      await playSession(page, trace, keys, {
        3: () => page.evaluate(async () => (await navigator.storage.getDirectory()).removeEntry('SAVEGAME.WLD')),
      });
      expectFiles(await opfsFiles(page), trace.files, 'the folder');
      assert.deepStrictEqual(page.trouble, []);
      await page.close();
    });

    await check('folder: Start again at once after the save', async () => {
      const keys = [ch('0'), ch('+'), kEsc];
      const trace = await nativeRun({ 'SAVEGAME.WLD': demo }, codesOf([...keys, kEsc]));
      const page = await openPage(browser, served);
      await opfsFolder(page, { 'SAVEGAME.WLD': demo });
      await openOpfsFolder(page);
      await playSession(page, trace, keys, {}, { ends: false });
      // The button pressed as soon as the closing line shows, while the
      // program still reads the saved file for the text modes.
      await page.evaluate(() => {
        new MutationObserver((changes, observer) => {
          observer.disconnect();
          document.getElementById('again').click();
        }).observe(document.getElementById('closing'), { childList: true, characterData: true, subtree: true });
      });
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => window.quelmPage.state() === 'waiting' && window.quelmPage.taken() === 1);
      expectFiles(await opfsFiles(page), trace.files, 'the folder');
      await playSession(page, await nativeRun(trace.files, [0, 0x44]), [kF10]);
      assert.strictEqual(await page.$eval('#closing', (e) => e.textContent),
        'quelm: nothing changed; no file written');
      assert.deepStrictEqual(page.trouble, []);
      await page.close();
    });

    await check('keys: the browser keeps its own, AltGr types a character', async () => {
      // Each key as the browser would report it, whether the page withholds
      // the browser's action, and the DOS codes the editor gets.
      const table = [
        [{ key: 'w', code: 'KeyW', ctrlKey: true }, false, []],
        [{ key: 'ArrowLeft', code: 'ArrowLeft', altKey: true }, false, []],
        [{ key: 'Home', code: 'Home', altKey: true }, false, []],
        [{ key: 'Enter', code: 'Enter', altKey: true }, false, []],
        [{ key: '+', code: 'Equal', metaKey: true }, false, []],
        [{ key: 'F5', code: 'F5' }, false, [0, 0x3f]],
        [{ key: 'F11', code: 'F11' }, false, [0, 0x85]],
        [{ key: 'F12', code: 'F12' }, false, [0, 0x86]],
        [{ key: 'F1', code: 'F1', ctrlKey: true }, false, [0, 0x5e]],
        [{ key: 'd', code: 'KeyD', altKey: true }, false, [0, 0x20]],
        [{ key: 'F4', code: 'F4' }, true, [0, 0x3e]],
        [{ key: 'F9', code: 'F9' }, true, [0, 0x43]],
        [{ key: 'F2', code: 'F2', shiftKey: true }, true, [0, 0x55]],
        [{ key: 'ArrowDown', code: 'ArrowDown' }, true, [0, 0x50]],
        // AltGr, as Windows reports it: Ctrl and Alt with the character.
        [{ key: '+', code: 'BracketRight', ctrlKey: true, altKey: true, modifierAltGraph: true }, true,
          [0x2b]],
        [{ key: '*', code: 'Minus', ctrlKey: true, altKey: true, modifierAltGraph: true }, true, [0x2a]],
      ];
      const codes = [0x30, ...table.flatMap(([, , got]) => got)];
      const trace = await nativeRun({ 'SAVEGAME.WLD': demo }, codes);
      const page = await openPage(browser, served);
      await opfsFolder(page, { 'SAVEGAME.WLD': demo });
      await openOpfsFolder(page);
      await playSession(page, trace, [ch('0')], {}, { ends: false });
      let taken = 1;
      for (const [init, withheld, got] of table) {
        const what = JSON.stringify(init);
        const prevented = await page.evaluate((init) => {
          const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
          document.dispatchEvent(event);
          return event.defaultPrevented;
        }, init);
        assert.strictEqual(prevented, withheld, `${what}: the browser's action ${withheld ? '' : 'not '}withheld`);
        taken += got.length;
        // A code too many shows at the next key that gives one.
        await page.waitForFunction((n) => window.quelmPage.state() === 'waiting' &&
          window.quelmPage.taken() === n + 1, { timeout: 10000 }, taken).catch(() => {
          throw new Error(`${what}: the editor did not take ${got.length} codes`);
        });
      }
      await expectScreen(page, trace.screens[taken], 'after the keys');
      assert.deepStrictEqual(page.trouble, []);
      await page.close();
    });

    await check('from disk: an empty file, a huge one, a file that is its own backup', async () => {
      // A file of 3 GiB (sparse, so that nothing is written) starting with
      // a save: its first screens, then its save refused.
      const huge = (folder) => {
        const file = path.join(folder, 'SAVEGAME.WLD');
        fs.writeFileSync(file, demo);
        fs.truncateSync(file, 3 * 1024 ** 3);
      };
      const edit = [ch('0'), ch('+'), kEsc, kEsc];
      const cases = [
        { what: 'an empty file', name: 'SAVEGAME.WLD', make: Buffer.alloc(0), keys: [ch('0'), kEsc, kF10] },
        { what: 'a file of 3 GiB', name: 'SAVEGAME.WLD', make: huge, keys: edit, ends: false },
        { what: 'a file that is its own backup', name: 'GAME.WBK', make: demo, keys: edit },
      ];
      for (const { what, name, make, keys, ends = true } of cases) {
        const folders = [1, 2].map(() => fs.mkdtempSync(path.join(scratch, 'edge-')));
        for (const folder of folders) {
          if (typeof make === 'function') make(folder);
          else fs.writeFileSync(path.join(folder, name), make);
        }
        const [chosen, native] = folders;
        const trace = await nativeRunIn(native, codesOf(keys), null, name);
        const page = await openPage(browser, `file://${pagePath}`);
        const downloads = await downloadInto(browser);
        await (await page.$('#open-file')).uploadFile(path.join(chosen, name));
        try {
          await playSession(page, trace, keys, {}, { ends });
        } catch (error) {
          throw new Error(`${what}: ${error.message}`);
        }
        if (name === 'GAME.WBK') {
          // Written twice by the save, downloaded once, with the edits.
          await waitForFiles(downloads, [name]);
          expectFiles(readFolder(downloads), { [name]: trace.files[name] }, `${what}: the download`);
          assert.strictEqual(await page.$eval('#closing', (e) => e.textContent),
            'quelm: saved GAME.WBK; it is its own backup, so the file as it was read is not kept');
          assert.match(await page.$eval('#status', (e) => e.textContent), /downloaded GAME\.WBK\. Copy it/);
        } else {
          assert.deepStrictEqual(fs.readdirSync(downloads), [], `${what}: nothing downloaded`);
        }
        assert.deepStrictEqual(page.trouble, [], what);
        await page.close();
        for (const folder of folders) fs.rmSync(folder, { recursive: true });
      }
    });

    await check("the page's policy runs no script but its own", async () => {
      const page = await openPage(browser, served);
      const ran = await page.evaluate(() => {
        const script = document.createElement('script');
        script.textContent = 'window.injected = true;';
        document.body.appendChild(script);
        return window.injected === true;
      });
      assert.strictEqual(ran, false, 'an inline script put into the page does not run');
      assert.ok(page.trouble.length === 1 && /Content Security Policy/.test(page.trouble[0]),
        `the browser refused it: ${page.trouble}`);
      await page.close();
    });
  } finally {
    await browser.close();
    server.close();
  }
  console.log(`${passed} passed, ${failures.length} failed`);
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exitCode = failures.length ? 1 : 0;
}

// The browser's downloads from now on go to a new folder, returned.
async function downloadInto(browser) {
  const folder = fs.mkdtempSync(path.join(scratch, 'downloads-'));
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  return folder;
}

// The native text modes of `file`, as the terminal build gives them.
function nativeTextMode(file, mode) {
  const folder = fs.mkdtempSync(path.join(scratch, 'modes-'));
  fs.writeFileSync(path.join(folder, 'SAVEGAME.WLD'), file);
  return childProcess.spawnSync(path.join(nativeBuild, 'quelm'), [`--${mode}`, '--', 'SAVEGAME.WLD'],
    { cwd: folder, encoding: 'utf8' }).stdout;
}

// Export downloads `file`'s export document into `downloads`; Check lists
// its findings; both as the terminal build gives them.
async function expectTextModes(page, downloads, file, what) {
  await page.click('#export');
  await waitForFiles(downloads, ['SAVEGAME.WLD.json']);
  assert.strictEqual(fs.readFileSync(path.join(downloads, 'SAVEGAME.WLD.json'), 'utf8'),
    nativeTextMode(file, 'export'), `${what}: the export as the terminal build writes it`);
  await page.click('#check');
  const findings = await page.$$eval('#findings li', (items) => items.map((i) => i.textContent));
  const expected = nativeTextMode(file, 'check').split('\n').filter((line) => line !== '');
  assert.ok(expected.length > 0, `${what}: the damaged file has findings`);
  assert.deepStrictEqual(findings, expected, `${what}: --check's findings`);
}

function readFolder(folder) {
  const out = {};
  for (const name of fs.readdirSync(folder)) out[name] = fs.readFileSync(path.join(folder, name));
  return out;
}

// A download is complete once its file is there under its own name (the
// browser writes it under a temporary name first). Ten seconds without it
// fails, with what the folder holds.
async function waitForFiles(folder, names) {
  const watcher = fs.watch(folder);
  let late = false;
  const timer = setTimeout(() => { late = true; watcher.emit('change'); }, 10000);
  try {
    while (!names.every((name) => fs.existsSync(path.join(folder, name)))) {
      if (late) throw new Error(`no ${names.join(' and ')} in ${fs.readdirSync(folder).join(', ')}`);
      await new Promise((resolve) => watcher.once('change', resolve));
    }
  } finally {
    clearTimeout(timer);
    watcher.close();
  }
}

// However the browser or a child hangs, the run ends, failed, in bounded time.
const watchdog = setTimeout(() => {
  console.log('FAILED: the page test did not end within 5 minutes');
  process.exit(1);
}, 300000);
watchdog.unref();
main();
