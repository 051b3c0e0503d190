// The settings folder's keeping in the page's IndexedDB, as the desktop keeps
// data/config/ on its disk. Opened with the page, while the code downloads;
// the game's in-memory data/config/ is filled from it before start-up, and
// every file the game replaces there comes back through save().
//
// Two tabs of the page share one store. A save never lowers the best score
// another tab stored: each save puts this tab's file under a key of its own
// (one blind write, issued at once, so that even a closing tab gets it in),
// then one readwrite transaction, which IndexedDB runs alone among the
// tabs, reads every stored copy, keeps the higher best score and writes the
// one settings file back. A copy left by a closing tab is folded in at the
// next start or save. Records are those Emscripten's IDBFS wrote, so scores
// kept by earlier versions of the page are read.
'use strict';

var tolvaneStore = (function() {
  var DB_NAME = '/data/config';
  var DB_VERSION = 21;
  var STORE = 'FILE_DATA';
  var FOLDER = '/data/config/';
  var SETTINGS = FOLDER + 'config.dat';
  var KEPT = SETTINGS + '.bak';
  var COPY = SETTINGS + '~';  // + this tab's id: a copy waiting to be folded in
  var tab = COPY + Date.now().toString(36) + Math.random().toString(36).slice(2);

  var db = null;
  var problem = '';  // why nothing can be kept, in words

  function describe(error) {
    if (!error) return 'the browser gave no reason';
    if (error.name === 'QuotaExceededError') return 'the browser\'s storage for this page is full';
    return error.message || error.name || String(error);
  }

  // The three values of a settings file, read as the game reads them (a
  // signed decimal number after white space, flags 0 or 1, the score in 32
  // bits), or null unless the whole text is those three and white space.
  function parse(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    var token = /[ \t\n\v\f\r]*([+-]?[0-9]+)/y;
    var values = [];
    for (var n = 0; n < 3; ++n) {
      var m = token.exec(text);
      if (!m) return null;
      values.push(Number(m[1]));
    }
    if (!/^[ \t\n\v\f\r]*$/.test(text.slice(token.lastIndex))) return null;
    if ((values[0] !== 0 && values[0] !== 1) || (values[1] !== 0 && values[1] !== 1)) return null;
    if (!(values[2] >= -2147483648 && values[2] <= 2147483647)) return null;
    return {fullscreen: values[0], spare: values[1], best: values[2]};
  }

  function isFileRecord(record) {
    return record !== null && typeof record === 'object' && record.contents instanceof Uint8Array &&
        (record.mode === undefined || (record.mode & 0xF000) === 0x8000);
  }

  function time(record) {
    var t = record.timestamp instanceof Date ? record.timestamp.getTime() : Number(record.timestamp);
    return isFinite(t) ? t : 0;
  }

  function fileRecord(contents, timestamp) {
    return {timestamp: new Date(timestamp), mode: 0x8000 | 0o644, contents: contents};
  }

  function settingsRecord(values, timestamp) {
    var text = values.fullscreen + '\n' + values.spare + '\n' + values.best + '\n';
    return fileRecord(new TextEncoder().encode(text), timestamp);
  }

  // Within one readwrite transaction, given every stored record: the
  // settings file kept aside when it is not one (a folder, garbage, a
  // damaged text), as the desktop keeps a damaged file's bytes in
  // config.dat.bak; then the stored settings file and the waiting copies
  // (and `mine`, this tab's own) made one: the newest flags, the highest
  // best score. Returns {record, keptAside} or {} when there is no
  // settings file at all.
  function fold(store, keys, records, mine) {
    var settings = [];
    var keptAside = false;
    var newest = -Infinity;
    for (var i = 0; i < keys.length; ++i) {
      var key = keys[i];
      if (key !== SETTINGS && String(key).indexOf(COPY) !== 0) continue;
      var record = records[i];
      var values = isFileRecord(record) ? parse(record.contents) : null;
      if (values) {
        settings.push({values: values, time: time(record)});
      } else if (key === SETTINGS) {
        store.put(record, KEPT);
        keptAside = true;
      }
      if (key !== SETTINGS) store.delete(key);
    }
    if (mine) settings.push(mine);
    if (settings.length === 0) {
      if (keptAside) store.delete(SETTINGS);
      return {keptAside: keptAside};
    }
    var merged = null;
    var best = -Infinity;
    settings.forEach(function(s) {
      if (s.time >= newest) {
        newest = s.time;
        merged = Object.assign({}, s.values);
      }
      best = Math.max(best, s.values.best);
    });
    merged.best = best;
    var result = settingsRecord(merged, newest);
    store.put(result, SETTINGS);
    return {record: result, keptAside: keptAside};
  }

  // Runs `body(store, later, commit)` in one readwrite transaction;
  // resolves with its result once the transaction has completed, rejects on
  // any error or abort (a full quota aborts it). `later(fn)` wraps a
  // request's callback so that an exception there aborts the transaction
  // with that reason; `commit()` after the last request commits at once,
  // rather than when the page next idles: a closing page never does, and
  // its uncommitted writes are dropped.
  function transaction(body) {
    return new Promise(function(resolve, reject) {
      var tx = null;
      var failure = null;
      var result;
      function fail(error) {
        failure = failure || error;
        try { tx.abort(); } catch (ignored) { /* already ended */ }
      }
      function later(fn) {
        return function() {
          try { fn.apply(null, arguments); } catch (e) { fail(e); }
        };
      }
      try {
        tx = db.transaction([STORE], 'readwrite');
        tx.oncomplete = function() { resolve(result); };
        tx.onerror = function(event) { event.preventDefault(); };
        tx.onabort = function() {
          reject(failure || tx.error || new Error('the browser ended the write'));
        };
        result = body(tx.objectStore(STORE), later, function() {
          if (tx.commit) tx.commit();
        });
      } catch (e) {
        if (tx) fail(e); else reject(e);
      }
    });
  }

  // Every stored key and record, given to `then` inside the transaction.
  function readAll(store, later, commit, then) {
    var keys = store.getAllKeys();
    var records = store.getAll();
    records.onsuccess = later(function() {
      then(keys.result, records.result);
      commit();
    });
  }

  function open() {
    return new Promise(function(resolve, reject) {
      var factory;
      try {
        factory = window.indexedDB;
      } catch (e) {
        factory = null;
      }
      if (!factory) {
        reject(new Error('this browser gives the page no storage'));
        return;
      }
      var request;
      try {
        request = factory.open(DB_NAME, DB_VERSION);
      } catch (e) {
        reject(e);
        return;
      }
      request.onupgradeneeded = function() {
        var store = request.result.objectStoreNames.contains(STORE)
            ? request.transaction.objectStore(STORE) : request.result.createObjectStore(STORE);
        if (!store.indexNames.contains('timestamp')) {
          store.createIndex('timestamp', 'timestamp', {unique: false});
        }
      };
      request.onsuccess = function() {
        var opened = request.result;
        if (request.blocked) {
          opened.close();
          return;
        }
        // A newer version of the page needs the store: it gets it, and this
        // page's later saves say they could not be kept.
        opened.onversionchange = function() {
          opened.close();
          db = null;
          problem = 'a newer version of the page took over the storage';
        };
        resolve(opened);
      };
      request.onerror = function(event) {
        event.preventDefault();
        reject(request.error);
      };
      request.onblocked = function() {
        request.blocked = true;
        reject(new Error('another tab holds the storage open'));
      };
    });
  }

  // What start-up finds: {settings: the settings file's bytes or null,
  // notice: what to say once, or ''}.
  var ready = open().then(function(opened) {
    db = opened;
    var found = {settings: null, notice: ''};
    return transaction(function(store, later, commit) {
      readAll(store, later, commit, function(keys, records) {
        var folded = fold(store, keys, records, null);
        if (folded.record) found.settings = folded.record.contents;
        if (folded.keptAside) {
          found.notice = 'The stored settings were not a settings file: they are kept aside ' +
                         '(config.dat.bak), and the defaults are used.';
        }
      });
    }).then(function() { return found; });
  }).catch(function(error) {
    db = null;
    problem = describe(error);
    return {settings: null, notice: 'Scores will not be kept: ' + problem + '.'};
  });

  // Keeps the settings file's new bytes. Resolves once both writes have
  // succeeded; rejects with the reason in words.
  function save(bytes) {
    if (!db) return Promise.reject(new Error(problem || 'the storage is not open'));
    var values = parse(bytes);
    if (!values) return Promise.reject(new Error('the game wrote no settings file'));
    var mine = {values: values, time: Date.now()};
    // Issued now, blind: the part a closing tab still gets in.
    var copied = transaction(function(store, later, commit) {
      store.put(settingsRecord(values, mine.time), tab);
      commit();
    });
    var folded = transaction(function(store, later, commit) {
      readAll(store, later, commit, function(keys, records) { fold(store, keys, records, mine); });
    });
    return Promise.all([copied, folded]).then(function() {}, function(error) {
      throw new Error(describe(error));
    });
  }

  return {ready: ready, save: save, parse: parse};
})();
