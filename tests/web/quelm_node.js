// The page's program run headless under node, as the native editor runs
// headless: the command line's words after this script's name, every byte
// of standard input one DOS key code, the files in the current folder, the
// final screen on standard output and the notes on standard error, the
// run's status as the exit status. The host is the page's, with node's file
// system in place of the browser's folder.
//
// Usage: node quelm_node.js MODULE [WORD...] <keys
// QUELM_NODE_TEXT_MODES: a file that receives the text modes' results for
// a run whose words are "-- NAME", as JSON ({exportOut, exportErr,
// exportStatus, checkOut, checkErr, checkStatus}).
// QUELM_NODE_CHANGE: a file copied over QUELM_NODE_CHANGED when the editor
// first waits for a key, as another program would change the save file
// while the editor runs.
'use strict';
const fs = require('fs');
const path = require('path');

const [modulePath, ...words] = process.argv.slice(2);
const keys = fs.readFileSync(0);
let nextKey = 0;
let runs = 0;
let changeDone = !process.env.QUELM_NODE_CHANGE;

function reasonOf(error) {
  switch (error.code) {
    case 'ENOENT': return 'no such file';
    case 'EACCES': case 'EPERM': return 'permission denied';
    case 'EISDIR': return 'a folder';
    default: return error.message;
  }
}

// Each component as typed, or else the one of its folder that matches it
// ignoring case (ASCII letters), as the terminal editor finds a POSIX name.
function locate(name) {
  const lower = (text) => text.replace(/[A-Z]/g, (c) => c.toLowerCase());
  let found = name.startsWith('/') ? '/' : '';
  for (const part of name.split('/').filter((p) => p !== '')) {
    const here = path.join(found || '.', part);
    if (!fs.existsSync(here)) {
      let entries = [];
      try { entries = fs.readdirSync(found || '.'); } catch (error) { /* kept as given */ }
      const match = entries.find((entry) => lower(entry) === lower(part));
      found = path.join(found, match || part);
    } else {
      found = found ? path.join(found, part) : part;
    }
  }
  return found || name;
}

const host = {
  glyphs() {},
  async nextRun() {
    return runs++ === 0 ? ['quelm', ...words] : null;
  },
  show() {},
  unsaved() {},
  paint: () => new Promise((done) => setImmediate(done)),
  async nextKey() {
    if (!changeDone) {
      fs.copyFileSync(process.env.QUELM_NODE_CHANGE, process.env.QUELM_NODE_CHANGED);
      changeDone = true;
    }
    return nextKey < keys.length ? keys[nextKey++] : -1;
  },
  async locate(name) {
    return locate(name);
  },
  async read(name, capacity) {
    let fd;
    try {
      fd = fs.openSync(name, 'r');
      const stat = fs.fstatSync(fd);
      if (stat.isDirectory()) throw Object.assign(new Error(), { code: 'EISDIR' });
      if (!stat.isFile()) throw new Error('not a regular file');
      const bytes = Buffer.alloc(capacity);
      let count = 0;
      for (let got; count < capacity && (got = fs.readSync(fd, bytes, count, capacity - count)) > 0;)
        count += got;
      return new Uint8Array(bytes.buffer, bytes.byteOffset, count);
    } catch (error) {
      throw new Error(reasonOf(error));
    } finally {
      if (fd !== undefined) fs.closeSync(fd);
    }
  },
  async write(name, data) {
    try {
      fs.writeFileSync(name, data);
    } catch (error) {
      throw new Error(reasonOf(error));
    }
  },
  folder: () => process.cwd(),
  textModes(results) {
    if (process.env.QUELM_NODE_TEXT_MODES)
      fs.writeFileSync(process.env.QUELM_NODE_TEXT_MODES, JSON.stringify(results));
  },
  end(run) {
    process.stdout.write(run.screen);
    process.stderr.write(run.notes);
    process.exitCode = run.status;
  },
};

require(path.resolve(modulePath))({ quelmHost: host });
