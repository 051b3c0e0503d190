// The page as other hosts serve and embed it: gamepads withheld by the
// host's policy or given in odd shapes, the page inside another site's
// frame, and the page's audit with the back-and-forward cache.
//   node --test host.test.mjs    (after web/build.sh; ./test runs it)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {mkdtemp, rm, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import lighthouse from 'lighthouse';
import {built, serve, sleep, hold, waitForGame, installProbes, withBrowser, startAt, probe, waitFor,
  scorePoints, bestOf, pageWords} from './support.mjs';

const timeout = 180000;

// The game's server, and another site's (another port, named localhost:
// another site to the browser) whose pages embed the game in a frame, with
// and without allow="fullscreen; gamepad", and one that withholds the pads
// from the frame (this Chromium gives a frame with no allow its pads).
let server, host, hostFolder;
const hostPages = {allowing: 'fullscreen; gamepad', bare: null, withholding: "gamepad 'none'"};
before(async () => {
  server = await serve(built);
  hostFolder = await mkdtemp(join(tmpdir(), 'tolvane-host-'));
  for (const [name, allow] of Object.entries(hostPages)) {
    const attribute = allow ? ` allow="${allow}"` : '';
    await writeFile(join(hostFolder, `${name}.html`),
                    '<!doctype html><html lang="en"><title>A site that embeds the game</title>' +
                    '<link rel="icon" href="data:,">' +
                    '<h1>Play Tolvane here</h1>' +
                    `<iframe src="${server.url}"${attribute} title="Tolvane" width="760" height="600"></iframe>`);
  }
  await writeFile(join(hostFolder, 'index.html'), '<!doctype html><title>A site</title>');  // serve.py wants one
  host = await serve(hostFolder);
});
after(async () => {
  await server.close();
  await host.close();
  await rm(hostFolder, {recursive: true, force: true});
});

// Adds `headers` to the answer for the page itself (index.html), as a host
// that hardens the page would send them.
async function withHeaders(page, headers) {
  const session = await page.createCDPSession();
  await session.send('Fetch.enable', {patterns: [{urlPattern: server.url, requestStage: 'Response'}]});
  session.on('Fetch.requestPaused', async (paused) => {
    const {body, base64Encoded} = await session.send('Fetch.getResponseBody', {requestId: paused.requestId});
    const responseHeaders = paused.responseHeaders
        .filter((h) => !/^(content-encoding|content-length)$/i.test(h.name))
        .concat(Object.entries(headers).map(([name, value]) => ({name, value})));
    await session.send('Fetch.fulfillRequest', {
      requestId: paused.requestId, responseCode: paused.responseStatusCode, responseHeaders,
      body: base64Encoded ? body : Buffer.from(body).toString('base64'),
    });
  });
}

// Each way a browser withholds the pads, or hands over one it cannot read.
const withheld = [
  {name: 'Permissions-Policy: gamepad=() on the page', async arm(page) {
    await withHeaders(page, {'Permissions-Policy': 'gamepad=()'});
  }},
  {name: 'getGamepads() throwing a SecurityError', async arm(page) {
    await page.evaluateOnNewDocument(() => {
      navigator.getGamepads = () => { throw new DOMException('withheld', 'SecurityError'); };
    });
  }},
  {name: 'getGamepads() returning null', async arm(page) {
    await page.evaluateOnNewDocument(() => { navigator.getGamepads = () => null; });
  }},
  {name: 'a pad with no axes', async arm(page) {
    await page.evaluateOnNewDocument(() => {
      const buttons = Array.from({length: 17}, () => ({pressed: false, value: 0}));
      navigator.getGamepads = () => [{id: 'no axes', connected: true, buttons}];
    });
  }},
  {name: 'a pad with no buttons', async arm(page) {
    await page.evaluateOnNewDocument(() => {
      navigator.getGamepads = () => [{id: 'no buttons', connected: true, axes: [0, 0, 0, 0]}];
    });
  }},
];

for (const {name, arm} of withheld) {
  test(`${name}: the page starts, plays by keys and says nothing of pads`, {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const page = await browser.newPage();
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      await arm(page);
      await page.goto(server.url);
      await waitForGame(page);
      await installProbes(page);
      await page.keyboard.down('c');  // practice: the game lasts
      await hold(page, 'Enter');
      const playing = await waitFor(() => probe(page, 'likeness', 'background.png'), (l) => l > 0.9, 10000);
      assert.ok(playing > 0.9, `Enter plays (likeness ${playing})`);
      await sleep(2000);  // the ship fades in
      const before = await probe(page, 'shipX');
      await hold(page, 'ArrowLeft', 400);
      const after = await probe(page, 'shipX');
      await page.keyboard.up('c');
      assert.ok(after < before - 20, `the left arrow moves the ship (${before} to ${after})`);
      assert.doesNotMatch(await pageWords(page), /pad/i);
    });
  });
}

// Away to another page of the address and back: the browser keeps the page
// whole in its back-and-forward cache only with no `unload` listener. It
// comes back as a hidden page does, paused, with its best score, and plays
// on.
test('back and forward: the page comes back from the cache, paused, with its best score, and plays on',
     {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await startAt(browser, problems, server.url);
    const session = await page.createCDPSession();
    const notCached = [];
    await session.send('Page.enable');
    session.on('Page.backForwardCacheNotUsed', (event) =>
      notCached.push(...event.notRestoredExplanations.map((e) => e.reason)));
    await page.evaluate(() => { window.before = true; });
    await page.keyboard.down('c');  // practice, let go by scorePoints
    await hold(page, 'Enter');
    const [, best] = await scorePoints(page, 1);
    assert.ok(best >= 1, `a best score to keep (${best})`);
    await page.goto(server.url + 'font-licence.txt');
    await page.goBack();
    assert.deepEqual(notCached, [], 'kept in the back-and-forward cache');
    assert.equal(await page.evaluate(() => window.before), true, 'the same page, not a new load');
    await page.waitForFunction(() => !document.getElementById('cue').hidden, {timeout: 5000, polling: 50});
    const line = await waitFor(() => probe(page, 'readScoreLine'), (l) => l !== null, 10000);
    // Play goes on until the page is left, and may score again by then.
    assert.ok(line && line[1] >= best, `the best score on the picture: ${line && line[1]}, not below ${best}`);
    const frozen = await probe(page, 'hash');
    await hold(page, 'p');
    await page.waitForFunction(() => document.getElementById('cue').hidden, {timeout: 5000, polling: 50});
    await sleep(300);
    assert.notEqual(await probe(page, 'hash'), frozen, 'play goes on');
    await hold(page, 'Escape');
    await page.waitForFunction(() => /Your best score is saved/.test(document.getElementById('status').textContent),
                               {timeout: 10000, polling: 100});
  });
});

// Lighthouse's audit of the page as served: best practices (no deprecated
// API such as `unload`), SEO (a description) and accessibility.
test('Lighthouse: best practices, SEO and accessibility are 100', {timeout}, async () => {
  await withBrowser(async (browser) => {
    const port = Number(new URL(browser.wsEndpoint()).port);
    const {lhr} = await lighthouse(server.url, {
      port, output: 'json', logLevel: 'error', formFactor: 'desktop', screenEmulation: {disabled: true},
      onlyCategories: ['best-practices', 'seo', 'accessibility'],
    });
    assert.deepEqual(lhr.runWarnings, [], 'the audit ran whole');
    for (const category of Object.values(lhr.categories)) {
      const failed = category.auditRefs.filter((ref) => ref.weight > 0)
          .map((ref) => lhr.audits[ref.id]).filter((audit) => audit.score !== null && audit.score < 1)
          .map((audit) => audit.id);
      assert.equal(category.score, 1, `${category.title}: ${Math.round(category.score * 100)}, failing ${failed}`);
    }
  });
});

// The host's page at `name`, and the game's frame in it once the game runs.
async function embedded(browser, problems, name, {view, arm} = {}) {
  const page = await browser.newPage();
  if (view) await page.setViewport(view);
  if (arm) await arm(page);
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console.error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  await page.goto(`http://localhost:${host.port}/${name}.html`);
  const frame = await waitFor(() => page.frames().find((f) => f.url() === server.url), (f) => f, 10000);
  assert.ok(frame, 'the game\'s frame');
  await waitForGame(frame);
  await installProbes(frame);
  return {page, frame};
}

// The keys go to the frame once it has the focus; the canvas is read in it.
const inFrame = (page, frame) => ({keyboard: page.keyboard, evaluate: (...a) => frame.evaluate(...a)});
const onPlayfield = (frame) =>
  waitFor(() => probe(frame, 'likeness', 'background.png'), (l) => l > 0.9, 10000).then((l) => l > 0.9);

for (const name of Object.keys(hostPages)) {
  const allow = hostPages[name] ? `allow="${hostPages[name]}"` : 'no allow';
  test(`embedded in another site's frame (${allow}): keys play, the best score is kept`,
       {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const {page, frame} = await embedded(browser, problems, name);
      await page.click('iframe');
      await page.keyboard.down('c');  // practice, let go by scorePoints
      await hold(page, 'Enter');
      assert.ok(await onPlayfield(frame), 'Enter in the frame plays');
      await scorePoints(inFrame(page, frame), 1);
      await hold(page, 'Escape');
      await frame.waitForFunction(() => /Your best score is saved\./.test(document.getElementById('status').textContent),
                                  {timeout: 10000, polling: 100});
      const best = bestOf(await frame.evaluate(() => Module.tolvaneReadSettings()));
      assert.ok(best >= 1, `a best score to keep (${best})`);
      await page.reload();
      const again = await waitFor(() => page.frames().find((f) => f.url() === server.url), (f) => f, 10000);
      await waitForGame(again);
      assert.equal(bestOf(await again.evaluate(() => Module.tolvaneReadSettings())), best,
                   'the next visit of the host\'s page reads the best score');
      assert.doesNotMatch(await pageWords(again), /will not be kept|pad/i);
    });
  });
}

test('embedded in another site\'s frame on a tablet: touch plays', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const tablet = {width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
    const {page, frame} = await embedded(browser, problems, 'bare', {view: tablet});
    // The frame's first touch shows its controls.
    const box = await (await page.$('iframe')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + 100);
    const start = await frame.waitForSelector('[aria-label="Start / pause"]', {visible: true, timeout: 5000});
    const finger = await start.touchStart();
    await sleep(150);
    await finger.end();
    assert.ok(await onPlayfield(frame), 'Start / pause in the frame plays');
  });
});

test('embedded where the browser gives the frame no storage: it plays and says so once', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    // In the game's frame alone, as a browser that keeps storage from
    // other sites' frames.
    const arm = (page) => page.evaluateOnNewDocument((origin) => {
      if (location.origin === origin) Object.defineProperty(window, 'indexedDB', {get: () => undefined});
    }, new URL(server.url).origin);
    const {page, frame} = await embedded(browser, problems, 'allowing', {arm});
    const words = await pageWords(frame);
    assert.match(words, /Scores will not be kept: this browser gives the page no storage\./);
    assert.equal(words.match(/will not be kept/g).length, 1, 'said once');
    await page.click('iframe');
    await hold(page, 'Enter');
    assert.ok(await onPlayfield(frame), 'Enter in the frame plays');
  });
});
