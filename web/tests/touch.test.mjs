// Touch in play, timed, on a phone held either way at 1x and 3x, with
// fingers through CDP: a quick tap on each control has its effect every
// time, and no finger, wherever it lands, holds the game's frames back.
// bench/touch.mjs measures the same figures more closely.
//   node --test web/tests/touch.test.mjs   (after web/build.sh)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {root, built, serve, sleep, waitForGame, withBrowser, waitFor, recordFrames, lastLanding, flipsBetween,
        longestGap, effectAfter, frameEffects, waitForFreeShot, touchScreen, centreOf,
        touchControls} from './support.mjs';

const timeout = 300000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

const sideways = {width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true};
const upright = {...sideways, width: 390, height: 844};
const views = [sideways, {...sideways, deviceScaleFactor: 3}, upright, {...upright, deviceScaleFactor: 3}];
const named = (view) => `${view.width} x ${view.height} at ${view.deviceScaleFactor}x`;
// The touch controls' names in their TouchBit order, as generated from dist/keys.tsv.
const controls = (await touchControls(root)).map((control) => control.name);
// The controls a tap is checked on: those whose effect a frame shows
// (frameEffects). Another has nothing a frame could be looked at for, so a
// lost tap on it could not be told from a kept one; each still has its own
// test in controls.test.mjs, and every control is landed on below.
const tapped = controls.filter((control) => Object.hasOwn(frameEffects, control));

// A phone's tab in play: C (practice) held from the keyboard, so that the
// game lasts with no finger on the screen; Enter starts it.
async function inPlay(browser, problems, view) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console.error: ${message.text()}`);
  });
  await page.setViewport(view);
  await page.evaluateOnNewDocument(recordFrames);
  await page.goto(server.url);
  await waitForGame(page);
  // The tab in front, with the focus: a page that loses it pauses play.
  await page.bringToFront();
  await page.keyboard.down('c');
  await page.keyboard.down('Enter');
  await sleep(150);
  await page.keyboard.up('Enter');
  // The ship found where a game starts it, faded in.
  const started = await waitFor(() => page.evaluate(() => window.frameLog.flips.at(-1).x),
                                (x) => Math.abs(x - 300) < 20, 10000, 100);
  assert.ok(Math.abs(started - 300) < 20, `a game runs at ${named(view)}`);
  await sleep(500);
  return page;
}


// Taps of 30 ms, and of 5 ms, shorter than a frame: a press that came and
// went between two frames counts for the next.
const taps = [30, 5, 30, 5, 30, 5, 30, 5];

test('a tap of 30 or 5 ms on each control whose effect a frame shows, during play, has it, ' +
     `${taps.length} in ${taps.length} each`, {timeout}, async () => {
  // A control renamed in dist/keys.tsv is not left out unseen.
  assert.deepEqual([...tapped].sort(), Object.keys(frameEffects).sort(), 'every effect looked for is a control\'s');
  await withBrowser(async (browser, problems) => {
    const lost = [];
    for (const view of views) {
      const page = await inPlay(browser, problems, view);
      const screen = await touchScreen(page);
      for (const control of tapped) {
        const at = await centreOf(page, `[aria-label="${control}"]`);
        for (const [n, ms] of taps.entries()) {
          if (control === 'Fire' && !await waitForFreeShot(page)) {
            lost.push(`${control}, tap ${n + 1}: no clear column to fire into at ${named(view)}`);
            continue;
          }
          await screen.tap(at.x, at.y, ms);
          const landed = await lastLanding(page);
          await sleep(control === 'Start / pause' ? 150 : 250);
          if (!effectAfter(await flipsBetween(page, landed, landed + 500), landed, control)) {
            lost.push(`${control}, tap ${n + 1} (${ms} ms) at ${named(view)}`);
          }
        }
      }
      await page.close();
    }
    assert.deepEqual(lost, [], 'no tap is lost');
  });
});

// A stall held timer tasks back at every landing; a machine busy with
// other work delays a frame now and then: each place takes the middle of
// five landings.
test('no finger holds the frames back: in the half second after one lands, on a control, ' +
     'the picture or the margin, no frame comes more than 50 ms after the one before',
     {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const slow = [];
    for (const view of views) {
      const page = await inPlay(browser, problems, view);
      const screen = await touchScreen(page);
      // Beside the picture upright, above the legend sideways: no control
      // or button there.
      const margin = view.width > view.height ? {x: 4, y: 4} : {x: view.width / 2, y: view.height - 150};
      assert.equal(await page.evaluate(({x, y}) => document.elementFromPoint(x, y).closest('button, a, canvas'),
                                       margin), null, 'the margin is bare');
      const places = [...controls.map((c) => [c, `[aria-label="${c}"]`]), ['the picture', '#canvas']];
      const targets = [];
      for (const [name, selector] of places) targets.push([name, await centreOf(page, selector)]);
      targets.push(['the margin', margin]);
      for (const [name, at] of targets) {
        const gaps = [];
        for (let n = 0; n < 5; ++n) {
          await screen.down(at.x, at.y);
          const landed = await lastLanding(page);
          await sleep(550);
          await screen.up();
          gaps.push(longestGap(await flipsBetween(page, landed, landed + 500), landed, landed + 500));
          // Start / pause held paused the game: again goes on.
          if (name === 'Start / pause') await screen.tap(at.x, at.y, 100);
          await sleep(200);
        }
        gaps.sort((a, b) => a - b);
        if (gaps[2] > 50) slow.push(`${name} at ${named(view)}: ${gaps.map((g) => g.toFixed(1)).join(', ')} ms`);
      }
      await page.close();
    }
    assert.deepEqual(slow, [], 'the longest gaps over 50 ms');
  });
});

// A finger that moves from `from` to `to` in steps, without lifting, and
// stays there; what the page holds for the game then (window.tolvaneTouchHeld,
// the TouchBit's of src/platform/touch.h in `controls` order).
async function slide(page, screen, from, to) {
  const a = await centreOf(page, `[aria-label="${from}"]`), b = await centreOf(page, `[aria-label="${to}"]`);
  await screen.down(a.x, a.y);
  await sleep(100);
  for (let step = 1; step <= 8; ++step) {
    await screen.moveTo(a.x + (b.x - a.x) * step / 8, a.y + (b.y - a.y) * step / 8);
    await sleep(15);
  }
  await sleep(300);
  return page.evaluate(() => window.tolvaneTouchHeld);
}

test('a thumb rolling from Fire onto Start / pause keeps firing and does not pause; ' +
     'Left and Right are still reached by sliding', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    for (const view of [sideways, upright]) {
      const page = await inPlay(browser, problems, view);
      const screen = await touchScreen(page);
      const bit = (control) => 1 << controls.indexOf(control);
      const held = await slide(page, screen, 'Fire', 'Start / pause');
      await screen.up();
      await sleep(300);
      assert.equal(held, bit('Fire'), `Fire is still held on Start / pause at ${named(view)}`);
      assert.equal(await page.evaluate(() => Module.tolvanePaused), false, `play goes on at ${named(view)}`);
      assert.equal(await slide(page, screen, 'Left', 'Right'), bit('Right'), 'Left slides onto Right');
      await screen.up();
      assert.equal(await slide(page, screen, 'Start / pause', 'Fire'), bit('Fire'), 'Start / pause slides onto Fire');
      await screen.up();
      await page.close();
    }
  });
});
