// The best score in the page's store (web/page/store.js): two tabs in every
// order of hiding, closing and Esc; a store that fails; no store at all; a
// stored record that is not a settings file.
//   node --test storage.test.mjs    (after web/build.sh; ./test runs it)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {existsSync} from 'node:fs';
import {mkdtemp, readFile, readdir, rm, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {root, built, serve, hold, waitForGame, waitForMessage, installProbes, withBrowser, startAt,
  probe, waitFor, scorePoints, storedRecords, bestOf, pageWords} from './support.mjs';

const timeout = 180000;
const SETTINGS = '/data/config/config.dat';
const KEPT = SETTINGS + '.bak';

// The desktop's run of the game's own settings code (build/test's
// settings_run, which ./test builds first): what one run saves from `text`
// (null: no file), so that an expected file follows the game's lines
// rather than spelling them out.
const desktopBuild = process.env.TOLVANE_DESKTOP_BUILD || join(root, 'build/test');
const settingsRun = join(desktopBuild, 'tests/support/settings_run');
async function desktopSaves(text) {
  assert.ok(existsSync(settingsRun), `${settingsRun} is built (cmake --build build/test builds it)`);
  const folder = await mkdtemp(join(tmpdir(), 'tolvane-settings-'));
  try {
    const path = join(folder, 'settings');
    if (text !== null) await writeFile(path, text, 'latin1');
    execFileSync(settingsRun, [path]);
    return await readFile(path, 'latin1');
  } finally {
    await rm(folder, {recursive: true, force: true});
  }
}

// Every message the page shows is words, ending with one full stop.
function assertSentence(text) {
  assert.match(text, /[^.]\.$/, `one full stop at the end: ${text}`);
  assert.doesNotMatch(text, /Failed to execute|DOMException|Error:/, `in words: ${text}`);
}

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

const start = (browser, problems) => startAt(browser, problems, server.url);

// What a new tab finds stored: the best score of the settings file the
// game reads at start, and the keys of the store once it has started (its
// own close saves again).
async function storedAtStart(browser, problems) {
  const page = await start(browser, problems);
  const text = await page.evaluate(() => Module.tolvaneReadSettings());
  const keys = Object.keys(await storedRecords(page));
  await page.close();
  return {best: text === null ? null : bestOf(text), keys};
}

// Tab B opens first and never plays; tab A then scores and pauses, so that
// its best score stands still. Each step then hides a tab (another comes to
// the front), closes it or ends its game by Esc.
const orders = [
  ['hide A', 'hide B'],
  ['hide A', 'close B'],
  ['hide A', 'esc B'],
  ['esc A', 'esc B'],
  ['close A', 'close B'],
  ['close A', 'hide B', 'esc B'],
  ['esc B', 'close A'],
];

for (const order of orders) {
  test(`two tabs, ${order.join(', then ')}: the higher best score is kept`, {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const tabs = {B: await start(browser, problems)};
      tabs.A = await start(browser, problems);
      await tabs.A.bringToFront();
      await hold(tabs.A, 'Enter');
      await scorePoints(tabs.A, 2);
      await hold(tabs.A, 'p');
      const line = await waitFor(() => probe(tabs.A, 'readScoreLine'), (l) => l !== null, 10000);
      assert.ok(line && line[1] >= 1, `tab A scored (${line})`);
      const other = await browser.newPage();
      for (const step of order) {
        const [what, name] = step.split(' ');
        const tab = tabs[name];
        if (what === 'hide') {
          await tab.bringToFront();
          await other.bringToFront();
          // A hidden tab runs no animation frames: these poll by time.
          const byTime = {timeout: 5000, polling: 100};
          await tab.waitForFunction(() => document.visibilityState === 'hidden', byTime);
          await tab.waitForFunction(() => Module.tolvanePersisted !== undefined, byTime);
          await tab.evaluate(() => Module.tolvanePersisted.catch(() => {}));
        } else if (what === 'close') {
          await tab.close();
        } else {
          await tab.bringToFront();
          await hold(tab, 'Escape');
          assert.match(await waitForMessage(tab, /has ended/), /Your best score is saved\./);
        }
      }
      // Read before the tabs left open are closed, which would save again.
      const found = await storedAtStart(browser, problems);
      assert.equal(found.best, line[1], 'tab A\'s best score is stored');
      // Every tab's copy has been folded into the one settings record.
      assert.deepEqual(found.keys, [SETTINGS], 'no copy is left');
    });
  });
}

// A store that fails at a save: the game ends all the same, says why in
// words, and starts again on Enter.
const failures = [
  {name: 'a full quota', words: /storage for this page is full/, async arm(page) {
    const session = await page.createCDPSession();
    await session.send('Storage.overrideQuotaForOrigin',
                       {origin: new URL(server.url).origin, quotaSize: 1});
  }},
  {name: 'a write that throws', words: /the browser's storage failed/, async arm(page) {
    await page.evaluate(() => {
      IDBObjectStore.prototype.put = () => { throw new DOMException('refused', 'UnknownError'); };
    });
  }},
  {name: 'an aborted write', words: /the browser ended the write/, async arm(page) {
    // The browser ends every write before it commits, giving no reason.
    await page.evaluate(() => {
      IDBTransaction.prototype.commit = function() { this.abort(); };
    });
  }},
];

for (const failure of failures) {
  test(`${failure.name}: the page says the best score could not be kept, and starts again`,
       {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const page = await start(browser, problems);
      await failure.arm(page);
      await hold(page, 'Escape');
      const said = await waitForMessage(page, /has ended/, 10000);
      assert.match(said, /The best score could not be kept: /);
      assert.match(said, failure.words);
      assert.doesNotMatch(said, /is saved/);
      assertSentence(said);
      assert.equal(await page.evaluate(() => document.activeElement.id), 'again',
                   'Start again has the focus');
      const reloaded = page.waitForNavigation();
      await hold(page, 'Enter');
      await reloaded;
      await waitForGame(page);
    });
  });
}

// The page's data cleared by the browser, or its database deleted by a
// script of the page, while it plays.
const clearings = [
  {name: 'the browser clears the page\'s data', async clear(page) {
    const session = await page.createCDPSession();
    await session.send('Storage.clearDataForOrigin',
                       {origin: new URL(server.url).origin, storageTypes: 'indexeddb'});
  }},
  {name: 'indexedDB.deleteDatabase in the page', async clear(page) {
    await page.evaluate(() => new Promise((resolve, reject) => {
      const request = indexedDB.deleteDatabase('/data/config');
      request.onsuccess = resolve;
      request.onerror = () => reject(request.error);
    }));
  }},
];

for (const {name, clear} of clearings) {
  test(`${name} while it plays: the store is opened again for the save`, {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const page = await start(browser, problems);
      await clear(page);
      await hold(page, 'Escape');
      const said = await waitForMessage(page, /has ended/, 10000);
      assert.match(said, /Your best score is saved\./);
      assertSentence(said);
      // A fresh file: the best score of this game, none, and the defaults.
      assert.equal((await storedRecords(page))[SETTINGS].text, await desktopSaves(null));
    });
  });
}

// Another tab holding the store open at an older version blocks it: the
// game starts without it, as with no store at all.
const noStore = [
  {name: 'no IndexedDB', words: /this browser gives the page no storage/, async before(browser, page) {
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', {get: () => undefined});
    });
  }},
  {name: 'a blocked store', words: /another tab holds the storage open/, async before(browser, page) {
    const holder = await browser.newPage();
    await holder.goto(server.url + 'font-licence.txt');
    await holder.evaluate(() => new Promise((resolve) => {
      const request = indexedDB.open('/data/config', 1);
      request.onsuccess = () => { window.held = request.result; resolve(); };
    }));
    await page.bringToFront();
  }},
];

for (const kind of noStore) {
  test(`${kind.name}: the game plays and says once that scores will not be kept`,
       {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const page = await browser.newPage();
      await kind.before(browser, page);
      await page.goto(server.url);
      await waitForGame(page);
      await installProbes(page);
      const words = await pageWords(page);
      assert.match(words, /Scores will not be kept: /);
      assertSentence(words);
      assert.match(words, kind.words);
      assert.equal(words.match(/will not be kept/g).length, 1, 'said once');
      await hold(page, 'Enter');
      assert.ok(await waitFor(() => probe(page, 'likeness', 'background.png'), (l) => l > 0.9, 5000) > 0.9,
                'Enter plays');
      await hold(page, 'Escape');
      const said = await waitForMessage(page, /has ended/, 10000);
      assert.match(said, /The best score could not be kept: /);
      assert.equal(await page.$eval('#again', (b) => b.hidden), false, 'it offers to start again');
    });
  });
}

// Plants `record` (made by the function `make`, with the argument `arg`)
// as the settings record, in place of everything stored, from a page of
// the address with no game on it; returns it as storedRecords reads it.
async function plant(browser, make, arg) {
  const page = await browser.newPage();
  await page.goto(server.url + 'font-licence.txt');
  await page.evaluate((source, a) => new Promise((resolve, reject) => {
    const record = (0, eval)(`(${source})`)(a);
    const request = indexedDB.open('/data/config');
    request.onsuccess = () => {
      const tx = request.result.transaction(['FILE_DATA'], 'readwrite');
      tx.objectStore('FILE_DATA').clear();
      tx.objectStore('FILE_DATA').put(record, '/data/config/config.dat');
      tx.oncomplete = () => { request.result.close(); resolve(); };
      tx.onabort = () => reject(tx.error);
    };
  }), make.toString(), arg);
  const planted = (await storedRecords(page))[SETTINGS];
  await page.close();
  return planted;
}

const fileOf = (text) => ({timestamp: new Date(), mode: 0o100644, contents: new TextEncoder().encode(text)});
// A record of `mb` megabytes of garbage, in the store's own shape.
const largeFile = (mb) => ({timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(mb << 20).fill(65)});

// Records written in place of the settings file by hand or by another
// program, in the store's own shape or not: `reads` is what the game is
// handed (null: nothing, the defaults); the game reads a damaged file up to
// its first bad value, as on the desktop, and saves a whole file from it.
const damaged = [
  {name: 'a folder', make: () => ({timestamp: new Date(), mode: 0o40777}), reads: null},
  {name: 'a string', make: () => 'garbage', reads: null},
  {name: 'text where bytes belong', make: () => ({timestamp: new Date(), mode: 0o100644, contents: '1\n1\n9\n'}),
   reads: null},
  {name: 'a damaged settings file', make: fileOf, arg: '1\nx\n77\n', reads: '1\nx\n77\n'},
  {name: 'a file of 5 MB', make: largeFile, arg: 5, reads: null},
];

for (const {name, make, arg, reads} of damaged) {
  test(`a stored record that is ${name}: kept aside, the game given no more than it reads, the next save whole`,
       {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      // The store made by a first visit, then the record planted.
      await (await start(browser, problems)).close();
      const planted = await plant(browser, make, arg);

      const page = await start(browser, problems);
      const notice = await pageWords(page);
      assert.match(notice, /kept aside/);
      assertSentence(notice);
      assert.equal(await page.evaluate(() => Module.tolvaneReadSettings()), reads, 'what the game reads');
      const kept = await storedRecords(page);
      assert.deepEqual(kept[KEPT], planted, 'the record is kept as it was');
      await hold(page, 'Escape');
      assert.match(await waitForMessage(page, /has ended/), /Your best score is saved\./);
      const stored = await storedRecords(page);
      assert.equal(stored[SETTINGS].text, await desktopSaves(reads), 'a whole settings file');
      assert.deepEqual(stored[KEPT], planted);
    });
  });
}

test('a record kept aside is never read again: the next start reads the settings record alone',
     {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    await (await start(browser, problems)).close();
    await plant(browser, largeFile, 5);
    await (await start(browser, problems)).close();  // keeps it aside
    const page = await browser.newPage();
    // Every record the page asks its store for, by key, or 'all'.
    await page.evaluateOnNewDocument(() => {
      window.readKeys = [];
      const get = IDBObjectStore.prototype.get;
      IDBObjectStore.prototype.get = function(key) { readKeys.push(String(key)); return get.call(this, key); };
      for (const name of ['getAll', 'openCursor']) {
        const read = IDBObjectStore.prototype[name];
        IDBObjectStore.prototype[name] = function(...a) { readKeys.push('all'); return read.apply(this, a); };
      }
    });
    await page.goto(server.url);
    await waitForGame(page);
    const readAside = () => page.evaluate((k) => window.readKeys.filter((key) => key === k || key === 'all'), KEPT);
    assert.deepEqual(await readAside(), [], 'not read at this start');
    await hold(page, 'Escape');
    await waitForMessage(page, /has ended/);
    assert.deepEqual(await readAside(), [], 'nor at its save');
    assert.ok((await storedRecords(page))[KEPT], 'it is still kept aside');
  });
});

// The settings file's reading, writing and merge are the game's own in both
// builds: the seeds of the settings fuzzer and the odd cases, each read and
// saved by one run, leave the same file and the same kept copy on the
// desktop (settings_run) as in the page's store.
const oddCases = [
  '1\n1\n250\n', '0\n0\n7', '+1\n+0\n+12\n', '1\n1\n007\n', '1\r\n0\r\n5\r\n', '1\n0\n\n',
  '1\n-1\n5\n', '0x1\n1\n5\n', '0\n1\n250\nthe end\n', '1\n0\n5\n\0', '1\n0\n\xff\n',
  '1\n1\n2147483647\n', '1\n1\n-2147483648\n', '1\n1\n2147483648\n', '1\n1\n-2147483649\n',
  '0\n1\n42\n'.padEnd(4096, ' '), '0\n1\n42\n'.padEnd(4097, ' '), '1\n1\n9 \n'.padEnd(4096, 'x'),
];

test('the settings fuzzer\'s seeds and the odd cases read and save alike on the desktop and in the page',
     {timeout: 600000}, async () => {
  assert.ok(existsSync(settingsRun), `${settingsRun} is built (cmake --build build/test builds it)`);
  const corpus = join(root, 'tests/fuzz/corpus');
  const inputs = [];
  for (const name of (await readdir(corpus)).sort()) inputs.push(await readFile(join(corpus, name)));
  for (const text of oddCases) inputs.push(Buffer.from(text, 'latin1'));
  const folder = await mkdtemp(join(tmpdir(), 'tolvane-settings-'));
  try {
    await withBrowser(async (browser, problems) => {
      await (await start(browser, problems)).close();
      for (const input of inputs) {
        const path = join(folder, 'config.dat');
        await rm(path + '.bak', {force: true});
        await writeFile(path, input);
        execFileSync(settingsRun, [path]);
        const desktop = {settings: await readFile(path, 'latin1'),
                         kept: existsSync(path + '.bak') ? await readFile(path + '.bak', 'latin1') : null};

        await plant(browser, (bytes) => ({timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(bytes)}),
                    [...input]);
        const page = await start(browser, problems);
        await hold(page, 'Escape');
        await waitForMessage(page, /has ended/);
        const stored = await page.evaluate(() => new Promise((resolve) => {
          const request = indexedDB.open('/data/config');
          request.onsuccess = () => {
            const store = request.result.transaction(['FILE_DATA']).objectStore('FILE_DATA');
            const text = (r) => r.result ? String.fromCharCode(...r.result.contents) : null;
            const settings = store.get('/data/config/config.dat');
            const kept = store.get('/data/config/config.dat.bak');
            kept.onsuccess = () => { resolve({settings: text(settings), kept: text(kept)}); request.result.close(); };
          };
        }));
        await page.close();
        assert.deepEqual(stored, desktop, `the same from ${JSON.stringify(input.toString('latin1').slice(0, 40))}`);
      }
    });
  } finally {
    await rm(folder, {recursive: true, force: true});
  }
});
