// The page under its own Content-Security-Policy: the <meta> in index.html,
// which every host serves, and the same policy as a header from
// web/serve.py. A whole game, from the download to the end and its save,
// runs with no violation reported, and an inline script, which the policy
// exists to stop, is stopped.
//   node --test web/tests/csp.test.mjs     (after web/build.sh)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {built, serve, hold, waitForGame, waitForMessage, installProbes, withBrowser, scorePoints}
  from './support.mjs';

const timeout = 180000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

// A tab that records every violation the page reports, from before its
// first script, as the event's directive and blocked address; console
// errors, page errors and failed requests go to `problems`.
async function watchedPage(browser, problems) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    if (window.violations) return;  // once a document
    window.violations = [];
    document.addEventListener('securitypolicyviolation', (event) => {
      window.violations.push(`${event.effectiveDirective} ${event.blockedURI}`);
    });
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console.error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  return page;
}

const violations = (page) => page.evaluate(() => window.violations);

test('a whole game runs under the page\'s policy with no violation', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await watchedPage(browser, problems);
    const response = await page.goto(server.url);
    const meta = await page.$eval('meta[http-equiv="Content-Security-Policy"]',
                                  (element) => element.content);
    for (const directive of ["script-src 'self' 'wasm-unsafe-eval'", "object-src 'none'",
      "base-uri 'none'"]) {
      assert.ok(meta.split(/\s*;\s*/).includes(directive), `the policy has ${directive}: ${meta}`);
    }
    assert.equal(response.headers()['content-security-policy'], meta,
                 'serve.py sends the page\'s own policy as a header');
    await waitForGame(page).catch(async (error) => {
      throw new Error(`${error.message}; violations: ${(await violations(page)).join(', ')}`);
    });
    await installProbes(page);
    // The build's sizes, read from the page's JSON block, counted the load.
    assert.ok(await page.evaluate(() => Object.keys(JSON.parse(
        document.getElementById('build').textContent).sizes).length === 4));
    // Practice (C) from before the start: the rules can end a game within
    // its first second.
    await page.keyboard.down('c');
    await hold(page, 'Enter');
    const [, best] = await scorePoints(page, 1);
    assert.ok(best >= 1, `the game was played: best ${best}`);
    await hold(page, 'Escape');
    await waitForMessage(page, /Your best score is saved\./);
    assert.deepEqual(await violations(page), [], 'no violation during the game');
    assert.equal(await page.evaluate(() => document.querySelectorAll('script[src^="blob:"]').length), 0);

    // The policy is in force: an inline script is refused, and reported as
    // one of the game's would have been.
    const ran = await page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true;';
      document.body.appendChild(script);
      return window.inlineRan === true;
    });
    assert.equal(ran, false, 'an inline script ran');
    // Reported once by each policy: the <meta>'s and the header's.
    await page.waitForFunction(() => window.violations.length >= 2);
    assert.deepEqual(await violations(page), ['script-src-elem inline', 'script-src-elem inline']);
    // Those refusals are the only console errors the page gave.
    const refusal = (p) => /Content Security Policy/.test(p) && /inline script/.test(p);
    assert.equal(problems.filter(refusal).length, 2, problems.join('\n'));
    problems.splice(0, problems.length, ...problems.filter((p) => !refusal(p)));
  });
});
