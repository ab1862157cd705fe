// Debian's chromium, as the page's test and benchmark start it: headless,
// from the PATH, with a fresh profile, and with everything off that would
// reach for the network (which the closed network here refuses, slowly).
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

async function launchChromium() {
  const chromium = childProcess.execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' })
    .trim();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quelm-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`];
  // Chromium's sandbox needs an unprivileged user; as root it refuses to start.
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: chromium, headless: false, args, pipe: true });
  browser.on('disconnected', () => {
    // Chromium may still be writing its profile as it goes: a leftover is
    // only a stale temporary folder.
    try { fs.rmSync(profile, { recursive: true, force: true, maxRetries: 3 }); } catch (error) { /* left */ }
  });
  return browser;
}

module.exports = { launchChromium };
