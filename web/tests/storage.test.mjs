// The best score in the page's store (web/page/store.js): two tabs in every
// order of hiding, closing and Esc; a store that fails; no store at all; a
// stored record that is not a settings file.
//   node --test storage.test.mjs    (after web/build.sh; ./test runs it)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {serve, sleep, hold, waitForGame, waitForMessage, installProbes, withBrowser, startAt, probe,
  waitFor, scorePoints, storedRecords, bestOf, pageWords} from './support.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const built = process.env.TOLVANE_WEB || join(root, 'build/web');
const timeout = 180000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

const start = (browser, problems) => startAt(browser, problems, server.url);

// What a new tab finds stored: the settings file the game reads at start.
async function storedBest(browser, problems) {
  const page = await start(browser, problems);
  const text = await page.evaluate(() => Module.tolvaneReadSettings());
  await page.close();
  return text === null ? null : bestOf(text);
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
      assert.equal(await storedBest(browser, problems), line[1], 'tab A\'s best score is stored');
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
  {name: 'a write that throws', words: /refused/, async arm(page) {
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
      assert.equal(await page.evaluate(() => document.activeElement.id), 'again',
                   'Start again has the focus');
      const reloaded = page.waitForNavigation();
      await hold(page, 'Enter');
      await reloaded;
      await waitForGame(page);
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

// Records written in place of the settings file by hand or by another
// program, in the store's own shape or not.
const damaged = [
  ['a folder', () => ({timestamp: new Date(), mode: 0o40777})],
  ['a string', () => 'garbage'],
  ['text where bytes belong', () => ({timestamp: new Date(), mode: 0o100644, contents: '1\n1\n9\n'})],
  ['a damaged settings file', () => ({timestamp: new Date(), mode: 0o100644,
                                      contents: new TextEncoder().encode('1\nx\n77\n')})],
];

for (const [name, make] of damaged) {
  test(`a stored record that is ${name}: kept aside, the defaults used, the next save whole`,
       {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      // The store made by a first visit; the record planted from a page of
      // the address with no game on it, in place of everything stored.
      await (await start(browser, problems)).close();
      let page = await browser.newPage();
      await page.goto(server.url + 'font-licence.txt');
      await page.evaluate((source) => new Promise((resolve, reject) => {
        const record = (0, eval)(`(${source})`)();
        const request = indexedDB.open('/data/config');
        request.onsuccess = () => {
          const tx = request.result.transaction(['FILE_DATA'], 'readwrite');
          tx.objectStore('FILE_DATA').clear();
          tx.objectStore('FILE_DATA').put(record, '/data/config/config.dat');
          tx.oncomplete = () => { request.result.close(); resolve(); };
          tx.onabort = () => reject(tx.error);
        };
      }), make.toString());
      const planted = (await storedRecords(page))['/data/config/config.dat'];
      await page.close();

      page = await start(browser, problems);
      assert.match(await pageWords(page), /kept aside/);
      assert.equal(await page.evaluate(() => Module.tolvaneReadSettings()), null, 'the defaults');
      const kept = await storedRecords(page);
      assert.deepEqual(kept['/data/config/config.dat.bak'], planted, 'the record is kept as it was');
      await hold(page, 'Escape');
      assert.match(await waitForMessage(page, /has ended/), /Your best score is saved\./);
      const stored = await storedRecords(page);
      assert.equal(stored['/data/config/config.dat'].text, '0\n1\n0\n', 'a whole settings file');
      assert.deepEqual(stored['/data/config/config.dat.bak'], planted);
    });
  });
}
