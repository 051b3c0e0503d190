// The page as an installed web app: it plays with no network after one
// visit, a new build replaces the old one whole, Chromium finds it
// installable, and its loading progress tells the truth on a slow line.
//   node --test offline.test.mjs    (after web/build.sh; ./test runs it)
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {appendFile, cp, mkdtemp, readdir, readFile, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {root, built, serve, hold, waitForGame, waitForMessage, installProbes, withBrowser, startAt, probe,
  waitFor, pageWords} from './support.mjs';

const timeout = 180000;

const version = (page) => page.evaluate(() => JSON.parse(document.getElementById('build').textContent).version);
// What this page's service worker gives for a file: what the page runs.
const served = (page, name) => page.evaluate((n) => fetch(n).then((r) => r.text()), name);
const builtVersion = async (folder) =>
  JSON.parse(/id="build">(.*?)<\/script>/s.exec(await readFile(join(folder, 'index.html'), 'utf8'))[1]).version;

// Until this build's service worker controls the page, every file kept.
async function keptOffline(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 30000});
  await page.waitForFunction(async (v) => (await caches.keys()).includes('tolvane-' + v),
                             {timeout: 30000, polling: 200}, await version(page));
}

// A copy of the build to change, removed after `body`.
async function withCopy(body) {
  const folder = await mkdtemp(join(tmpdir(), 'tolvane-web-'));
  try {
    await cp(built, folder, {recursive: true});
    await body(folder);
  } finally {
    await rm(folder, {recursive: true, force: true});
  }
}

test('after one visit the page loads and plays a game with the server gone', {timeout}, async () => {
  const server = await serve(built);
  let stopped = false;
  try {
    await withBrowser(async (browser, problems) => {
      const page = await startAt(browser, problems, server.url);
      await keptOffline(page);
      await server.close();
      stopped = true;
      await page.reload();
      await waitForGame(page);
      await installProbes(page);
      await hold(page, 'Enter');
      assert.ok(await waitFor(() => probe(page, 'likeness', 'background.png'), (l) => l > 0.9, 5000) > 0.9,
                'Enter plays');
      await hold(page, 'Escape');
      assert.match(await waitForMessage(page, /has ended/), /Your best score is saved\./);
      await page.reload();
      await waitForGame(page);
      // Its lines up to the best score, a number; the lines after it are
      // the settings code's own (storage.test.mjs).
      assert.match(await page.evaluate(() => Module.tolvaneReadSettings()), /^0\n1\n\d+\n/,
                   'the settings came back offline');
    });
  } finally {
    if (!stopped) await server.close();
  }
});

test('a second build at the same address replaces the first as a whole, at the next start',
     {timeout}, async () => {
  await withCopy(async (first) => withCopy(async (second) => {
    // The second build: another tolvane.js, stamped anew.
    const marker = '\n// the second build\n';
    await appendFile(join(second, 'tolvane.js'), marker);
    execFileSync('python3', [join(root, 'web/stamp.py'), second]);
    const [v1, v2] = [await builtVersion(first), await builtVersion(second)];
    assert.notEqual(v1, v2);

    let server = await serve(first);
    try {
      await withBrowser(async (browser, problems) => {
        const page = await startAt(browser, problems, server.url);
        assert.equal(await version(page), v1);
        await keptOffline(page);
        const port = server.port;
        await server.close();
        server = await serve(second, port);

        // The next visit still runs the first build, all of it, and loads
        // the second beside it.
        await page.reload();
        await waitForGame(page);
        assert.equal(await version(page), v1, 'the page is the first build');
        assert.ok(!(await served(page, 'tolvane.js')).endsWith(marker), 'so is its script');
        await waitForMessage(page, /newer version has been loaded/, 30000);

        // The one after runs the second, all of it; the first is gone.
        await page.reload();
        await waitForGame(page);
        assert.equal(await version(page), v2, 'the page is the second build');
        assert.ok((await served(page, 'tolvane.js')).endsWith(marker), 'so is its script');
        assert.deepEqual(await page.evaluate(() => caches.keys()), ['tolvane-' + v2]);
        assert.doesNotMatch(await pageWords(page), /newer version/);
      });
    } finally {
      await server.close();
    }
  }));
});

test('a host half way through an update (a new sw.js and index.html, the old tolvane.js) gives no mix',
     {timeout}, async () => {
  await withCopy(async (first) => withCopy(async (half) => {
    // The second build's sw.js and index.html beside the first's tolvane.js.
    const script = await readFile(join(first, 'tolvane.js'));
    await appendFile(join(half, 'tolvane.js'), '\n// the second build\n');
    execFileSync('python3', [join(root, 'web/stamp.py'), half]);
    await cp(join(first, 'tolvane.js'), join(half, 'tolvane.js'));
    const [v1, v2] = [await builtVersion(first), await builtVersion(half)];
    assert.notEqual(v1, v2);

    let server = await serve(first);
    try {
      await withBrowser(async (browser, problems) => {
        const page = await startAt(browser, problems, server.url);
        await keptOffline(page);
        const port = server.port;
        await server.close();
        server = await serve(half, port);
        await page.reload();
        await waitForGame(page);
        // The new worker's install, to its end.
        const state = await page.evaluate(async () => {
          const registration = await navigator.serviceWorker.getRegistration();
          await registration.update().catch(() => {});
          const worker = registration.installing;
          if (!worker) return 'none';
          return new Promise((resolve) => {
            const check = () => {
              if (['redundant', 'installed', 'activated'].includes(worker.state)) resolve(worker.state);
            };
            worker.addEventListener('statechange', check);
            check();
          });
        });
        assert.notEqual(state, 'installed', 'the new build is not kept with the old script');
        assert.deepEqual(await page.evaluate(() => caches.keys()), ['tolvane-' + v1], 'no cache of the new version');
        await page.reload();
        await waitForGame(page);
        assert.equal(await version(page), v1, 'the page still runs the first build');
        assert.equal(await served(page, 'tolvane.js'), script.toString(), 'and its script');
        assert.deepEqual(await page.evaluate(() => caches.keys()), ['tolvane-' + v1]);
      });
    } finally {
      await server.close();
    }
  }));
});

// A kept file spoilt in the browser's cache, each in its own way: cut to
// a length, or one bit of a byte flipped. Said as data, as the page's policy
// runs no code made from a string.
const spoilt = [
  ['tolvane.wasm', 'cut to 1,000 bytes', {cut: 1000}],
  ['tolvane.js', 'with a byte changed', {flip: 100}],
  ['tolvane.data', 'emptied', {cut: 0}],
];

for (const [name, how, spoil] of spoilt) {
  test(`a kept ${name} ${how}: fetched again online; offline the page says so; the best score stays`,
       {timeout}, async () => {
    let server = await serve(built);
    try {
      await withBrowser(async (browser, problems) => {
        const page = await startAt(browser, problems, server.url);
        await keptOffline(page);
        await hold(page, 'Escape');
        await waitForMessage(page, /has ended/);
        const settings = await page.evaluate(() => Module.tolvaneReadSettings());
        const cacheName = 'tolvane-' + await version(page);
        const damage = () => page.evaluate(async (c, n, how) => {
          const cache = await caches.open(c);
          let bytes = new Uint8Array(await (await cache.match(n)).arrayBuffer());
          if ('cut' in how) bytes = bytes.slice(0, how.cut);
          if ('flip' in how) bytes[how.flip] ^= 1;
          await cache.put(n, new Response(bytes));
        }, cacheName, name, spoil);

        // Online: this very start fetches it again and plays.
        await damage();
        await page.reload();
        await waitForGame(page);
        assert.equal(await page.evaluate(() => Module.tolvaneReadSettings()), settings);

        // Offline: the page says what to do.
        await damage();
        const port = server.port;
        await server.close();
        await page.reload();
        const said = await waitForMessage(page, /damaged/);
        assert.match(said, /^This copy of the game is damaged; connect to the network once and reload to repair it\.$/);
        // What the offline start ran into: the worker's refusal, and the
        // failed downloads it stood for.
        problems.splice(0, problems.length, ...problems.filter((p) => !/HTTP 503|net::ERR|Failed to load/.test(p)));

        // Back online, the next start plays, with the best score kept.
        server = await serve(built, port);
        await page.reload();
        await waitForGame(page);
        assert.equal(await page.evaluate(() => Module.tolvaneReadSettings()), settings, 'the best score stays');
      });
    } finally {
      await server.close();
    }
  });
}

test('a kept file that passes its hash yet fails to compile is dropped, and the next start plays',
     {timeout}, async () => {
  const server = await serve(built);
  try {
    await withBrowser(async (browser, problems) => {
      const page = await startAt(browser, problems, server.url);
      await keptOffline(page);
      const cacheName = 'tolvane-' + await version(page);
      const kept = () => page.evaluate(async (c) => !!(await (await caches.open(c)).match('tolvane.wasm')), cacheName);
      assert.equal(await kept(), true);
      // This start's compiler refuses the module, as a damaged one.
      const refusing = await page.evaluateOnNewDocument(() => {
        WebAssembly.compileStreaming = () => Promise.reject(new WebAssembly.CompileError('planted'));
      });
      await page.reload();
      const said = await waitForMessage(page, /damaged/);
      assert.equal(said, 'This copy of the game is damaged: reload to fetch it again.');
      await waitFor(kept, (k) => !k, 5000);
      assert.equal(await kept(), false, 'its copy is dropped');
      await page.removeScriptToEvaluateOnNewDocument(refusing.identifier);
      await page.reload();
      await waitForGame(page);
      await waitFor(kept, (k) => k, 5000);
      assert.equal(await kept(), true, 'and kept again, fetched anew');
    });
  } finally {
    await server.close();
  }
});

test('Chromium finds the page installable: manifest, icons, display', {timeout}, async () => {
  const server = await serve(built);
  try {
    await withBrowser(async (browser, problems) => {
      const page = await startAt(browser, problems, server.url);
      const session = await page.createCDPSession();
      const {installabilityErrors} = await session.send('Page.getInstallabilityErrors');
      assert.deepEqual(installabilityErrors, []);
      const manifest = JSON.parse((await session.send('Page.getAppManifest')).data);
      assert.equal(manifest.name, 'Tolvane');
      assert.ok(['fullscreen', 'standalone'].includes(manifest.display));
      assert.equal(manifest.orientation, 'landscape');
      // The icons tools/art draws, at the sizes dist/app.conf gives it.
      const conf = await readFile(join(root, 'dist/app.conf'), 'utf8');
      const setting = (name) => new RegExp(`^${name}="?([^"\n]*)"?$`, 'm').exec(conf)[1].split(' ');
      const wanted = [
        ...setting('web_icon_sizes').map((n) => `web-${n}.webp ${n}x${n} any`),
        ...setting('web_maskable_icon_size').map((n) => `web-maskable-${n}.webp ${n}x${n} maskable`),
      ];
      const icons = manifest.icons.map((icon) => `${icon.src} ${icon.sizes} ${icon.purpose}`);
      assert.deepEqual(icons.sort(), wanted.sort());
      for (const icon of manifest.icons) {
        const response = await page.evaluate((src) => fetch(src).then((r) => r.status), icon.src);
        assert.equal(response, 200, icon.src);
      }
    });
  } finally {
    await server.close();
  }
});

test('on a slow line the progress counts every download and is complete only at the first frame',
     {timeout}, async () => {
  const server = await serve(built);
  try {
    await withBrowser(async (browser, problems) => {
      const page = await browser.newPage();
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      // Every text the loading message shows, with the frames drawn by then.
      await page.evaluateOnNewDocument(() => {
        window.shown = [];
        new MutationObserver(() => {
          const message = document.getElementById('message');
          if (!message) return;
          const frames = (window.Module && Module.tolvaneFrames) || 0;
          const last = shown[shown.length - 1];
          if (!last || last.text !== message.textContent) shown.push({text: message.textContent, frames});
        }).observe(document, {subtree: true, childList: true, characterData: true});
      });
      const session = await page.createCDPSession();
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions', {
        offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8});
      await page.goto(server.url);
      await waitForGame(page, 60000);
      const shown = await page.evaluate(() => window.shown);
      const {sizes, titles} = await page.evaluate(() => JSON.parse(document.getElementById('build').textContent));
      // The downloads web/stamp.py counts, from its own list.
      const counted = JSON.parse(execFileSync('python3', ['-B', '-c', 'import json, stamp; print(json.dumps(stamp.COUNTED))'],
                                              {cwd: join(root, 'web'), encoding: 'utf8'}));
      assert.deepEqual(Object.keys(sizes).sort(), [...counted].sort());
      // The desktop's title and every variant tools/art drew for a kind of device.
      const variants = (await readdir(join(root, 'data/web'))).filter((name) => /^title-\w+\.png$/.test(name));
      assert.deepEqual(Object.keys(titles).sort(),
                       ['title.png', ...variants].map((name) => name.replace(/\.png$/, '.webp')).sort());
      // A desktop's page waits for the desktop's title as well, and for no other.
      const total = Math.ceil((Object.values(sizes).reduce((a, b) => a + b, 0) + titles['title.webp']) / 1024);
      const counts = shown.map((s) => /(\d+) of (\d+) KB/.exec(s.text)).filter((m) => m);
      assert.ok(counts.length >= 5, `the count went up as the bytes came (${shown.map((s) => s.text)})`);
      for (const m of counts) {
        assert.equal(Number(m[2]), total, `out of every byte waited for: ${m[0]}`);
        assert.ok(Number(m[1]) < total, `never complete while loading: ${m[0]}`);
      }
      const gone = shown.findIndex((s) => s.text === '' && shown.indexOf(s) > 0);
      assert.ok(gone > 0, 'the message went');
      assert.ok(shown[gone].frames > 0, 'only once the game had drawn its first frame');
      assert.ok(shown.slice(0, gone).every((s) => s.frames === 0));
    });
  } finally {
    await server.close();
  }
});

test('./play --web\'s server sends the page gzip-compressed where the browser accepts it',
     {timeout}, async () => {
  const server = await serve(built);
  try {
    await withBrowser(async (browser, problems) => {
      const page = await browser.newPage();
      const encodings = {};
      page.on('response', (response) => {
        const name = new URL(response.url()).pathname.slice(1) || 'index.html';
        encodings[name] = response.headers()['content-encoding'] || 'none';
      });
      await page.goto(server.url);
      await waitForGame(page);
      for (const name of ['index.html', 'page.js', 'tolvane.js', 'tolvane.wasm', 'tolvane.data']) {
        assert.equal(encodings[name], 'gzip', name);
      }
      // The favicon may come after the game's first frame on a busy machine.
      await waitFor(() => encodings['icon.png'], (encoding) => encoding !== undefined, 10000, 100);
      assert.equal(encodings['icon.png'], 'none', 'a PNG is compressed already');
      assert.deepEqual(problems, []);
    });
  } finally {
    await server.close();
  }
});
