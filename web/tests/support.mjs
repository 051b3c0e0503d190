// What the browser tests share: the page's server on 127.0.0.1, Debian's
// chromium through puppeteer-core, key presses, and reading the canvas.
import {execFile, spawn} from 'node:child_process';
import {mkdtemp, rm} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';
import assert from 'node:assert/strict';
import puppeteer from 'puppeteer-core';

const here = dirname(fileURLToPath(import.meta.url));
const run = promisify(execFile);
// The source folder, and the browser build the tests run against
// (TOLVANE_WEB, or build/web under the source folder).
export const root = join(here, '../..');
export const built = process.env.TOLVANE_WEB || join(root, 'build/web');

// Serves `folder` on 127.0.0.1 through web/serve.py, the server of
// ./play --web (gzip where the browser accepts it), at a free port or at
// `port`. Resolves to {url, port, close}.
export async function serve(folder, port = 0) {
  const server = spawn('python3', [join(here, '..', 'serve.py'), '--port', String(port), folder],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  const url = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      if (out.includes('\n')) resolve(out.match(/http:\/\/\S+\//)[0]);
    });
    server.on('exit', (code) => reject(new Error(`serve.py ended with status ${code}`)));
  });
  return {
    url,
    port: Number(new URL(url).port),
    close: () => new Promise((resolve) => {
      if (server.exitCode !== null || server.signalCode !== null) { resolve(); return; }
      server.on('exit', () => resolve());
      server.kill('SIGTERM');
    }),
  };
}

// Debian's chromium, headless, with a fresh profile, its window `size`
// (800 x 600 unless told). Without these flags its connections to the
// outside fail on a closed network, and it waits.
export async function launch({width = 800, height = 600} = {}) {
  const profile = await mkdtemp(join(tmpdir(), 'tolvane-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--user-data-dir=${profile}`, `--window-size=${width},${height}`],
    defaultViewport: {width, height},
  });
  return {
    browser,
    close: async () => { await browser.close(); await rm(profile, {recursive: true, force: true}); },
  };
}

// A new tab that records every page error, console error, failed request
// and error response in `problems`.
export async function openPage(browser, url, problems) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console.error: ${message.text()}`);
  });
  page.on('requestfailed', (request) => {
    if (!request.url().startsWith('data:')) {
      problems.push(`request failed: ${request.url()} ${request.failure()?.errorText}`);
    }
  });
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push(`HTTP ${response.status()}: ${response.url()}`);
  });
  await page.goto(url);
  return page;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Holds a key long enough for the game to see it: it reads the held keys
// once a frame, and a title frame lasts 55 ms or more.
export async function hold(page, key, ms = 150) {
  await page.keyboard.down(key);
  await sleep(ms);
  await page.keyboard.up(key);
}

// Waits until the game runs (the page's loading message is gone).
export async function waitForGame(page, timeout = 20000) {
  await page.waitForFunction(() => window.Module && Module.calledRun === true &&
                             document.getElementById('message').textContent === '', {timeout});
}

// The page's words: over the picture (loading, a game that could not start)
// or in the line under it (the end, the store's notice).
function wordsOnPage() {
  const line = document.getElementById('line');
  return [document.getElementById('message').textContent, line ? line.innerText : '']
      .map((t) => t.trim()).filter((t) => t).join('\n');
}

export const pageWords = (page) => page.evaluate(wordsOnPage);

export async function waitForMessage(page, pattern, timeout = 20000) {
  await page.waitForFunction(`new RegExp(${JSON.stringify(pattern.source)}).test((${wordsOnPage})())`,
                             {timeout, polling: 100});
  return pageWords(page);
}

// Helpers installed in the page: reading the game's canvas. Pixel reads go
// through the canvas's own 2D context, the one the game draws with.
export async function installProbes(page) {
  await page.evaluate(() => {
    const ctx = () => document.getElementById('canvas').getContext('2d');
    const art = {};
    window.probe = {
      pixels(x, y, w, h) {
        return ctx().getImageData(x, y, w, h).data;
      },
      // The mean of R, G and B over an area: 0 is black.
      brightness(x = 0, y = 0, w = 640, h = 480) {
        const d = probe.pixels(x, y, w, h);
        let sum = 0;
        for (let i = 0; i < d.length; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
        return sum / (3 * d.length / 4);
      },
      // A fingerprint of the whole picture, to tell frames apart.
      hash() {
        const d = probe.pixels(0, 0, 640, 480);
        let h = 0;
        for (let i = 0; i < d.length; i += 4) h = (h * 31 + d[i] + 7 * d[i + 1] + 13 * d[i + 2]) | 0;
        return h;
      },
      // One of the game's images, from the game's own files, as pixels.
      async load(name) {
        if (!art[name]) {
          const bytes = FS.readFile('/data/art/' + name);
          const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
          const c = new OffscreenCanvas(bitmap.width, bitmap.height);
          const g = c.getContext('2d');
          g.drawImage(bitmap, 0, 0);
          art[name] = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
        }
        return art[name];
      },
      // Share of sampled pixels within `tolerance` per channel of the image.
      async likeness(name, x = 0, y = 40, w = 640, h = 440, tolerance = 6) {
        const ref = await probe.load(name);
        const d = probe.pixels(0, 0, 640, 480);
        let close = 0, total = 0;
        for (let j = y; j < y + h; j += 4) {
          for (let i = x; i < x + w; i += 4) {
            const k = 4 * (j * 640 + i);
            close += Math.abs(d[k] - ref[k]) <= tolerance && Math.abs(d[k + 1] - ref[k + 1]) <= tolerance &&
                Math.abs(d[k + 2] - ref[k + 2]) <= tolerance;
            ++total;
          }
        }
        return close / total;
      },
      // Pixels in the ship's firing column greener than the background there
      // by more than `margin`: the player's missiles are cyan-white (a lower
      // margin finds them while they still fade in).
      async missilePixels(margin = 40) {
        const ref = await probe.load('background.png');
        const d = probe.pixels(0, 0, 640, 480);
        let n = 0;
        for (let j = 30; j < 440; ++j) {
          for (let i = 331; i < 339; ++i) {
            const k = 4 * (j * 640 + i);
            n += d[k + 1] - ref[k + 1] > margin;
          }
        }
        return n;
      },
      // Where the ship is: the x at which the bottom rows best match its
      // picture (it rests on the bottom edge, 40 x 32).
      async shipX() {
        const ship = await probe.load('you.png');
        const d = probe.pixels(0, 448, 640, 32);
        let bestX = -1, best = Infinity;
        for (let x = 0; x <= 600; ++x) {
          let diff = 0;
          for (let j = 0; j < 32 && diff < best; j += 2) {
            for (let i = 0; i < 40; i += 2) {
              const k = 4 * (j * 640 + x + i), t = 4 * (j * 40 + i);
              diff += Math.abs(d[k] - ship[t]) + Math.abs(d[k + 1] - ship[t + 1]) + Math.abs(d[k + 2] - ship[t + 2]);
            }
          }
          if (diff < best) { best = diff; bestX = x; }
        }
        return bestX;
      },
      // The white text pixels of an area, as a mask.
      textMask(x, y, w, h, source) {
        const d = source || probe.pixels(x, y, w, h);
        const mask = new Uint8Array(w * h);
        for (let i = 0; i < w * h; ++i) {
          mask[i] = d[4 * i] > 190 && d[4 * i + 1] > 190 && d[4 * i + 2] > 190;
        }
        return mask;
      },
      // "GAME OVER" in white over the playfield's middle.
      showsGameOver() {
        const m = probe.textMask(250, 205, 150, 40);
        return m.reduce((a, b) => a + b, 0) > 300;
      },
      // Reads the score line's two numbers off the canvas: each digit is the
      // one whose rendering, in the game's font and place, best matches the
      // canvas's white pixels there. Returns [score, best] or null.
      // null when the line is not drawn in full white (it fades in).
      readScoreLine() {
        if (probe.fontId === undefined) {
          probe.fontId = SDL.fonts.findIndex((f) => f && f.name);
          probe.fontData = SDL.fonts[probe.fontId];
        }
        const id = probe.fontId;
        if (id < 0) return null;
        SDL.fonts[id] = SDL.fonts[id] || probe.fontData;  // the game may have ended
        const c = new OffscreenCanvas(640, 30);
        const g = c.getContext('2d', {willReadFrequently: true});
        // The game's own text drawing (web/library.js), white over black.
        const render = (text) => {
          const surf = TTF_RENDER(id, text, 'rgb(255,255,255)');
          g.fillStyle = '#000';
          g.fillRect(0, 0, 640, 30);
          g.drawImage(SDL.surfaces[surf].canvas, 20, 0);
          SDL.freeSurface(surf);
          return probe.textMask(0, 0, 640, 30, g.getImageData(0, 0, 640, 30).data);
        };
        const width = (text) => {
          const surf = TTF_RENDER(id, text, 'rgb(255,255,255)');
          const w = SDL.surfaces[surf].width;
          SDL.freeSurface(surf);
          return w;
        };
        const line = 'Score: 0000000          High Score: 0000000';
        const screen = probe.textMask(0, 0, 640, 30);
        const values = [];
        for (let i = 0; i < line.length; ++i) {
          if (line[i] !== '0') continue;
          // The digit's cell, and the pixels there that differ.
          const x0 = 20 + width(line.slice(0, i)), x1 = 20 + width(line.slice(0, i + 1));
          let best = -1, bestDistance = Infinity;
          for (let digit = 0; digit < 10; ++digit) {
            const ref = render(line.slice(0, i) + digit + line.slice(i + 1));
            let distance = 0;
            for (let y = 0; y < 30; ++y) {
              for (let x = x0; x < x1; ++x) distance += ref[y * 640 + x] !== screen[y * 640 + x];
            }
            if (distance < bestDistance) { bestDistance = distance; best = digit; }
          }
          if (bestDistance > 40) return null;
          values.push(best);
        }
        const number = (ds) => Number(ds.join(''));
        return [number(values.slice(0, 7)), number(values.slice(7))];
      },
    };
  });
}

// The page's store (web/page/store.js) as JSON: each key's record, bytes as
// text. Opens its own connection, so it works on any page of the address.
export function storedRecords(page) {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const request = indexedDB.open('/data/config');
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const db = request.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) { db.close(); resolve({}); return; }
      const tx = db.transaction(['FILE_DATA']);
      const store = tx.objectStore('FILE_DATA');
      const keys = store.getAllKeys();
      const values = store.getAll();
      tx.oncomplete = () => {
        const out = {};
        keys.result.forEach((key, i) => {
          const v = values.result[i];
          out[key] = v && v.contents instanceof Uint8Array
            ? {mode: v.mode, text: new TextDecoder().decode(v.contents)}
            : JSON.parse(JSON.stringify(v === undefined ? null : v));
        });
        db.close();
        resolve(out);
      };
    };
  }));
}

// The best score of a settings file's text.
export const bestOf = (text) => Number(text.trim().split(/\s+/)[2]);

// A browser with a fresh profile for each test; `problems` gathers page
// errors, console errors and failed requests, and must stay empty.
export async function withBrowser(body) {
  const chromium = await launch();
  const problems = [];
  try {
    await body(chromium.browser, problems);
  } finally {
    await chromium.close();
  }
  assert.deepEqual(problems, [], 'no page error, console error or failed request');
}

// A new tab at `url`, once the game runs, with the probes installed.
export async function startAt(browser, problems, url) {
  const page = await openPage(browser, url, problems);
  await waitForGame(page);
  await installProbes(page);
  return page;
}

export const probe = (page, name, ...args) =>
  page.evaluate((n, a) => window.probe[n](...a), name, args);

// The missiles in the firing column just before `down()` holds fire and
// after 800 ms of it (a dozen shots, one every fourth frame); `up()` lets go.
export async function missilesWhileFiring(page, down, up) {
  const idle = await probe(page, 'missilePixels');
  await down();
  await sleep(800);
  const firing = await probe(page, 'missilePixels');
  await up();
  return {idle, firing};
}

// Polls `read` until `done(value)` holds; returns the last value read.
export async function waitFor(read, done, ms = 30000, step = 250) {
  const end = Date.now() + ms;
  let value = await read();
  while (!done(value) && Date.now() < end) {
    await sleep(step);
    value = await read();
  }
  return value;
}

// Playing with C (untouchable) and Space held, sweeping the ship across the
// screen, until the best score on the canvas is at least `points`.
export async function scorePoints(page, points) {
  await page.keyboard.down('c');
  await page.keyboard.down(' ');
  let line = [0, 0];
  let best = 0;
  for (let sweep = 0; sweep < 40 && best < points; ++sweep) {
    const key = sweep % 2 ? 'ArrowRight' : 'ArrowLeft';
    await page.keyboard.down(key);
    await sleep(700);
    await page.keyboard.up(key);
    line = await probe(page, 'readScoreLine') || line;  // null while it is covered
    best = line[1];
  }
  await page.keyboard.up(' ');
  await page.keyboard.up('c');
  return line;
}

// dist/keys.tsv under the source folder `root`, as its one reader
// (cmake/generate.py) gives it: its rows as objects keyed by the column
// names.
export async function keyTable(root) {
  return (await generatedKeys(root)).rows;
}

// The touch controls the generator made of it, in their TouchBit order:
// [{name, gloss, actions, code}].
export async function touchControls(root) {
  return (await generatedKeys(root)).touch;
}

async function generatedKeys(root) {
  const {stdout} = await run('python3', [join(root, 'cmake/generate.py'), 'json']);
  return JSON.parse(stdout);
}

// --- frames and touches, timed ---

// Run in the page before anything else (page.evaluateOnNewDocument): every
// frame the game presents (each SDL_Flip counts Module.tolvaneFrames), with
// its time and what it shows: the ship's
// x, the player's missile pixels in the column above the ship's gun (cyan
// and white, 4 x 12 each), the pixels other than the background just
// above the gun (`near`), and
// whether play is paused; and the time every finger or key landed (its
// event's own time stamp). All in window.frameLog, in performance.now()'s
// milliseconds.
export function recordFrames() {
  const log = window.frameLog = {flips: [], landed: []};
  const art = {};
  const artOf = (name) => {
    if (!(name in art) && window.FS && FS.analyzePath('/data/art/' + name).exists) {
      art[name] = null;
      createImageBitmap(new Blob([FS.readFile('/data/art/' + name)], {type: 'image/png'}))
        .then((bitmap) => {
          const c = new OffscreenCanvas(bitmap.width, bitmap.height);
          const g = c.getContext('2d', {willReadFrequently: true});
          g.drawImage(bitmap, 0, 0);
          art[name] = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
        });
    }
    return art[name] || null;
  };
  let lastX = 300;
  // The x (0 .. 600) whose 40 x 32 at the bottom best matches the ship, to
  // the pixel (every column, every fourth row); the last one found is tried
  // first, so that the others are given up sooner.
  const shipX = (d, ship) => {
    let bestX = -1, best = Infinity;
    for (const x of [lastX, ...Array(601).keys()]) {
      let diff = 0;
      for (let j = 0; j < 32 && diff < best; j += 4) {
        for (let i = 0; i < 40; ++i) {
          const k = 4 * (j * 640 + x + i), t = 4 * (j * 40 + i);
          diff += Math.abs(d[k] - ship[t]) + Math.abs(d[k + 1] - ship[t + 1]) + Math.abs(d[k + 2] - ship[t + 2]);
        }
      }
      if (diff < best) { best = diff; bestX = x; }
    }
    return bestX;
  };
  // The frame as the flip hands it to the canvas: the screen's pixels in
  // the module's memory (web/library.js), red, green, blue and alpha.
  const look = (flip) => {
    const ship = artOf('you.png'), background = artOf('background.png');
    const screen = window.SDL && SDL.screen && SDL.surfaces[SDL.screen];
    if (!ship || !background || !screen || !screen.buffer) return;
    const frame = HEAPU8.subarray(screen.buffer, screen.buffer + 640 * 480 * 4);
    flip.x = lastX = shipX(frame.subarray(4 * 640 * 448), ship);
    // Greener than the background there and bluer than red: cyan, as no
    // enemy or enemy missile is.
    let missile = 0;
    for (let j = 30; j < 440; ++j) {
      for (let i = lastX + 16; i < lastX + 24; ++i) {
        const k = 4 * (j * 640 + i);
        missile += frame[k + 1] - background[k + 1] > 25 && frame[k + 2] > frame[k] + 20;
      }
    }
    flip.missile = missile;
    // A shot climbs 29 px in the frame it is fired and meets whatever is
    // there before it is drawn: an enemy or enemy missile there ends it
    // unseen. Around that place, as far as an enemy (5 px a frame) or an
    // enemy missile (10 px a frame, straight down) comes in a few frames.
    let near = 0;
    for (let j = 360; j < 448; ++j) {
      for (let i = Math.max(0, lastX - 20); i < Math.min(640, lastX + 60); ++i) {
        const k = 4 * (j * 640 + i);
        near += Math.abs(frame[k] - background[k]) + Math.abs(frame[k + 1] - background[k + 1]) +
            Math.abs(frame[k + 2] - background[k + 2]) > 60;
      }
    }
    flip.near = near;
  };
  let module;
  Object.defineProperty(window, 'Module', {
    configurable: true,
    get: () => module,
    set(m) {
      if (m === module) return;
      module = m;
      let frames = 0;
      Object.defineProperty(m, 'tolvaneFrames', {
        configurable: true,
        enumerable: true,
        get: () => frames,
        set(value) {
          frames = value;
          // Play's state as the game told the page before this flip.
          const flip = {t: performance.now(), paused: m.tolvanePaused === true};
          log.flips.push(flip);
          look(flip);
        },
      });
    },
  });
  for (const type of ['pointerdown', 'keydown']) {
    window.addEventListener(type, (event) => {
      if (!event.repeat) log.landed.push({t: event.timeStamp, type, key: event.key});
    }, true);
  }
}

// Only the parts of window.frameLog wanted: the whole log is long after a
// minute, and copying it out takes the page's main thread for long enough
// to delay a frame.
export const lastLanding = (page) => page.evaluate(() => window.frameLog.landed.at(-1).t);
export const flipsBetween = (page, from, to) => page.evaluate((a, b) => {
  const flips = window.frameLog.flips;
  let i = flips.length;
  while (i > 0 && flips[i - 1].t >= a) --i;
  return flips.slice(Math.max(0, i - 1)).filter((flip) => flip.t <= b);
}, from, to);

// Waits until a shot that shows can only be the next one fired (Fire
// held or tapped): no missile in the column above the gun in the last
// `frames` frames (a shot climbs out of the column's top, stays above it
// for up to six frames and falls back through it), and nothing near where
// a shot starts (`near` of recordFrames), which would end it before it is
// drawn. Whether it came within `timeout`.
export function waitForFreeShot(page, frames = 10, timeout = 15000) {
  return waitFor(() => page.evaluate((n) => {
    const last = window.frameLog.flips.slice(-n);
    return last.length === n && last.every((flip) => flip.missile === 0) && last.at(-1).near === 0;
  }, frames), (free) => free, timeout, 50);
}

// The longest time between two presented frames of `flips` from `from` to
// `to`, the gap that spans `from` included.
export function longestGap(flips, from, to) {
  let gap = 0;
  for (let i = 1; i < flips.length; ++i) {
    if (flips[i].t > from && flips[i - 1].t < to) gap = Math.max(gap, flips[i].t - flips[i - 1].t);
  }
  return gap;
}

// What each control's effect looks like in a frame, against the frame
// before it: a missile (Fire), the ship moved (Left, Right), play paused or
// going on (Start / pause). A control missing here has none to look for: what
// it does shows at no frame of its own (practice held changes nothing until
// an enemy reaches the ship).
export const frameEffects = {
  'Fire': (f, before) => f.missile > 0 && before.missile === 0,
  'Left': (f, before) => f.x <= before.x - 3,
  'Right': (f, before) => f.x >= before.x + 3,
  'Start / pause': (f, before) => f.paused !== before.paused,
};

// The first frame after `landed` that shows what `control` does
// (frameEffects). Null when none within 500 ms, or `control` has no effect
// a frame shows.
export function effectAfter(flips, landed, control) {
  const shown = Object.hasOwn(frameEffects, control) ? frameEffects[control] : null;
  const i0 = flips.findIndex((flip) => flip.t >= landed);
  if (!shown || i0 < 1) return null;
  const before = flips[i0 - 1];
  for (let i = i0; i < flips.length && flips[i].t < landed + 500; ++i) {
    if (shown(flips[i], before)) return flips[i];
  }
  return null;
}

// Fingers through CDP's Input.dispatchTouchEvent, as a touch screen gives
// them: `tap(x, y, ms)` lands, waits and lifts; `down` and `up` do each.
export async function touchScreen(page) {
  const cdp = await page.createCDPSession();
  const send = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', {type, touchPoints});
  return {
    down: (x, y) => send('touchStart', [{x, y, id: 1}]),
    moveTo: (x, y) => send('touchMove', [{x, y, id: 1}]),
    up: () => send('touchEnd', []),
    async tap(x, y, ms) {
      await send('touchStart', [{x, y, id: 1}]);
      await sleep(ms);
      await send('touchEnd', []);
    },
  };
}

// The centre of the page's element `selector`.
export const centreOf = (page, selector) => page.$eval(selector, (element) => {
  const r = element.getBoundingClientRect();
  return {x: r.x + r.width / 2, y: r.y + r.height / 2};
});
