// The settings folder's keeping in the page's IndexedDB, as the desktop keeps
// data/config/ on its disk. Opened with the page, while the code downloads;
// the game's in-memory data/config/ is filled from it before start-up, and
// every file the game replaces there comes back through save(). The store
// keeps bytes and runs the transactions: what the bytes say, and what a
// save leaves, is the game's own reading and merge (`format`, given by
// web/pre.js from src/game/settings_web.cpp).
//
// Two tabs of the page share one store. A save never lowers the best score
// another tab stored: each save puts this tab's file under a key of its own
// (one blind write, issued at once, so that even a closing tab gets it in),
// then one readwrite transaction, which IndexedDB runs alone among the
// tabs, folds every stored copy into the settings record, oldest first, as
// the desktop's save folds itself into the file on disk. A copy left by a
// closing tab is folded in at the next start or save. Records are those
// Emscripten's IDBFS wrote, so scores kept by earlier versions of the page
// are read. Only the settings record and the copies are ever read: what is
// kept aside is not, however large.
'use strict';

var tolvaneStore = (function() {
  var DB_NAME = '/@CONFIG_FOLDER@';
  var DB_VERSION = 21;
  var STORE = 'FILE_DATA';
  var FOLDER = '/@CONFIG_FOLDER@/';
  var SETTINGS = FOLDER + '@SETTINGS_FILE@';
  var KEPT = SETTINGS + '.bak';
  var COPY = SETTINGS + '~';  // + this tab's id: a copy waiting to be folded in
  var tab = COPY + Date.now().toString(36) + Math.random().toString(36).slice(2);

  var db = null;
  var reopening = null;  // the store opened again, while it is
  var problem = '';  // why nothing can be kept, in words, once it is for good
  var format = null;

  // An error whose message is the store's own words.
  function words(text) {
    var error = new Error(text);
    error.words = true;
    return error;
  }

  // Why the browser kept nothing, in words: never its own message, which
  // names its functions and ends with a full stop of its own.
  var REASONS = {
    QuotaExceededError: 'the browser\'s storage for this page is full',
    VersionError: 'a newer version of the page took over the storage',
    AbortError: 'the browser ended the write',
    InvalidStateError: 'the browser closed the storage',
    NotFoundError: 'the browser lost the storage',
    DataCloneError: 'the browser could not copy the settings',
  };

  function describe(error) {
    if (error && error.words) return error.message;
    if (error && Object.hasOwn(REASONS, error.name)) return REASONS[error.name];
    if (error) console.warn('The storage failed:', error);
    return 'the browser\'s storage failed';
  }

  function contentsOf(record) {
    return record !== null && typeof record === 'object' && record.contents instanceof Uint8Array &&
        (record.mode === undefined || (record.mode & 0xF000) === 0x8000) ? record.contents : null;
  }

  function time(record) {
    var t = record.timestamp instanceof Date ? record.timestamp.getTime() : Number(record.timestamp);
    return isFinite(t) ? t : 0;
  }

  function fileRecord(contents, timestamp) {
    return {timestamp: new Date(timestamp), mode: 0x8000 | 0o644, contents: contents};
  }

  // Within one readwrite transaction, given the settings record (or
  // undefined) and the waiting copies (and `mine`, this tab's own save, as
  // {contents, time}): the settings record kept aside when the game's
  // reading says so or it is no file at all, then each save folded into it
  // in turn, the copies deleted. Returns {settings: the bytes the game
  // reads, or null; keptAside}.
  function fold(store, settings, copies, mine) {
    var keptAside = false;
    var saved = false;
    var state = settings === undefined ? null : contentsOf(settings);
    var newest = 0;
    function keepAside() {
      if (keptAside) return;
      store.put(settings, KEPT);
      keptAside = true;
    }
    if (settings !== undefined && state === null) keepAside();
    var saves = copies.map(function(copy) {
      store.delete(copy.key);
      return {contents: contentsOf(copy.record), time: time(copy.record)};
    }).filter(function(s) { return s.contents !== null; });
    saves.sort(function(a, b) { return a.time - b.time; });
    if (mine) saves.push(mine);
    if (saves.length === 0) saves.push(null);
    saves.forEach(function(s) {
      var answer = format.fold(state, s && s.contents);
      if (answer.keepAside) keepAside();
      state = answer.settings;
      if (answer.saved) {
        saved = true;
        newest = Math.max(newest, s.time);
      }
    });
    if (saved) {
      store.put(fileRecord(state, newest), SETTINGS);
    } else if (keptAside) {
      store.delete(SETTINGS);
    }
    return {settings: state, keptAside: keptAside};
  }

  // Runs `body(store, later, commit)` in one transaction (readwrite unless
  // `mode` says otherwise), created at once; resolves with its result once
  // the transaction has completed, rejects on any error or abort (a full
  // quota aborts it). `later(fn)` wraps a request's callback so that an
  // exception there aborts the transaction with that reason; `commit()`
  // after the last request commits at once, rather than when the page next
  // idles: a closing page never does, and its uncommitted writes are
  // dropped. Throws when the connection cannot start one.
  function run(connection, body, mode) {
    var tx = connection.transaction([STORE], mode || 'readwrite');
    return new Promise(function(resolve, reject) {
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
      tx.oncomplete = function() { resolve(result); };
      tx.onerror = function(event) { event.preventDefault(); };
      tx.onabort = function() {
        reject(failure || tx.error || words('the browser ended the write'));
      };
      try {
        result = body(tx.objectStore(STORE), later, function() {
          if (tx.commit) tx.commit();
        });
      } catch (e) {
        fail(e);
      }
    });
  }

  // A transaction on the open store, or, when the browser has closed it
  // (its data cleared while the page runs), on the store opened again.
  function transaction(body) {
    if (problem) return Promise.reject(words(problem));
    if (db) {
      try {
        return run(db, body);
      } catch (e) {
        if (e.name !== 'InvalidStateError') return Promise.reject(e);
        db = null;
      }
    }
    if (!reopening) {
      reopening = open().then(function(opened) {
        db = opened;
        reopening = null;
        return opened;
      }, function(error) {
        reopening = null;
        throw error;
      });
    }
    return reopening.then(function(opened) { return run(opened, body); });
  }

  // The settings record and the waiting copies, given to `then` inside the
  // transaction: the keys first, then those records alone.
  function readSettings(store, later, commit, then) {
    var keys = store.getAllKeys();
    keys.onsuccess = later(function() {
      var wanted = keys.result.filter(function(key) {
        return key === SETTINGS || String(key).indexOf(COPY) === 0;
      });
      var records = {};
      var waiting = wanted.length;
      function done() {
        var copies = wanted.filter(function(key) { return key !== SETTINGS; })
            .map(function(key) { return {key: key, record: records[key]}; });
        then(records[SETTINGS], copies);
        commit();
      }
      if (waiting === 0) done();
      wanted.forEach(function(key) {
        var request = store.get(key);
        request.onsuccess = later(function() {
          records[key] = request.result;
          if (--waiting === 0) done();
        });
      });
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
        reject(words('this browser gives the page no storage'));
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
        // page's later saves say they could not be kept. A delete (no new
        // version) is the page's data cleared: the next save opens it again.
        opened.onversionchange = function(event) {
          opened.close();
          if (db === opened) db = null;
          if (event.newVersion !== null) problem = REASONS.VersionError;
        };
        // Closed by the browser (the page's data cleared): the next save
        // opens it again.
        opened.onclose = function() {
          if (db === opened) db = null;
        };
        resolve(opened);
      };
      request.onerror = function(event) {
        event.preventDefault();
        reject(request.error);
      };
      request.onblocked = function() {
        request.blocked = true;
        reject(words('another tab holds the storage open'));
      };
    });
  }

  // What start-up finds, read at once, while the code downloads: most starts
  // need nothing more, and the game's start waits for no write.
  var early = open().then(function(opened) {
    db = opened;
    var found = {};
    return run(db, function(store, later, commit) {
      readSettings(store, later, commit, function(settings, copies) {
        found = {settings: settings, copies: copies};
      });
    }, 'readonly').then(function() { return found; });
  });
  early.catch(function() {});  // start() says why

  // Start-up, once the game's `format` is there: {settings: the bytes the
  // game reads or null, notice: what to say once, or ''}. Only copies to
  // fold in or a record to keep aside take a write, which reads the store
  // again.
  function start(given) {
    format = given;
    return early.then(function(read) {
      if (read.copies.length === 0) {
        var contents = read.settings === undefined ? null : contentsOf(read.settings);
        var answer = format.fold(contents, null);
        if ((contents !== null || read.settings === undefined) && !answer.keepAside) {
          return {settings: answer.settings, notice: ''};
        }
      }
      var found = {settings: null, notice: ''};
      return transaction(function(store, later, commit) {
        readSettings(store, later, commit, function(settings, copies) {
          var folded = fold(store, settings, copies, null);
          found.settings = folded.settings;
          if (folded.keptAside) {
            found.notice = 'The stored settings were damaged: they are kept aside as ' +
                           '@SETTINGS_FILE@.bak.';
          }
        });
      }).then(function() { return found; });
    }).catch(function(error) {
      db = null;
      problem = describe(error);
      return {settings: null, notice: 'Scores will not be kept: ' + problem + '.'};
    });
  }

  // Keeps the settings file's new bytes. Resolves once both writes have
  // succeeded; rejects with the reason in words, without a full stop.
  function save(bytes) {
    if (!format) return Promise.reject(words('the storage is not open'));
    var mine = {contents: bytes, time: Date.now()};
    // Issued now, blind: the part a closing tab still gets in.
    var copied = transaction(function(store, later, commit) {
      store.put(fileRecord(bytes, mine.time), tab);
      commit();
    });
    var folded = transaction(function(store, later, commit) {
      readSettings(store, later, commit, function(settings, copies) {
        fold(store, settings, copies, mine);
      });
    });
    return Promise.all([copied, folded]).then(function() {}, function(error) {
      throw words(describe(error));
    });
  }

  return {start: start, save: save};
})();
