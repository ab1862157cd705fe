// The page's size, first frame and keys, measured in Debian's headless
// chromium beside the terminal's benchmark (bench/run):
//
// - size: build/web/quelm.html, the one file players download;
// - first frame: from the file input's `change` event to the last change
//   inside #screen before 60 ms of quiet (the summary drawn), the page
//   loaded afresh each time; and the same from the folder handed in (the
//   origin-private one, as a picked folder would be) to the summary;
// - a key: from `keydown` to the last change inside #screen, once the
//   editor waits for its next key, over a script of cursor moves, edits,
//   game changes and screen changes.
//
// Usage: node bench/page_bench.js [--runs N] DEMO_SAVE PAGE
// (scripts/web builds the page; tools/make_demo_save writes the demo.)
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const { launchChromium } = require(path.join(__dirname, '..', 'tests', 'web', 'chromium'));

const args = process.argv.slice(2);
let runs = 20;
if (args[0] === '--runs') {
  runs = Number(args[1]);
  args.splice(0, 2);
}
const [demoPath, pagePath] = args.map((p) => path.resolve(p));

// Installed before the page's own script: the time of every change inside
// #screen, of each keydown, and of the file input's change event.
function instrument() {
  window.quelmTimes = { keydown: 0, change: 0, lastChange: 0 };
  document.addEventListener('keydown', () => { window.quelmTimes.keydown = performance.now(); },
    true);
  document.addEventListener('change', () => { window.quelmTimes.change = performance.now(); }, true);
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => { window.quelmTimes.lastChange = performance.now(); })
      .observe(document.getElementById('screen'),
        { subtree: true, childList: true, characterData: true, attributes: true });
  });
}

const quiet = () => performance.now() - window.quelmTimes.lastChange >= 60 &&
  window.quelmPage.state() === 'waiting';

async function freshPage(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(instrument);
  await page.goto(url);
  await page.waitForFunction(() => window.quelmPage && window.quelmHost);
  return page;
}

async function firstFrameFromFile(browser, url) {
  const page = await freshPage(browser, url);
  await (await page.$('#open-file')).uploadFile(demoPath);
  await page.waitForFunction(quiet, { polling: 10 });
  const ms = await page.evaluate(() => window.quelmTimes.lastChange - window.quelmTimes.change);
  await page.close();
  return ms;
}

async function firstFrameFromFolder(browser, url, demo) {
  const page = await freshPage(browser, url);
  await page.evaluate(async (data) => {
    const dir = await navigator.storage.getDirectory();
    const writable = await (await dir.getFileHandle('SAVEGAME.WLD', { create: true })).createWritable();
    await writable.write(new Uint8Array(data));
    await writable.close();
  }, [...demo]);
  const ms = await page.evaluate(async () => {
    const dir = await navigator.storage.getDirectory();
    const started = performance.now();
    await window.quelmPage.openFolder(dir);
    await new Promise((resolve) => {
      const poll = () => (performance.now() - window.quelmTimes.lastChange >= 60 &&
        window.quelmPage.state() === 'waiting' ? resolve() : setTimeout(poll, 5));
      poll();
    });
    return window.quelmTimes.lastChange - started;
  });
  await page.close();
  return ms;
}

// Open game 1, move through every section, step values, change games,
// the help and last-mission screens, and back: each key alone.
const kScript = ['1', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'ArrowRight', 'ArrowRight', 'ArrowRight',
  'ArrowDown', '+', '*', '-', '/', 'ArrowLeft', 'ArrowLeft', 'PageDown', 'PageDown', 'PageUp', 'F1',
  'Escape', 'F2', 'PageDown', 'Escape', 'ArrowRight', 'ArrowDown', '=', 'Escape', 'ArrowDown',
  'ArrowUp', 'Enter', 'Escape'];

async function keyTimes(browser, url) {
  const page = await freshPage(browser, url);
  await (await page.$('#open-file')).uploadFile(demoPath);
  await page.waitForFunction(() => window.quelmPage.state() === 'waiting');
  const times = [];
  for (let round = 0; round < runs; ++round) {
    for (const key of kScript) {
      const taken = await page.evaluate(() => window.quelmPage.taken());
      await page.keyboard.press(key);
      await page.waitForFunction((n) => window.quelmPage.state() === 'ended' ||
        (window.quelmPage.state() === 'waiting' && window.quelmPage.taken() > n),
      { polling: 'raf' }, taken);
      // An ESC on the summary ends the run: the next starts again, untimed.
      if (await page.evaluate(() => window.quelmPage.state()) === 'ended') {
        await page.click('#again');
        await page.waitForFunction(() => window.quelmPage.state() === 'waiting');
        continue;
      }
      times.push(await page.evaluate(() => window.quelmTimes.lastChange - window.quelmTimes.keydown));
    }
  }
  await page.close();
  return times;
}

function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const f = (ms) => `${ms.toFixed(1)} ms`;
  return `median ${f(at(0.5))}, 95th percentile ${f(at(0.95))}, max ${f(sorted[sorted.length - 1])}` +
    ` (${values.length} samples)`;
}

async function main() {
  const demo = fs.readFileSync(demoPath);
  const html = fs.readFileSync(pagePath);
  const server = http.createServer((request, response) => {
    response.writeHead(request.url === '/quelm.html' ? 200 : 404,
      { 'Content-Type': 'text/html; charset=utf-8' });
    response.end(request.url === '/quelm.html' ? html : '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/quelm.html`;
  const browser = await launchChromium();
  try {
    console.log(`page: ${html.length} bytes (${(html.length / 1000).toFixed(1)} KB; target 400 KB)`);
    const fromFile = [], fromFolder = [];
    for (let i = 0; i < runs; ++i) {
      fromFile.push(await firstFrameFromFile(browser, url));
      fromFolder.push(await firstFrameFromFolder(browser, url, demo));
    }
    console.log(`first frame from the file input: ${summary(fromFile)}; target 100 ms`);
    console.log(`first frame from the folder: ${summary(fromFolder)}; target 100 ms`);
    console.log(`a key: ${summary(await keyTimes(browser, url))}; target 16 ms`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
