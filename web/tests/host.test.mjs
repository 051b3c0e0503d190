// The page as other hosts serve and embed it: gamepads withheld by the
// host's policy or given in odd shapes, the page inside another site's
// frame, and the page's audit with the back-and-forward cache.
//   node --test host.test.mjs    (after web/build.sh; ./test runs it)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {built, serve, hold, waitForGame, installProbes, withBrowser, probe, waitFor,
  pageWords} from './support.mjs';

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
