// Input in play on the page, timed, for builds side by side (before and
// after a change), in headless chromium: fingers through CDP's
// Input.dispatchTouchEvent on a phone held either way at 1x and 3x, keys
// through CDP on a desktop window. For each:
//  - taps of 30 ms on each control: how many had their effect, and the
//    time from the finger landing (its pointerdown's time stamp) to the
//    first presented frame that shows it (a missile, the ship moved, play
//    paused or going on), min / median / max;
//  - the longest gap between two presented frames in the half second after
//    a finger lands and stays, on each control, the picture and the margin,
//    and in half seconds with no touch, min / median / max;
//  - key presses of 30 ms (Space, the arrows, P), timed the same way.
// Frames are timed as web/tests/support.mjs's recordFrames does: each
// SDL_Flip, which hands the frame to the canvas at once.
//   node bench/touch.mjs NAME=DIR ...   (TAPS=20 LANDINGS=10)
import {serve, launch, sleep, waitForGame, waitFor, recordFrames, lastLanding, flipsBetween, longestGap,
        effectAfter, waitForFreeShot, touchScreen, centreOf} from '../web/tests/support.mjs';

const builds = process.argv.slice(2).map((arg) => {
  const at = arg.indexOf('=');
  return {name: arg.slice(0, at), dir: arg.slice(at + 1)};
});
const taps = Number(process.env.TAPS || 20);
const landings = Number(process.env.LANDINGS || 10);
const sideways = {width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true};
const upright = {...sideways, width: 390, height: 844};
const phones = [sideways, {...sideways, deviceScaleFactor: 3}, upright, {...upright, deviceScaleFactor: 3}];
const desktop = {width: 800, height: 600};
const controls = ['Left', 'Right', 'Fire', 'Start / pause'];
const keys = {'Left': 'ArrowLeft', 'Right': 'ArrowRight', 'Fire': ' ', 'Start / pause': 'p'};

const summary = (values) => {
  if (values.length === 0) return '-';
  const s = [...values].sort((a, b) => a - b);
  return [s[0], s[Math.floor(s.length / 2)], s.at(-1)].map((v) => v.toFixed(1)).join(' / ');
};

async function inPlay(browser, url, view) {
  const page = await browser.newPage();
  await page.setViewport(view);
  await page.evaluateOnNewDocument(recordFrames);
  await page.goto(url);
  await waitForGame(page);
  // The tab in front, with the focus: a page that loses it pauses play.
  await page.bringToFront();
  await page.keyboard.down('c');
  await page.keyboard.down('Enter');
  await sleep(150);
  await page.keyboard.up('Enter');
  await waitFor(() => page.evaluate(() => window.frameLog.flips.at(-1).x), (x) => Math.abs(x - 300) < 20, 10000, 100);
  await sleep(500);
  return page;
}

// One press of `control` by `press()`; its latency, or null when lost.
async function timedPress(page, control, press) {
  if (control === 'Fire') await waitForFreeShot(page);
  await press();
  await sleep(control === 'Start / pause' ? 150 : 250);
  const landed = await lastLanding(page);
  const shown = effectAfter(await flipsBetween(page, landed, landed + 500), landed, control);
  return shown ? shown.t - landed : null;
}

async function phone(browser, url, view) {
  const page = await inPlay(browser, url, view);
  const screen = await touchScreen(page);
  const rows = [];
  for (const control of controls) {
    const at = await centreOf(page, `[aria-label="${control}"]`);
    const latencies = [];
    let worked = 0;
    for (let n = 0; n < taps; ++n) {
      const latency = await timedPress(page, control, () => screen.tap(at.x, at.y, 30));
      if (latency !== null) { ++worked; latencies.push(latency); }
    }
    rows.push([`tap of 30 ms on ${control}: worked`, `${worked} of ${taps}`]);
    rows.push([`tap on ${control}: landing to the frame that shows it (ms)`, summary(latencies)]);
  }
  const margin = view.width > view.height ? {x: 4, y: 4} : {x: view.width / 2, y: view.height - 150};
  const targets = [];
  for (const control of controls) targets.push([control, await centreOf(page, `[aria-label="${control}"]`)]);
  targets.push(['the picture', await centreOf(page, '#canvas')], ['the margin', margin]);
  for (const [name, at] of targets) {
    const gaps = [];
    for (let n = 0; n < landings; ++n) {
      await screen.down(at.x, at.y);
      const landed = await lastLanding(page);
      await sleep(550);
      await screen.up();
      gaps.push(longestGap(await flipsBetween(page, landed, landed + 500), landed, landed + 500));
      if (name === 'Start / pause') await screen.tap(at.x, at.y, 100);
      await sleep(200);
    }
    rows.push([`longest gap, finger on ${name} (ms)`, summary(gaps)]);
  }
  const t0 = await page.evaluate(() => performance.now());
  await sleep(500 * landings);
  const flips = await flipsBetween(page, t0, t0 + 500 * landings);
  const quiet = [];
  for (let n = 0; n < landings; ++n) quiet.push(longestGap(flips, t0 + 500 * n, t0 + 500 * (n + 1)));
  rows.push(['longest gap, no touch (ms)', summary(quiet)]);
  await page.close();
  return rows;
}

async function keyboard(browser, url) {
  const page = await inPlay(browser, url, desktop);
  const rows = [];
  for (const control of controls) {
    const latencies = [];
    let worked = 0;
    for (let n = 0; n < taps; ++n) {
      const latency = await timedPress(page, control, async () => {
        await page.keyboard.down(keys[control]);
        await sleep(30);
        await page.keyboard.up(keys[control]);
      });
      if (latency !== null) { ++worked; latencies.push(latency); }
    }
    const key = keys[control] === ' ' ? 'Space' : keys[control];
    rows.push([`key ${key} of 30 ms: worked`, `${worked} of ${taps}`]);
    rows.push([`key ${key}: down to the frame that shows it (ms)`, summary(latencies)]);
  }
  await page.close();
  return rows;
}

const servers = await Promise.all(builds.map((build) => serve(build.dir)));
const table = new Map();
const put = (setup, rows, name) => {
  for (const [what, value] of rows) {
    const key = `${setup}: ${what}`;
    if (!table.has(key)) table.set(key, {});
    table.get(key)[name] = value;
  }
};
try {
  for (const [b, build] of builds.entries()) {
    const chromium = await launch();
    try {
      for (const view of phones) {
        const setup = `${view.width} x ${view.height} at ${view.deviceScaleFactor}x`;
        put(setup, await phone(chromium.browser, servers[b].url, view), build.name);
      }
      put('desktop 800 x 600', await keyboard(chromium.browser, servers[b].url), build.name);
    } finally {
      await chromium.close();
    }
  }
} finally {
  await Promise.all(servers.map((server) => server.close()));
}
console.log(`| measure | ${builds.map((b) => b.name).join(' | ')} |`);
console.log(`| --- | ${builds.map(() => '---').join(' | ')} |`);
for (const [key, values] of table) console.log(`| ${key} | ${builds.map((b) => values[b.name] || '-').join(' | ')} |`);
