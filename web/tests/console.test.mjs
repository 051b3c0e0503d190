// The browser's console while the page loads and a game plays, on a
// desktop and on a phone: no warning about the page's own canvases.
//   node --test web/tests/console.test.mjs   (after web/build.sh)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {built, serve, sleep, hold, waitForGame, withBrowser} from './support.mjs';

const timeout = 120000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

test('no Canvas2D warning while the page loads and plays (the text and images are read back fast)',
     {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    for (const view of [{width: 800, height: 600},
                        {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true}]) {
      const warnings = [];
      const page = await browser.newPage();
      page.on('console', (message) => {
        if (/Canvas2D/.test(message.text())) warnings.push(message.text());
      });
      page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
      await page.setViewport(view);
      await page.goto(server.url);
      await waitForGame(page);
      // No probes here: they read the page's canvas themselves.
      await page.keyboard.down('c');
      await hold(page, 'Enter');
      await sleep(2000);
      await page.keyboard.up('c');
      assert.deepEqual(warnings, [], `at ${view.width} x ${view.height}`);
      await page.close();
    }
  });
});
