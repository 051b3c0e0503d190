// The browser build in Debian's chromium, headless, driven by real key
// events (held 150 ms or longer) and checked by reading the canvas's pixels.
//   node --test web/tests/        (after web/build.sh; ./test runs it)
// TOLVANE_WEB: the build to test (build/web); TOLVANE_WEB_BROKEN: the same
// build with data/art/title.png left out (build/web-broken); TOLVANE_SHOTS:
// where screenshots go (build/web-shots).
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {mkdir, readFile} from 'node:fs/promises';
import {join} from 'node:path';
import {root, built, serve, openPage, sleep, hold, waitForGame, waitForMessage, installProbes, withBrowser,
  startAt, probe, waitFor, scorePoints, bestOf, keyTable, missilesWhileFiring} from './support.mjs';

const broken = process.env.TOLVANE_WEB_BROKEN || join(root, 'build/web-broken');
const shots = process.env.TOLVANE_SHOTS || join(root, 'build/web-shots');
const timeout = 180000;

let server;
before(async () => {
  server = await serve(built);
  await mkdir(shots, {recursive: true});
});
after(async () => { await server.close(); });

const start = (browser, problems, url = server.url) => startAt(browser, problems, url);

// The title once it has faded in fully: its score line then reads cleanly.
async function titleScoreLine(page, best) {
  return waitFor(() => probe(page, 'readScoreLine'),
                 (line) => line && line[0] === 0 && line[1] === best, 30000, 500);
}

// A game under way: C held from before the start (touches do not end the
// game, and the rules can end one within its first second), Enter pressed
// on the title, the playfield showing and the sprites faded in.
async function startPlaying(page) {
  await page.keyboard.down('c');
  await hold(page, 'Enter');
  await waitFor(() => probe(page, 'likeness', 'background.png'), (l) => l > 0.9, 5000);
  await sleep(3000);  // the sprites fade in
}

// Plays without C until GAME OVER shows; true if it did within 90 s.
async function untilGameOver(page) {
  await page.keyboard.up('c');
  return waitFor(() => probe(page, 'showsGameOver'), (over) => over, 90000);
}

const titleLikeness = (page) => probe(page, 'likeness', 'title.png', 120, 70, 400, 340, 40);

test('the title fades in from black', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    const first = await probe(page, 'brightness');
    await sleep(1500);
    const later = await probe(page, 'brightness');
    assert.ok(first < 8, `the title starts from black (brightness ${first})`);
    assert.ok(later > first + 8, `the title fades in (${first} then ${later})`);
  });
});

// The frame is composed in memory (web/library.js, blend_web.cpp): its
// fade must give the pixels the canvas's own drawImage gave with
// globalAlpha, and the canvas hears nothing while the picture stands still.
test('the fade blends as the canvas does; a frame like the last is not handed over', {timeout},
     async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await page.evaluate(async () => {
      const bytes = FS.readFile('/data/art/title.png');
      window.fadeTitle = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
      window.canvasCalls = 0;
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function(...args) {
        if (this.canvas.id === 'canvas') ++canvasCalls;
        return put.apply(this, args);
      };
    });
    await sleep(800);
    // At once, between two frames: frame n drew the title at alpha n over
    // frame n - 1, from black. The score line above y = 40 is left out.
    const fading = await page.evaluate(() => {
      const frames = Module.tolvaneFrames;
      const shown = probe.pixels(0, 40, 640, 440);
      const g = new OffscreenCanvas(640, 480).getContext('2d');
      g.fillStyle = '#000';
      g.fillRect(0, 0, 640, 480);
      for (let n = 1; n <= frames; ++n) {
        g.globalAlpha = Math.min(n, 255) / 255;
        g.drawImage(fadeTitle, 0, 0);
      }
      const want = g.getImageData(0, 40, 640, 440).data;
      let differing = 0;
      for (let i = 0; i < want.length; ++i) differing += want[i] !== shown[i];
      return {frames, differing};
    });
    assert.ok(fading.frames > 3 && fading.frames < 200, `mid-fade (frame ${fading.frames})`);
    assert.equal(fading.differing, 0, `frame ${fading.frames} of the fade is the canvas's blend`);
    // The fade takes a frame for each alpha up to 255.
    await waitFor(() => page.evaluate(() => Module.tolvaneFrames), (n) => n > 260, 30000, 500);
    const still = () => page.evaluate(() => [Module.tolvaneFrames, canvasCalls]);
    const [frames, calls] = await still();
    await sleep(1000);
    const [framesLater, callsLater] = await still();
    assert.ok(framesLater - frames >= 10, `the title goes on (${framesLater - frames} frames)`);
    assert.equal(callsLater - calls, 0, 'the faded-in title hands the canvas nothing');
    await hold(page, 'Enter');
    await sleep(1000);
    const [framesPlaying, callsPlaying] = await still();
    assert.ok(callsPlaying - callsLater >= (framesPlaying - framesLater) / 2,
              `play hands the canvas its frames (${callsPlaying - callsLater} of ` +
              `${framesPlaying - framesLater})`);
  });
});

// Each upload copies the frame only from its first difference with the
// last: after every one, through the fade-in and in play, the canvas shows
// the frame in memory, every pixel.
test('after every upload the canvas is the frame composed in memory', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await page.evaluate(() => {
      window.uploads = {checked: 0, wrong: 0, first: null};
      const put = CanvasRenderingContext2D.prototype.putImageData;
      CanvasRenderingContext2D.prototype.putImageData = function(...args) {
        const result = put.apply(this, args);
        if (this.canvas.id !== 'canvas') return result;
        const frame = SDL.surfaces[SDL.screen].tolvaneFrame;
        const want = new Uint8Array(frame.buffer, frame.byteOffset, frame.length * 4);
        const shown = this.getImageData(0, 0, this.canvas.width, this.canvas.height).data;
        let wrong = -1;
        for (let i = 0; i < want.length && wrong < 0; ++i) if (want[i] !== shown[i]) wrong = i;
        ++uploads.checked;
        if (wrong >= 0) {
          ++uploads.wrong;
          uploads.first = uploads.first || {frame: Module.tolvaneFrames, pixel: wrong >> 2};
        }
        return result;
      };
    });
    await sleep(2000);  // the title fades in
    await startPlaying(page);
    await page.keyboard.down(' ');
    for (const key of ['ArrowLeft', 'ArrowRight']) await hold(page, key, 500);
    await page.keyboard.up(' ');
    await page.keyboard.up('c');
    const {checked, wrong, first} = await page.evaluate(() => window.uploads);
    assert.ok(checked > 100, `uploads checked (${checked})`);
    assert.equal(wrong, 0, `uploads that left the canvas unlike the frame (the first ${JSON.stringify(first)})`);
  });
});

// The rules' pace, as on the desktop: a title frame lasts at least 55 ms
// of the game's clock (its own 50 ms sleep and the frame's 5), a frame of
// play at least 15, each a millisecond less at most in real time, as the
// clock counts whole milliseconds;
// and each frame yields to the browser once (web/library.js), so that each
// picture flipped reaches the screen before the next.
test('the page keeps the rules\' pace, and each frame yields to the browser once', {timeout},
     async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await page.evaluate(() => {
      window.timersSet = 0;
      const set = window.setTimeout;
      window.setTimeout = function(...args) {
        ++timersSet;
        return set.apply(this, args);
      };
    });
    const over = async (seconds) => {
      const count = () => page.evaluate(() => [Module.tolvaneFrames, timersSet, performance.now()]);
      const [f0, t0, ms0] = await count();
      await sleep(seconds * 1000);
      const [f1, t1, ms1] = await count();
      return {frames: f1 - f0, timers: t1 - t0, seconds: (ms1 - ms0) / 1000};
    };
    const title = await over(2);
    const fastest = title.seconds / 0.054 + 1;
    assert.ok(title.frames <= fastest && title.frames > fastest / 3,
              `${title.frames} title frames in ${title.seconds.toFixed(2)} s`);
    const titleTimers = title.timers / title.frames;
    assert.ok(titleTimers > 0.8 && titleTimers < 1.2, `${titleTimers.toFixed(2)} timers a title frame`);
    await page.keyboard.down('c');
    await hold(page, 'Enter');
    await sleep(500);
    const play = await over(2);
    const fastestPlay = play.seconds / 0.014 + 1;
    assert.ok(play.frames <= fastestPlay && play.frames > fastestPlay / 3,
              `${play.frames} frames of play in ${play.seconds.toFixed(2)} s`);
    const playTimers = play.timers / play.frames;
    assert.ok(playTimers > 0.8 && playTimers < 1.2, `${playTimers.toFixed(2)} timers a frame of play`);
  });
});

test('Enter on the title starts a game: the playfield replaces the title', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await hold(page, 'Enter');
    await sleep(300);
    assert.ok(await probe(page, 'likeness', 'background.png') > 0.9, 'the playfield shows');
    assert.ok(await probe(page, 'likeness', 'title.png', 120, 70, 400, 340) < 0.6,
              'the title is gone');
  });
});

test('Space held fires missiles up from the ship', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await startPlaying(page);
    const {idle, firing} = await missilesWhileFiring(page, () => page.keyboard.down(' '),
                                                     () => page.keyboard.up(' '));
    assert.ok(firing > idle + 20, `missiles in the firing column (${idle}, then ${firing})`);
  });
});

test('the arrow keys move the ship left and right from the middle', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await startPlaying(page);
    const x0 = await probe(page, 'shipX');
    await hold(page, 'ArrowLeft', 600);
    const x1 = await probe(page, 'shipX');
    await hold(page, 'ArrowRight', 1200);
    const x2 = await probe(page, 'shipX');
    assert.ok(Math.abs(x0 - 315) <= 2, `the ship starts in the middle (${x0})`);
    assert.ok(x1 < x0 - 20, `Left moves the ship left (${x0} to ${x1})`);
    assert.ok(x2 > x1 + 40, `Right moves the ship right (${x1} to ${x2})`);
  });
});

test('P freezes the game and P again resumes it', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await startPlaying(page);
    await hold(page, 'p');
    await sleep(200);
    const paused = await probe(page, 'hash');
    await sleep(700);
    assert.equal(await probe(page, 'hash'), paused, 'the picture is frozen during the pause');
    await hold(page, 'p');
    await sleep(500);
    assert.notEqual(await probe(page, 'hash'), paused, 'P again resumes');
  });
});

test('a touch without C ends the game in GAME OVER', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await startPlaying(page);
    assert.equal(await probe(page, 'showsGameOver'), false, 'no GAME OVER while C is held');
    assert.ok(await untilGameOver(page), 'without C the game ends in GAME OVER');
  });
});

test('after GAME OVER one Enter shows the title, which stays until the next press',
     {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await startPlaying(page);
    assert.ok(await untilGameOver(page), 'the game ended');
    // The picture says only GAME OVER; the line beside it says the key.
    const line = () => page.$eval('#line', (l) => l.innerText.replace(/\s+/g, ' ').trim());
    const said = await waitFor(line, (text) => text !== '', 2000, 100);
    assert.match(said, /press Enter/, 'the line says which key goes on');
    assert.doesNotMatch(said, /touch/i, 'not a touch control');
    // One ordinary press shows the title, and the title stays until the
    // next press: Enter acts once per press.
    await hold(page, 'Enter');
    assert.ok(await waitFor(() => titleLikeness(page), (l) => l > 0.9, 10000) > 0.9,
              'Enter goes back to the title');
    assert.equal(await line(), '', 'the line is clear again');
    await sleep(500);
    assert.ok(await titleLikeness(page) > 0.9, 'the title stays until the next press');
  });
});

test('closing the tab on the title saves the best score of the game just played',
     {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await hold(page, 'Enter');
    const reached = await scorePoints(page, 1);
    assert.ok(reached[1] >= 1, `points were scored (${reached})`);
    assert.ok(await untilGameOver(page), 'the game ended');
    await hold(page, 'Enter');
    assert.ok(await waitFor(() => titleLikeness(page), (l) => l > 0.9, 10000) > 0.9,
              'the title shows');
    // The title sleeps mid-frame: closing the tab there saves all the same.
    const line = await waitFor(() => probe(page, 'readScoreLine'), (l) => l !== null, 10000);
    assert.ok(line, 'the title shows its score line');
    await page.close();
    const again = await start(browser, problems);
    const text = await again.evaluate(() => Module.tolvaneReadSettings());
    assert.ok(text !== null, 'closing the tab on the title saved the settings');
    assert.equal(bestOf(text), line[1], 'the saved best score is the one the title showed');
  });
});

test('the text is the desktop\'s: face, size, spacing and place', {timeout}, async () => {
  // The score line of a desktop screenshot (docs/play.png at the time),
  // against the same line drawn by the web build's text drawing.
  const desktop = (await readFile(join(root, 'web/tests/desktop-score-line.png'))).toString('base64');
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    const overlap = await page.evaluate(async (png, text) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
      const canvas = new OffscreenCanvas(640, 30);
      const g = canvas.getContext('2d', {willReadFrequently: true});
      g.drawImage(bitmap, 0, 0);
      const want = g.getImageData(0, 0, 640, 30).data;
      const surf = TTF_RENDER(SDL.fonts.findIndex((f) => f && f.name), text, 'rgb(255,255,255)');
      g.fillStyle = '#000';
      g.fillRect(0, 0, 640, 30);
      g.drawImage(SDL.surfaces[surf].canvas, 20, 0);
      SDL.freeSurface(surf);
      const got = g.getImageData(0, 0, 640, 30).data;
      let both = 0, either = 0;
      for (let i = 0; i < 640 * 30; ++i) {
        const a = want[4 * i] === 255 && want[4 * i + 1] === 255 && want[4 * i + 2] === 255;
        const b = got[4 * i] > 190;
        both += a && b;
        either += a || b;
      }
      return both / either;
    }, desktop, 'Score: 0000020          High Score: 0000020');
    assert.ok(overlap > 0.8, `the web text covers the desktop's pixels (${overlap.toFixed(3)} of them)`);
  });
});

test('Escape saves the best score; after a reload the title shows it', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await hold(page, 'Enter');
    const reached = await scorePoints(page, 3);
    assert.ok(reached[1] >= 3, `points were scored (${reached})`);
    await page.screenshot({path: join(shots, 'play.png')});  // the README's docs/web.png
    await hold(page, 'Escape');
    const said = await waitForMessage(page, /has ended/);
    assert.match(said, /best score is saved/);
    const best = bestOf(await page.evaluate(() => Module.tolvaneReadSettings()));
    assert.ok(best >= reached[1], `the saved best score ${best} is at least the ${reached[1]} seen`);
    // The last frame before the end holds the final score line (unless an
    // enemy covers part of it).
    const last = await probe(page, 'readScoreLine');
    if (last) assert.equal(best, last[1], 'the saved best score is the one on the screen');

    await page.reload();
    await waitForGame(page);
    await installProbes(page);
    assert.equal(bestOf(await page.evaluate(() => Module.tolvaneReadSettings())), best,
                 'the settings file came back from IndexedDB');
    assert.deepEqual(await titleScoreLine(page, best), [0, best],
                     'the title\'s score line shows the saved best score');
    await page.screenshot({path: join(shots, 'title.png')});
  });
});

test('closing the tab mid-game keeps the best score reached', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await hold(page, 'Enter');
    const reached = await scorePoints(page, 2);
    assert.ok(reached[1] >= 2, `points were scored (${reached})`);
    await page.keyboard.down('c');  // still playing, untouchable, when the tab closes
    await page.close();

    const again = await start(browser, problems);
    const text = await again.evaluate(() => Module.tolvaneReadSettings());
    assert.ok(text !== null, 'a settings file was saved');
    const best = bestOf(text);
    assert.ok(best >= reached[1], `the best score ${best} is at least the ${reached[1]} seen`);
    assert.deepEqual(await titleScoreLine(again, best), [0, best]);
  });
});

test('a hidden page saves the settings and pauses the game', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    await page.keyboard.down('c');  // untouchable until the page is hidden
    await hold(page, 'Enter');
    await sleep(1000);
    assert.equal(await page.evaluate(() => Module.tolvaneReadSettings()), null,
                 'nothing is saved before');
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden', {timeout: 5000});
    await sleep(300);
    // Its lines up to the best score (storage.test.mjs reads the rest).
    assert.match(await page.evaluate(() => Module.tolvaneReadSettings()), /^[01]\n[01]\n\d+\n/,
                 'the settings are written when the page is hidden');
    await page.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'visible', {timeout: 5000});
    await page.keyboard.up('c');
    const frozen = await probe(page, 'hash');
    await sleep(700);
    assert.equal(await probe(page, 'hash'), frozen, 'the game was paused');
    assert.equal(await probe(page, 'showsGameOver'), false, 'paused, not ended');
    await hold(page, 'p');
    await sleep(500);
    assert.notEqual(await probe(page, 'hash'), frozen, 'P resumes it');
    await other.close();
  });
});

test('full screen: the page\'s button, and F\'s choice at the next start', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await start(browser, problems);
    const isFull = () => page.evaluate(() => document.fullscreenElement === document.documentElement);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 5000});
    assert.ok(await isFull(), 'the button shows the page full screen');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'canvas', 'the game keeps the keys');
    await page.evaluate(() => document.exitFullscreen());
    await page.waitForFunction(() => document.fullscreenElement === null, {timeout: 5000});

    await hold(page, 'f');  // the choice for the next start
    await hold(page, 'Escape');
    await waitForMessage(page, /has ended/);
    assert.match(await page.evaluate(() => Module.tolvaneReadSettings()), /^1\n/);
    await page.reload();
    await waitForGame(page);
    assert.equal(await isFull(), false, 'not before the player does anything');
    await hold(page, 'Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null, {timeout: 5000});
    assert.ok(await isFull(), 'the first key shows the page full screen');
  });
});

// On a desktop (no touch screen) the legend names keys; on a touch screen it
// names the touch controls instead (controls.test.mjs).
test('the page\'s key legend names the keys of dist/keys.tsv, in its order', {timeout}, async () => {
  const table = await keyTable(root);
  // The legend writes the arrow keys as arrows.
  const shown = {'Left arrow': '←', 'Right arrow': '→'};
  const keysOf = (row) => row.keyboard.split(' or ').map((key) => shown[key] || key);
  await withBrowser(async (browser, problems) => {
    const page = await openPage(browser, server.url, problems);
    const legend = (await page.$eval('#keys', (p) => p.innerText)).replace(/\s+/g, ' ').trim();
    // Each entry is its keys ("or" between some), then lower-case words.
    const named = [];
    for (const entry of legend.split(' · ')) {
      const words = entry.split(' ');
      const end = words.findIndex((w) => /^[a-z]/.test(w) && w !== 'or');
      const keys = words.slice(0, end < 0 ? words.length : end).filter((w) => w !== 'or');
      assert.ok(keys.length > 0, `the legend's entry "${entry}" names a key`);
      for (const key of keys) {
        const action = table.findIndex((row) => keysOf(row).includes(key));
        assert.ok(action >= 0, `the legend names ${key}, which no action in dist/keys.tsv has`);
        if (!named.includes(action)) named.push(action);
      }
    }
    assert.deepEqual(named.map((i) => table[i].action), table.map((row) => row.action),
                     'every action, once, in the order of dist/keys.tsv');
  });
});

test('a missing image shows the fatal message on the page', {timeout}, async () => {
  const brokenServer = await serve(broken);
  try {
    await withBrowser(async (browser, problems) => {
      const page = await openPage(browser, brokenServer.url, problems);
      const said = await waitForMessage(page, /Can't load the image/);
      assert.match(said, /Can't load the image data\/art\/title\.png/);
      assert.match(said, /Sorry, but you are finished here\./);
      assert.equal(await page.$eval('#again', (b) => b.hidden), false, 'it offers to start again');
    });
  } finally {
    await brokenServer.close();
  }
});
