// The page's other controls in Debian's chromium, headless: a gamepad
// through an overridden navigator.getGamepads, and the on-screen touch
// controls in a phone's viewport, each playing a game; and no touch
// controls on a desktop's.
//   node --test web/tests/controls.test.mjs   (after web/build.sh)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {root, built, serve, openPage, sleep, waitForGame, waitForMessage, installProbes, touchControls, keyTable,
  withBrowser, probe, waitFor as poll, missilesWhileFiring} from './support.mjs';

const timeout = 240000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

// Polled more often than elsewhere: a held button's effect is looked for
// while it is held.
const waitFor = (read, done, ms = 30000) => poll(read, done, ms, 100);

// More probes: the ship's place while it still fades in (the x whose 40
// columns of the bottom rows differ most from the background), and the
// firing column's missiles against a lower bar, as they fade in too.
async function installMoreProbes(page) {
  await installProbes(page);
  await page.evaluate(() => {
    probe.fadedShipX = async () => {
      const ref = await probe.load('background.png');
      const d = probe.pixels(0, 448, 640, 32);
      const column = new Array(640).fill(0);
      for (let j = 0; j < 32; ++j) {
        for (let i = 0; i < 640; ++i) {
          const k = 4 * (j * 640 + i), r = 4 * ((448 + j) * 640 + i);
          column[i] += Math.abs(d[k] - ref[r]) + Math.abs(d[k + 1] - ref[r + 1]) + Math.abs(d[k + 2] - ref[r + 2]);
        }
      }
      let best = -1, bestX = -1;
      for (let x = 0; x <= 600; ++x) {
        let sum = 0;
        for (let i = x; i < x + 40; ++i) sum += column[i];
        if (sum > best) { best = sum; bestX = x; }
      }
      return bestX;
    };
    probe.onPlayfield = async () => await probe.likeness('background.png', 120, 70, 400, 340) > 0.9;
    probe.onTitle = async () => await probe.likeness('title.png', 120, 70, 400, 340, 40) > 0.9;
  });
}

// --- the pad ---

// A standard-mapping pad whose buttons and stick the test sets
// (window.testPad.press(i, down), window.testPad.stick(x)).
function fakePad() {
  const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
  const pad = {id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
               timestamp: 0, buttons, axes: [0, 0, 0, 0]};
  window.testPad = {
    press(i, down) { buttons[i] = {pressed: down, touched: down, value: down ? 1 : 0}; ++pad.timestamp; },
    stick(x) { pad.axes[0] = x; ++pad.timestamp; },
  };
  navigator.getGamepads = () => [pad, null, null, null];
}

// Every control of the pad in the standard mapping's numbering (the
// Gamepad API's own, written here apart from the game's table,
// src/platform/pad_buttons.h, so that a wrong number there shows) and what
// a player sees it give.
const padControls = [
  {name: 'A', button: 0, gives: 'fire'},
  {name: 'B', button: 1, gives: 'nothing'},
  {name: 'X', button: 2, gives: 'nothing'},
  {name: 'Y', button: 3, gives: 'full screen'},
  {name: 'left shoulder', button: 4, gives: 'practice'},
  {name: 'right shoulder', button: 5, gives: 'practice'},
  {name: 'Back', button: 8, gives: 'quit'},
  {name: 'Start', button: 9, gives: 'start and pause'},
  {name: 'd-pad up', button: 12, gives: 'nothing'},
  {name: 'd-pad down', button: 13, gives: 'nothing'},
  {name: 'd-pad left', button: 14, gives: 'left'},
  {name: 'd-pad right', button: 15, gives: 'right'},
];
const buttonOf = (name) => padControls.find((c) => c.name === name).button;
const giving = (...gives) => padControls.filter((c) => gives.includes(c.gives));
const A = buttonOf('A'), RB = buttonOf('right shoulder'), BACK = buttonOf('Back');
const START = buttonOf('Start'), DPAD_LEFT = buttonOf('d-pad left');

// A page with the fake pad, its game loaded; the pad's calls.
async function padPage(browser, problems) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(fakePad);
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.goto(server.url);
  await waitForGame(page);
  await installMoreProbes(page);
  const pad = (i, down) => page.evaluate((b, d) => window.testPad.press(b, d), i, down);
  const press = async (i, ms = 150) => { await pad(i, true); await sleep(ms); await pad(i, false); };
  return {page, pad, press};
}

test('every control of the pad gives its action in the page: Start, each shoulder, ' +
     'each face button and d-pad direction, Back with Y\'s choice saved', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const [start] = giving('start and pause');
    const [quit] = giving('quit');
    const practice = giving('practice');
    const inPlay = giving('fire', 'left', 'right', 'full screen', 'nothing');
    const over = (page) => probe(page, 'showsGameOver');

    // Each shoulder but the first, alone from the start for as long as the
    // first is held in the game below, in a game of its own.
    for (const shoulder of practice.slice(1)) {
      const {page, pad, press} = await padPage(browser, problems);
      await pad(shoulder.button, true);
      await press(start.button);
      assert.ok(await waitFor(() => probe(page, 'onPlayfield'), (on) => on, 5000), 'Start starts a game');
      await sleep(9000);
      assert.equal(await over(page), false, `${shoulder.name} keeps the game going`);
      await pad(quit.button, true);
      await waitForMessage(page, /has ended/);
      await page.close();
    }

    const {page, pad, press} = await padPage(browser, problems);
    await press(start.button);
    assert.ok(await waitFor(() => probe(page, 'onPlayfield'), (on) => on, 5000), 'Start starts a game');
    await pad(practice[0].button, true);
    await sleep(3000);  // the sprites fade in
    let fullScreenPresses = 0;
    for (const control of inPlay) {
      const idle = await probe(page, 'missilePixels');
      const x0 = await probe(page, 'shipX');
      await pad(control.button, true);
      await sleep(600);
      const missiles = await probe(page, 'missilePixels');
      await pad(control.button, false);
      await sleep(100);
      const moved = await probe(page, 'shipX') - x0;
      if (control.gives === 'fire') {
        assert.ok(missiles > idle + 20, `${control.name} fires (${idle}, then ${missiles})`);
      } else if (control.gives === 'left') {
        assert.ok(moved < -20, `${control.name} moves left (${moved})`);
      } else if (control.gives === 'right') {
        assert.ok(moved > 20, `${control.name} moves right (${moved})`);
      } else {
        assert.ok(Math.abs(moved) <= 2, `${control.name} moves nothing (${moved})`);
        // Twice: a control that switched full screen would then leave the
        // choice as it was, and Y's press alone would not show.
        if (control.gives === 'full screen') ++fullScreenPresses;
        else await press(control.button, 200);
      }
    }
    assert.equal(await over(page), false, `${practice[0].name} keeps the game going`);

    await press(start.button);
    await sleep(200);
    const paused = await probe(page, 'hash');
    await sleep(700);
    assert.equal(await probe(page, 'hash'), paused, 'Start pauses');
    await press(start.button);
    await sleep(500);
    assert.notEqual(await probe(page, 'hash'), paused, 'Start again resumes');

    await pad(quit.button, true);
    assert.match(await waitForMessage(page, /has ended/), /best score is saved/, 'Back ends and saves');
    const saved = await page.evaluate(() => Module.tolvaneReadSettings());
    assert.equal(saved[0], fullScreenPresses % 2 === 1 ? '1' : '0',
                 `Y sets full screen for the next start (${JSON.stringify(saved)})`);
  });
});

test('a pad plays a game in the page: Start, stick and d-pad, A, Start to pause, ' +
     'game over, Start to the title, Back to end', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const {page, pad, press} = await padPage(browser, problems);
    const stick = (x) => page.evaluate((v) => window.testPad.stick(v), x);

    await page.focus('#fullscreen');  // the keys elsewhere on the page
    await press(START);
    assert.ok(await waitFor(() => probe(page, 'onPlayfield'), (on) => on, 5000), 'Start starts a game');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas',
                 'the pad\'s first press gives the game the keys');

    await pad(RB, true);  // untouchable while the pad plays
    await sleep(3000);    // the sprites fade in
    const {idle, firing} = await missilesWhileFiring(page, () => pad(A, true), () => pad(A, false));
    assert.ok(firing > idle + 20, `A fires (${idle}, then ${firing})`);

    const x0 = await probe(page, 'shipX');
    await pad(DPAD_LEFT, true);
    await sleep(600);
    await pad(DPAD_LEFT, false);
    await sleep(100);
    const x1 = await probe(page, 'shipX');
    await stick(0.3);  // within the dead zone
    await sleep(400);
    const resting = await probe(page, 'shipX');
    await stick(1);
    await sleep(1200);
    await stick(0);
    await sleep(100);
    const x2 = await probe(page, 'shipX');
    assert.ok(Math.abs(x0 - 315) <= 2, `the ship starts in the middle (${x0})`);
    assert.ok(x1 < x0 - 20, `the d-pad moves left (${x0} to ${x1})`);
    assert.ok(Math.abs(resting - x1) <= 2, `a stick in its dead zone moves nothing (${x1}, ${resting})`);
    assert.ok(x2 > x1 + 40, `the stick moves right (${x1} to ${x2})`);

    await press(START);
    await sleep(200);
    const paused = await probe(page, 'hash');
    await sleep(700);
    assert.equal(await probe(page, 'hash'), paused, 'Start pauses');
    await press(START);
    await sleep(500);
    assert.notEqual(await probe(page, 'hash'), paused, 'Start again resumes');

    await pad(RB, false);
    assert.ok(await waitFor(() => probe(page, 'showsGameOver'), (over) => over, 90000, 250),
              'the game ends in GAME OVER');
    await press(START);
    assert.ok(await waitFor(() => probe(page, 'onTitle'), (on) => on, 10000), 'Start shows the title');

    await press(BACK);
    assert.match(await waitForMessage(page, /has ended/), /best score is saved/, 'Back ends and saves');
    // Its lines up to the best score; those after it are the settings
    // code's own (storage.test.mjs).
    assert.match(await page.evaluate(() => Module.tolvaneReadSettings()), /^[01]\n[01]\n\d+\n/);
  });
});

// --- touch ---

const phone = {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
const desktop = {width: 800, height: 600};

const controlBox = (page, label) =>
  page.$eval(`[aria-label="${label}"]`, (b) => {
    const r = b.getBoundingClientRect();
    return {x: r.x, y: r.y, w: r.width, h: r.height, visible: r.width > 0 && r.height > 0};
  });

// Holds a control with a finger of its own; resolves to the finger.
async function finger(page, label) {
  const control = await page.$(`[aria-label="${label}"]`);
  return control.touchStart();
}

async function tap(page, label, ms = 150) {
  const held = await finger(page, label);
  await sleep(ms);
  await held.end();
}

test('a phone plays by touch alone: Start / pause, Left and Right while firing, ' +
     'pause and resume; the controls keep off the score line', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await browser.newPage();
    await page.setViewport(phone);
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.goto(server.url);
    await waitForGame(page);
    await installMoreProbes(page);

    // Shown from the start on a coarse pointer, each found by its name.
    const canvas = await page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.x, y: r.y, w: r.width, h: r.height};
    });
    for (const label of ['Left', 'Right', 'Fire', 'Start / pause']) {
      const box = await controlBox(page, label);
      assert.ok(box.visible, `${label} is shown`);
      assert.ok(box.y >= canvas.y + canvas.h, `${label} is below the picture in portrait`);
      assert.ok(box.y + box.h <= phone.height, `${label} is within the screen`);
    }
    assert.match(await page.$eval('#keys', (k) => k.innerText), /Touch Start \/ pause/,
                 'the legend says what to touch');
    assert.ok(await page.evaluate(() => getComputedStyle(document.body).touchAction === 'none'),
              'no touch scrolls or zooms the page');

    // A game without practice is short: each part is tried in a new game
    // until one lasts long enough for it.
    const parts = {paused: false, fired: false, moved: false};
    let games = 0;
    const over = () => probe(page, 'showsGameOver');
    while (!(parts.paused && parts.fired && parts.moved) && games < 12) {
      ++games;
      await tap(page, 'Start / pause');
      if (!await waitFor(() => probe(page, 'onPlayfield'), (on) => on, 5000)) break;
      if (!parts.paused) {
        await sleep(300);
        await tap(page, 'Start / pause');
        await sleep(200);
        const frozen = await probe(page, 'hash');
        await sleep(700);
        const still = await probe(page, 'hash');
        await tap(page, 'Start / pause');
        await sleep(300);
        const resumed = await probe(page, 'hash');
        if (!await over()) {
          assert.equal(still, frozen, 'Start / pause in play pauses');
          assert.notEqual(resumed, still, 'Start / pause again resumes');
          parts.paused = true;
        }
      }
      if (parts.paused && !await over()) {
        // Fire from the start position, then move both ways while firing.
        const fire = await finger(page, 'Fire');
        await sleep(900);
        const firing = await probe(page, 'missilePixels', 25);
        const x0 = await probe(page, 'fadedShipX');
        const left = await finger(page, 'Left');
        await sleep(500);
        await left.end();
        await sleep(100);
        const x1 = await probe(page, 'fadedShipX');
        const right = await finger(page, 'Right');
        await sleep(1000);
        await right.end();
        await sleep(100);
        const x2 = await probe(page, 'fadedShipX');
        await fire.end();
        if (!await over()) {
          assert.ok(firing > 10, `Fire fires (${firing} missile pixels)`);
          assert.ok(Math.abs(x0 - 315) <= 3, `the ship starts in the middle (${x0})`);
          assert.ok(x1 < x0 - 20, `Left moves left while Fire is held (${x0} to ${x1})`);
          assert.ok(x2 > x1 + 40, `Right moves right while Fire is held (${x1} to ${x2})`);
          parts.fired = parts.moved = true;
        }
      }
      // Whatever is left of the game plays out; Start / pause leaves GAME OVER.
      assert.ok(await waitFor(over, (o) => o, 90000, 250), 'the game ends in GAME OVER');
      await tap(page, 'Start / pause');
      assert.ok(await waitFor(() => probe(page, 'onTitle'), (on) => on, 10000),
                'Start / pause leaves the game-over screen');
      await sleep(300);
    }
    assert.deepEqual(parts, {paused: true, fired: true, moved: true}, `in ${games} games`);

    // A finger lifted away from its control lets it go.
    const slid = await finger(page, 'Left');
    await slid.move(phone.width / 2, 100);
    const leftBit = 1 << (await touchControls(root)).findIndex((control) => control.name === 'Left');
    assert.equal(await page.evaluate(() => window.tolvaneTouchHeld), leftBit, 'still held while on the screen');
    await slid.end();
    assert.equal(await page.evaluate(() => window.tolvaneTouchHeld), 0, 'let go where it lifts');
  });
});

// A touch the browser cancels (a system gesture, a call coming in) lets its
// control go, as a lifted finger does: the ship stops.
test('a cancelled touch lets its control go: the ship stops', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await browser.newPage();
    await page.setViewport(phone);
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.goto(server.url);
    await waitForGame(page);
    await installMoreProbes(page);
    await page.keyboard.down('c');  // practice: the game lasts
    await tap(page, 'Start / pause');
    assert.ok(await waitFor(() => probe(page, 'onPlayfield'), (on) => on, 10000), 'playing');
    await sleep(2000);  // the ship fades in
    const left = await controlBox(page, 'Left');
    const session = await page.createCDPSession();
    const middle = await probe(page, 'shipX');
    await session.send('Input.dispatchTouchEvent', {type: 'touchStart',
      touchPoints: [{x: left.x + left.w / 2, y: left.y + left.h / 2, id: 7}]});
    await sleep(250);
    const moved = await probe(page, 'shipX');
    assert.ok(moved < middle - 10, `Left moves the ship (${middle} to ${moved})`);
    await session.send('Input.dispatchTouchEvent', {type: 'touchCancel', touchPoints: []});
    await sleep(100);
    const stopped = await probe(page, 'shipX');
    await sleep(500);
    const later = await probe(page, 'shipX');
    await page.keyboard.up('c');
    // A pixel or two either way: what passes over the ship blurs its match.
    assert.ok(Math.abs(later - stopped) <= 2, `the ship stays where the cancel left it (${stopped}, then ${later})`);
    assert.equal(await page.evaluate(() => window.tolvaneTouchHeld), 0, 'nothing is held');
  });
});

test('landscape: the controls keep off the score line; after Esc a tap starts again',
     {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await browser.newPage();
    await page.setViewport({width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true});
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.goto(server.url);
    await waitForGame(page);
    const canvas = await page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.x, y: r.y, w: r.width, h: r.height};
    });
    // The score line: the picture's top 30 of 480 rows, across its width.
    const scoreBottom = canvas.y + canvas.h * 30 / 480;
    for (const label of ['Left', 'Right', 'Fire', 'Start / pause']) {
      const box = await controlBox(page, label);
      assert.ok(box.visible && box.y + box.h <= 390, `${label} is shown on the screen`);
      const overScore = box.y < scoreBottom && box.x < canvas.x + canvas.w && box.x + box.w > canvas.x;
      assert.ok(!overScore, `${label} does not cover the score line`);
    }
    await page.keyboard.down('Escape');
    await sleep(150);
    await page.keyboard.up('Escape');
    await waitForMessage(page, /has ended/);
    const again = await page.$('#again');
    const reloaded = page.waitForNavigation();
    await again.tap();
    await reloaded;
    await waitForGame(page);
  });
});

// On a touch screen the legend says what to touch: dist/keys.tsv's touch
// column. Each entry names touch controls (by name, or by the symbol its
// button shows, the gloss in the table, as a word of its own); together they give every action
// that has a touch control, the controls in the order of their first action
// in the table. One control may give two actions (Start / pause).
test('a touch screen\'s legend names the touch controls of dist/keys.tsv', {timeout}, async () => {
  const table = await keyTable(root);
  const controls = [];  // {name, gloss, actions}, by first action
  for (const row of table) {
    if (row.touch === '') continue;
    for (const named of row.touch.split(' or ')) {
      const [, name, gloss] = named.match(/^(.*?)(?: \((.*)\))?$/);
      let control = controls.find((c) => c.name === name);
      if (!control) controls.push(control = {name, gloss, actions: []});
      control.actions.push(row.action);
    }
  }
  assert.ok(controls.length > 0, 'dist/keys.tsv has touch controls');
  const words = (text) => new RegExp(`(^|[^A-Za-z])${text.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}($|[^A-Za-z])`);
  await withBrowser(async (browser, problems) => {
    const page = await browser.newPage();
    await page.setViewport(phone);
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.goto(server.url);
    await waitForGame(page);
    const legend = (await page.$eval('#keys', (p) => p.innerText)).replace(/\s+/g, ' ').trim();
    const named = [];
    for (const entry of legend.split(' · ')) {
      // A symbol counts as a word of its own ("▶❚❚" is not "▶").
      const tokens = entry.split(' ').map((w) => w.replace(/^\(|\)[,.]?$/g, ''));
      const here = controls.filter((c) => words(c.name).test(entry) || (c.gloss && tokens.includes(c.gloss)));
      assert.ok(here.length > 0, `the legend's entry "${entry}" names a touch control`);
      for (const control of here) {
        if (!named.includes(control)) named.push(control);
      }
    }
    assert.deepEqual(named.map((c) => c.name), controls.map((c) => c.name),
                     'every touch control, in the order of dist/keys.tsv');
    assert.deepEqual(named.flatMap((c) => c.actions).sort(),
                     table.filter((row) => row.touch !== '').map((row) => row.action).sort(),
                     'every action that has a touch control');
  });
});

test('a desktop page shows no touch controls, and its legend names the keys', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await openPage(browser, server.url, problems);
    await page.setViewport(desktop);
    await waitForGame(page);
    for (const label of ['Left', 'Right', 'Fire', 'Start / pause']) {
      assert.equal(await page.$(`[aria-label="${label}"]`), null, `no ${label} control`);
    }
    assert.match(await page.$eval('#keys', (k) => k.innerText), /Enter or 1 start/);
  });
});
