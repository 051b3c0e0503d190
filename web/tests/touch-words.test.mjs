// The page's words on a touch screen: the pause cue names the touch control
// and keeps to two lines beside the picture, and the legend of a touch
// screen with a keyboard names the keys once one is pressed.
//   node --test web/tests/touch-words.test.mjs   (after web/build.sh)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {root, built, serve, sleep, waitForGame, withBrowser, keyTable, touchScreen, centreOf} from './support.mjs';

const timeout = 240000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

const phone = (width, height, deviceScaleFactor = 1) => ({width, height, deviceScaleFactor, isMobile: true, hasTouch: true});

async function open(browser, problems, view) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console.error: ${message.text()}`);
  });
  await page.setViewport(view);
  await page.goto(server.url);
  await waitForGame(page);
  return page;
}

test('on a touch screen the pause cue names Start / pause first, in one outline, ' +
     'two lines at most at 320 px wide, never over the picture', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    for (const view of [phone(320, 568), phone(320, 568, 3), phone(390, 844, 3), phone(568, 320),
                        phone(844, 390, 3)]) {
      const where = `at ${view.width} x ${view.height} at ${view.deviceScaleFactor}x`;
      const page = await open(browser, problems, view);
      await page.keyboard.down('c');  // practice: the game lasts
      const screen = await touchScreen(page);
      const start = await centreOf(page, '[aria-label="Start / pause"]');
      await screen.tap(start.x, start.y, 150);
      await sleep(500);
      await screen.tap(start.x, start.y, 150);
      await page.waitForFunction(() => !document.getElementById('cue').hidden, {timeout: 5000});
      const cue = await page.evaluate(() => {
        const element = document.getElementById('cue');
        const box = (r) => ({x: r.x, y: r.y, w: r.width, h: r.height});
        return {
          text: element.innerText.replace(/\s+/g, ' ').trim(),
          outlines: element.getClientRects().length,
          box: box(element.getBoundingClientRect()),
          picture: box(document.getElementById('canvas').getBoundingClientRect()),
          lineHeight: parseFloat(getComputedStyle(element).lineHeight),
        };
      });
      assert.match(cue.text, /^Paused: touch Start \/ pause/, `the cue names the touch control first ${where}`);
      assert.equal(cue.outlines, 1, `one outline ${where}`);
      const {box, picture} = cue;
      const over = box.x < picture.x + picture.w && picture.x < box.x + box.w &&
          box.y < picture.y + picture.h && picture.y < box.y + box.h;
      assert.ok(!over, `the cue ${JSON.stringify(box)} is not over the picture ${JSON.stringify(picture)} ${where}`);
      if (view.width === 320) {
        const lines = Math.round((box.h - 2) / cue.lineHeight);
        assert.ok(lines <= 2, `the cue takes ${lines} lines ${where}`);
      }
      await page.keyboard.up('c');
      await page.close();
    }
  });
});

test('a touch screen with a keyboard: once a key is pressed, the legend names the keys too, ' +
     'off the picture', {timeout}, async () => {
  const table = await keyTable(root);
  const start = table.find((row) => row.action === 'start');
  await withBrowser(async (browser, problems) => {
    for (const view of [phone(844, 390), phone(390, 844, 3)]) {
      const where = `at ${view.width} x ${view.height}`;
      const page = await open(browser, problems, view);
      const legend = () => page.$eval('#keys', (keys) => keys.innerText.replace(/\s+/g, ' ').trim());
      assert.ok(!(await legend()).includes(start.keyboard), `no keys before one is pressed ${where}`);
      await page.keyboard.down('Shift');
      await sleep(100);
      await page.keyboard.up('Shift');
      const both = await legend();
      assert.ok(both.includes(start.keyboard) && both.includes(start.touch),
                `the legend names ${start.keyboard} and ${start.touch} ${where}: ${both}`);
      const over = await page.evaluate(() => {
        const a = document.getElementById('keys').getBoundingClientRect();
        const b = document.getElementById('canvas').getBoundingClientRect();
        return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
      });
      assert.equal(over, false, `the legend is not over the picture ${where}`);
      await page.close();
    }
  });
});
