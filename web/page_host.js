// The calls of web/page_host.h, for the module's link (--js-library): each
// passes its arguments to the host object that the page, or the tests' node
// runner, hands to the module as `quelmHost`, and copies the answer into
// the program's memory. The async ones suspend the program (Asyncify) until
// the host's promise settles.
mergeInto(LibraryManager.library, {
  quelm_host_glyphs: function (codePoints) {
    Module.quelmHost.glyphs(Array.from(HEAPU32.subarray(codePoints >> 2, (codePoints >> 2) + 256)));
  },

  quelm_host_next_run__deps: ['$writeWords'],
  quelm_host_next_run: function (words, capacity) {
    return Asyncify.handleAsync(async () => writeWords(await Module.quelmHost.nextRun(), words, capacity));
  },

  // The words as NUL-ended UTF-8 strings, as many as fit; their count.
  $writeWords: function (list, at, capacity) {
    const end = at + capacity;
    let count = 0;
    for (const word of list || []) {
      const size = lengthBytesUTF8(word) + 1;
      if (at + size > end) break;
      stringToUTF8(word, at, size);
      at += size;
      ++count;
    }
    return count;
  },

  quelm_host_show: function (cells, cursorRow, cursorColumn) {
    Module.quelmHost.show(HEAPU8.slice(cells, cells + 4000), cursorRow, cursorColumn);
  },

  quelm_host_unsaved: function (unsaved) {
    Module.quelmHost.unsaved(unsaved !== 0);
  },

  quelm_host_paint: function () {
    return Asyncify.handleAsync(() => Module.quelmHost.paint());
  },

  quelm_host_next_key: function () {
    return Asyncify.handleAsync(() => Module.quelmHost.nextKey());
  },

  quelm_host_locate: function (name, found, capacity) {
    return Asyncify.handleAsync(async () => {
      stringToUTF8(await Module.quelmHost.locate(UTF8ToString(name)), found, capacity);
    });
  },

  quelm_host_read: function (name, into, capacity) {
    return Asyncify.handleAsync(async () => {
      try {
        const bytes = await Module.quelmHost.read(UTF8ToString(name), capacity);
        const count = Math.min(bytes.length, capacity);
        HEAPU8.set(bytes.subarray(0, count), into);
        return count;
      } catch (failure) {
        Module.quelmHostError = String(failure && failure.message || failure);
        return -1;
      }
    });
  },

  quelm_host_write: function (name, data, length) {
    return Asyncify.handleAsync(async () => {
      try {
        await Module.quelmHost.write(UTF8ToString(name), HEAPU8.slice(data, data + length));
        return 0;
      } catch (failure) {
        Module.quelmHostError = String(failure && failure.message || failure);
        return -1;
      }
    });
  },

  quelm_host_error: function (reason, capacity) {
    stringToUTF8(Module.quelmHostError || '', reason, capacity);
  },

  quelm_host_folder: function (name, capacity) {
    stringToUTF8(Module.quelmHost.folder(), name, capacity);
  },

  quelm_host_text_modes: function (exportOut, exportErr, exportStatus, checkOut, checkErr, checkStatus) {
    Module.quelmHost.textModes({
      exportOut: UTF8ToString(exportOut), exportErr: UTF8ToString(exportErr), exportStatus,
      checkOut: UTF8ToString(checkOut), checkErr: UTF8ToString(checkErr), checkStatus,
    });
  },

  quelm_host_end: function (status, screen, notes, closing) {
    Module.quelmHost.end({
      status, screen: UTF8ToString(screen), notes: UTF8ToString(notes), closing: UTF8ToString(closing),
    });
  },
});
