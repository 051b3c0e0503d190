// The page's cues around the game: "Paused" while play is paused, and the
// end after Esc with its way to start again.
//   node --test page.test.mjs    (after web/build.sh; ./test runs it)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {built, serve, sleep, hold, waitForGame, waitForMessage, withBrowser, startAt, probe}
  from './support.mjs';

const timeout = 120000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

const start = (browser, problems) => startAt(browser, problems, server.url);

const cueShown = (page) => page.$eval('#cue', (cue) => !cue.hidden && cue.offsetHeight > 0);
const waitForCue = (page, shown) =>
  page.waitForFunction((want) => {
    const cue = document.getElementById('cue');
    return (!cue.hidden && cue.offsetHeight > 0) === want;
  }, {timeout: 5000, polling: 50}, shown);

// Where the page's words are against the picture.
const below = (page, id) => page.evaluate((which) => {
  const canvas = document.getElementById('canvas').getBoundingClientRect();
  const box = document.getElementById(which).getBoundingClientRect();
  return box.top >= canvas.bottom;
}, id);

// Ways to pause, each with the way back the cue names.
const pauses = [
  ['P', async (page) => { await hold(page, 'p'); }],
  ['a hidden page', async (page, browser) => {
    const other = await browser.newPage();
    await page.waitForFunction(() => document.visibilityState === 'hidden',
                               {timeout: 5000, polling: 100});
    await page.bringToFront();
    await other.close();
  }],
];

for (const [how, pause] of pauses) {
  test(`paused by ${how}: the page says "Paused" and how to go on; P goes on and the cue goes`,
       {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const page = await start(browser, problems);
      await page.keyboard.down('c');
      await hold(page, 'Enter');
      await sleep(500);
      assert.equal(await cueShown(page), false, 'no cue in play');
      await pause(page, browser);
      await page.keyboard.up('c');
      await waitForCue(page, true);
      const text = await page.$eval('#cue', (cue) => cue.textContent);
      assert.match(text, /^Paused/);
      assert.match(text, /P/);
      assert.match(text, /Start/);
      assert.ok(await below(page, 'cue'), 'the cue is under the picture, not over it');
      const frozen = await probe(page, 'hash');
      await sleep(500);
      assert.equal(await probe(page, 'hash'), frozen, 'the picture stays as it was');
      await hold(page, 'p');
      await waitForCue(page, false);
      await sleep(300);
      assert.notEqual(await probe(page, 'hash'), frozen, 'play goes on');
    });
  });
}

// Every way a player starts again once Esc has ended the game.
const restarts = [
  ['Enter', (page) => hold(page, 'Enter')],
  ['Space', (page) => hold(page, ' ')],
  ['a tap on the picture', async (page) => {
    await page.setViewport({width: 800, height: 600, hasTouch: true});
    const box = await (await page.$('#canvas')).boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
  }],
  ['a click on Start again', (page) => page.click('#again')],
  ['the pad\'s Start', async (page) => {
    // A standard pad as the browser would report it, Start (button 9)
    // released, then pressed.
    await page.evaluate(() => {
      const buttons = Array.from({length: 17}, () => ({pressed: false, value: 0}));
      const pad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', buttons, axes: [0, 0, 0, 0]};
      navigator.getGamepads = () => [pad];
      window.dispatchEvent(new Event('gamepadconnected'));
      setTimeout(() => { buttons[9] = {pressed: true, value: 1}; }, 200);
    });
  }],
];

for (const [how, press] of restarts) {
  test(`after Esc the page says the game has ended and the score is saved; ${how} starts again`,
       {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const page = await start(browser, problems);
      await hold(page, 'Escape');
      const said = await waitForMessage(page, /has ended/);
      assert.match(said, /The game has ended\. Your best score is saved\./);
      assert.equal(await page.$eval('#message', (m) => m.textContent), '',
                   'nothing lies over the picture');
      assert.ok(await below(page, 'status'), 'the words are under the picture');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'again',
                   'Start again has the focus');
      const again = page.waitForNavigation();
      await press(page);
      await again;
      await waitForGame(page);
    });
  });
}
