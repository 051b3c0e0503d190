// The page as other hosts serve and embed it: gamepads withheld by the
// host's policy or given in odd shapes, the page inside another site's
// frame, and the page's audit with the back-and-forward cache.
//   node --test host.test.mjs    (after web/build.sh; ./test runs it)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import lighthouse from 'lighthouse';
import {built, serve, sleep, hold, waitForGame, installProbes, withBrowser, startAt, probe, waitFor,
  scorePoints, pageWords} from './support.mjs';

const timeout = 180000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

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
      await hold(page, 'Enter');
      const playing = await waitFor(() => probe(page, 'likeness', 'background.png'), (l) => l > 0.9, 10000);
      assert.ok(playing > 0.9, `Enter plays (likeness ${playing})`);
      const before = await probe(page, 'shipX');
      await hold(page, 'ArrowLeft', 400);
      assert.ok(await probe(page, 'shipX') < before - 20, 'the left arrow moves the ship');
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
    await hold(page, 'Enter');
    const [, best] = await scorePoints(page, 1);
    assert.ok(best >= 1, `a best score to keep (${best})`);
    await page.goto(server.url + 'font-licence.txt');
    await page.goBack();
    assert.deepEqual(notCached, [], 'kept in the back-and-forward cache');
    assert.equal(await page.evaluate(() => window.before), true, 'the same page, not a new load');
    await page.waitForFunction(() => !document.getElementById('cue').hidden, {timeout: 5000, polling: 50});
    const line = await waitFor(() => probe(page, 'readScoreLine'), (l) => l !== null, 10000);
    assert.equal(line && line[1], best, 'the best score on the picture');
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
