// The page on a phone, sideways (844 x 390) and upright (390 x 844), with
// touch: where the picture and the controls go, a game played by touch with
// the phone turned mid-game, the touch title, and the legend while loading.
//   node --test web/tests/phone.test.mjs   (after web/build.sh)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {root, built, serve, sleep, waitForGame, installProbes, withBrowser, probe, waitFor, keyTable,
        touchControls} from './support.mjs';

const timeout = 240000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

const sideways = {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const upright = {...sideways, width: 390, height: 844};
const turned = (view) => ({...view, width: view.height, height: view.width});
// Every touch control the generator made of dist/keys.tsv, by its name.
const labels = (await touchControls(root)).map((control) => control.name);

// A phone's tab at the page, with the safe area's insets it reports (a
// notch or rounded corners; headless chromium has none of its own).
async function phonePage(browser, problems, view, insets = {}) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console.error: ${message.text()}`);
  });
  await page.setViewport(view);
  const session = await page.createCDPSession();
  await session.send('Emulation.setSafeAreaInsetsOverride', {insets});
  await page.goto(server.url);
  await waitForGame(page);
  return page;
}

// The picture's, the legend's and each control's rectangle.
const boxes = (page) => page.evaluate((names) => {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return {x: r.x, y: r.y, w: r.width, h: r.height, shown: r.width > 0 && r.height > 0};
  };
  const out = {picture: box(document.getElementById('canvas')), legend: box(document.getElementById('keys'))};
  for (const name of names) {
    const control = document.querySelector(`[aria-label="${name}"]`);
    out[name] = control ? box(control) : {shown: false};
  }
  return out;
}, labels);

const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
// Edge to edge: 0 where they touch or overlap.
const apart = (a, b) => Math.hypot(Math.max(0, a.x - (b.x + b.w), b.x - (a.x + a.w)),
                                   Math.max(0, a.y - (b.y + b.h), b.y - (a.y + a.h)));
const centre = (a) => ({x: a.x + a.w / 2, y: a.y + a.h / 2});
const between = (a, b) => Math.hypot(centre(a).x - centre(b).x, centre(a).y - centre(b).y);
const show = (r) => `${Math.round(r.w)}x${Math.round(r.h)} at (${Math.round(r.x)}, ${Math.round(r.y)})`;

// Every rule of the layout that `view` and `insets` call for; a list of
// the broken ones, empty when all hold.
function brokenRules(b, view, insets) {
  const safe = {x: insets.left || 0, y: insets.top || 0};
  safe.w = view.width - safe.x - (insets.right || 0);
  safe.h = view.height - safe.y - (insets.bottom || 0);
  const inside = (r) => r.x >= safe.x - 0.5 && r.y >= safe.y - 0.5 &&
      r.x + r.w <= safe.x + safe.w + 0.5 && r.y + r.h <= safe.y + safe.h + 0.5;
  const broken = [];
  const rule = (holds, what) => { if (!holds) broken.push(what); };
  const picture = b.picture;
  rule(inside(picture), `the picture ${show(picture)} is inside the safe area`);
  for (const name of labels) {
    const c = b[name];
    if (!c.shown) { broken.push(`${name} is shown`); continue; }
    rule(c.w >= 48 && c.h >= 48, `${name} ${show(c)} is at least 48 x 48`);
    rule(inside(c), `${name} ${show(c)} is inside the safe area`);
    rule(!overlap(c, picture), `${name} ${show(c)} is not over the picture ${show(picture)}`);
  }
  if (labels.some((name) => !b[name].shown)) return broken;
  for (const [i, name] of labels.entries()) {
    for (const other of labels.slice(i + 1)) {
      const gap = apart(b[name], b[other]);
      rule(gap >= 8, `${name} ${show(b[name])} is ${gap.toFixed(1)} px from ${other} ${show(b[other])}, at least 8`);
    }
  }
  const [left, right, fire, start] = ['Left', 'Right', 'Fire', 'Start / pause'].map((name) => b[name]);
  rule(apart(fire, start) >= 24, `Fire is ${apart(fire, start).toFixed(1)} px from Start / pause, at least 24`);
  if (view.width > view.height) {
    // A tall phone's picture takes the height; on a wider screen (16:9, a
    // tablet) the margins' two controls each leave it less, and it takes
    // all the width between them.
    const room = picture.x - Math.max(left.x + left.w, right.x + right.w);
    rule(picture.h >= 0.9 * view.height || room <= 24,
         `the picture ${show(picture)} is at least 90 % of the height, or ${room.toFixed(1)} px ` +
         'from the left thumb\'s controls, at most 24');
    rule(!overlap(b.legend, picture), `the legend ${show(b.legend)} is not over the picture`);
    for (const [name, c] of [['Left', left], ['Right', right]]) {
      rule(c.x + c.w <= picture.x && centre(c).y > view.height / 2, `${name} is under the left thumb`);
    }
    rule(fire.x >= picture.x + picture.w && centre(fire).y > view.height / 2, 'Fire is under the right thumb');
    rule(start.x >= picture.x + picture.w, 'Start / pause is in the right margin');
    rule(between(fire, start) <= 120, `Start / pause's centre is ${between(fire, start).toFixed(1)} px from Fire's, at most 120`);
  } else {
    rule(Math.abs(picture.w - safe.w) < 1 && Math.abs(picture.y - safe.y) < 1,
         `the picture ${show(picture)} is the full width at the top`);
    for (const name of labels) {
      rule(centre(b[name]).y >= 0.6 * view.height, `${name}'s centre is in the lower 40 %`);
    }
    const lowest = Math.max(...labels.map((name) => b[name].y + b[name].h));
    rule(lowest >= view.height - 140, `the lowest control ends ${(view.height - lowest).toFixed(1)} px from the bottom, at most 140`);
  }
  return broken;
}

test('a phone\'s controls sit beside or below the picture, under the thumbs, inside the safe area',
     {timeout}, async () => {
  // 16:9 phones held sideways, and a 4:3 tablet both ways, beside the tall phone.
  const phone169 = [[640, 360], [667, 375], [568, 320]].map(([width, height]) => ({...sideways, width, height}));
  const tablet = {width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
  const cases = [
    {view: sideways, insets: {}},
    {view: sideways, insets: {left: 47, right: 47, bottom: 21}},
    {view: upright, insets: {}},
    {view: upright, insets: {top: 47, bottom: 34}},
    ...phone169.map((view) => ({view, insets: {}})),
    {view: tablet, insets: {}},
    {view: turned(tablet), insets: {}},
  ];
  await withBrowser(async (browser, problems) => {
    for (const {view, insets} of cases) {
      const page = await phonePage(browser, problems, view, insets);
      const b = await boxes(page);
      assert.deepEqual(brokenRules(b, view, insets), [], `at ${view.width} x ${view.height}, insets ${JSON.stringify(insets)}`);
      await page.close();
    }
  });
});

// Holds a control with a finger of its own; resolves to the finger.
async function finger(page, label) {
  return (await page.$(`[aria-label="${label}"]`)).touchStart();
}

async function tap(page, label) {
  const held = await finger(page, label);
  await sleep(150);
  await held.end();
}

// Whether the playfield shows within the game's next 60 frames (a title
// frame lasts 55 ms or more: over 3 s of the game's time, however slowly a
// loaded machine runs it; at most 30 s); what the game then showed and held
// when it does not, for the failure's message.
async function onPlayfield(page) {
  const look = () => page.evaluate(async () => ({
    likeness: await probe.likeness('background.png', 120, 70, 400, 340),
    frames: Module.tolvaneFrames, held: window.tolvaneTouchHeld, pressed: window.tolvaneTouchPressed,
    paused: Module.tolvanePaused === true, over: Module.tolvaneGameOver === true,
  }));
  const first = await look();
  const last = await waitFor(look, (l) => l.likeness > 0.9 || l.frames - first.frames >= 60, 30000, 100);
  const shown = last.likeness > 0.9;
  const seen = `likeness ${last.likeness.toFixed(2)} after ${last.frames - first.frames} frames, ` +
      `touch held ${last.held}, pressed ${last.pressed}, paused ${last.paused}, game over ${last.over}`;
  return {shown, seen};
}
const showsPlayfield = async (page, what) => {
  const {shown, seen} = await onPlayfield(page);
  assert.ok(shown, `${what} (${seen})`);
};
const onTitle = (page) => waitFor(() => probe(page, 'likeness', 'title.png', 120, 70, 400, 340, 40),
                                  (l) => l > 0.9, 10000, 100).then((l) => l > 0.9);
// The player's missiles (cyan-white) in the column above the ship's gun,
// the ship 40 px wide at `x`: pixels greener than the background there.
const firedAbove = (page, x) => page.evaluate(async (shipX) => {
  const ref = await probe.load('background.png');
  const d = probe.pixels(0, 0, 640, 480);
  let n = 0;
  for (let j = 30; j < 440; ++j) {
    for (let i = shipX + 16; i < shipX + 24; ++i) n += d[4 * (j * 640 + i) + 1] - ref[4 * (j * 640 + i) + 1] > 25;
  }
  return n;
}, x);
const lineText = (page) => page.$eval('#line', (line) => line.innerText.replace(/\s+/g, ' ').trim());

for (const start of [sideways, upright]) {
  test(`a whole game by touch, begun ${start === sideways ? 'sideways' : 'upright'} and turned ` +
       'once mid-game: no reload, no pause, nothing lost', {timeout}, async () => {
    await withBrowser(async (browser, problems) => {
      const page = await phonePage(browser, problems, start);
      await installProbes(page);
      await page.evaluate(() => { window.sameDocument = true; });
      // C (practice), from the keyboard, leaving the fingers free: the
      // game lasts until it is let go.
      await page.keyboard.down('c');
      assert.ok(await onTitle(page), 'the title first');
      await tap(page, 'Start / pause');
      await showsPlayfield(page, 'Start / pause starts a game');
      const fire = await finger(page, 'Fire');
      const left = await finger(page, 'Left');
      await sleep(1500);
      await left.end();
      await fire.end();
      const before = await boxes(page);
      const score = await waitFor(() => probe(page, 'readScoreLine'), (line) => line !== null, 5000, 100);

      const view = turned(start);
      await page.setViewport(view);
      await sleep(100);
      const after = await boxes(page);
      assert.deepEqual(brokenRules(after, view, {}), [], 'the layout is the turned phone\'s at once');
      assert.notDeepEqual(after.picture, before.picture, 'the picture moved');
      assert.ok(await page.evaluate(() => window.sameDocument === true), 'the page was not reloaded');
      const frames = await page.evaluate(() => Module.tolvaneFrames);
      await sleep(500);
      assert.ok(await page.evaluate((f) => Module.tolvaneFrames > f && !Module.tolvanePaused, frames),
                'play goes on, unpaused');
      await showsPlayfield(page, 'the same game');
      const later = await waitFor(() => probe(page, 'readScoreLine'), (line) => line !== null, 5000, 100);
      assert.ok(score && later && later[0] >= score[0], `the score is kept (${score} then ${later})`);
      // The controls work where they are now.
      const x0 = await probe(page, 'shipX');
      const right = await finger(page, 'Right');
      await sleep(800);
      await right.end();
      const x1 = await probe(page, 'shipX');
      assert.ok(x1 > x0 + 20, `Right moves right (${x0} to ${x1})`);
      const again = await finger(page, 'Fire');
      await sleep(600);
      assert.ok(await firedAbove(page, x1) > 10, 'Fire fires');
      await again.end();

      // Let go of C: the game ends, and the line says how to go on by touch.
      await page.keyboard.up('c');
      assert.ok(await waitFor(() => probe(page, 'showsGameOver'), (o) => o, 90000, 250), 'GAME OVER');
      const said = await waitFor(() => lineText(page), (t) => t !== '', 2000, 100);
      assert.match(said, /touch Start \/ pause/, 'the line says which control goes on');
      assert.doesNotMatch(said, /Enter|press/i, 'not a key');
      await tap(page, 'Start / pause');
      assert.ok(await onTitle(page), 'Start / pause shows the title');
      assert.doesNotMatch(await lineText(page), /Game over/, 'the line is clear again');
      await tap(page, 'Start / pause');
      await showsPlayfield(page, 'and again starts the next game');
    });
  });
}

// The logo region: the name, its glow, the tagline and the two sprites.
const logo = {y: 0, h: 225};
// The list of controls and the line on how to start.
const list = {y: 230, h: 220};

// The titles among `names`, in whatever format.
const titlesOf = (names) => names.filter((name) => /^title[-.]/.test(name));

// The titles this build's service worker keeps, once it has kept them all
// and controls the page.
async function keptTitles(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 30000});
  return titlesOf(await page.evaluate(async () => {
    const names = await caches.keys();
    const keys = await (await caches.open(names[0])).keys();
    return keys.map((key) => new URL(key.url).pathname.slice(1));
  }));
}

test('a phone\'s title is the touch title: the desktop title\'s logo, another key list; ' +
     'each device fetches only its own title', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const fetched = [];
    const page = await browser.newPage();
    page.on('request', (request) => fetched.push(new URL(request.url()).pathname.slice(1)));
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.setViewport(sideways);
    await page.goto(server.url);
    await waitForGame(page);
    await installProbes(page);
    assert.ok(await onTitle(page), 'the game shows the title it was handed');
    const loaded = [...fetched];
    // The desktop's title, from the server, against the one the game loaded.
    const share = await page.evaluate(async (regions) => {
      const desktop = await createImageBitmap(await (await fetch('title.webp')).blob());
      const c = new OffscreenCanvas(640, 480);
      c.getContext('2d').drawImage(desktop, 0, 0);
      const d = c.getContext('2d').getImageData(0, 0, 640, 480).data;
      const t = await probe.load('title.png');
      return regions.map(({y, h}) => {
        let same = 0;
        for (let i = 4 * 640 * y; i < 4 * 640 * (y + h); i += 4) {
          same += d[i] === t[i] && d[i + 1] === t[i + 1] && d[i + 2] === t[i + 2];
        }
        return same / (640 * h);
      });
    }, [logo, list]);
    assert.equal(share[0], 1, 'the logo region is the desktop title\'s');
    assert.ok(share[1] < 0.95, `the key list is not (${(100 * share[1]).toFixed(1)} % the same)`);
    // Its text is not checked here: tests/art checks it names the touch
    // controls.
    assert.deepEqual(titlesOf(loaded), ['title-touch.webp'], 'a phone fetches the touch title alone');
    assert.deepEqual(await keptTitles(page), ['title-touch.webp'], 'its service worker keeps that one alone');
  });
  await withBrowser(async (browser, problems) => {
    const fetched = [];
    const page = await browser.newPage();
    page.on('request', (request) => fetched.push(new URL(request.url()).pathname.slice(1)));
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    await page.setViewport({width: 800, height: 600});
    await page.goto(server.url);
    await waitForGame(page);
    assert.deepEqual(titlesOf(fetched), ['title.webp'], 'a desktop fetches the desktop title alone');
    assert.deepEqual(await keptTitles(page), ['title.webp'], 'its service worker keeps that one alone');
  });
});

// Every frame drawn while the page loads, from the first in which the
// legend exists: its text, read as shown. page.js comes late, so that the
// page is drawn for a while before its scripts at the end have run.
async function legendWhileLoading(browser, problems, view) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  await page.setViewport(view);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    if (request.isInterceptResolutionHandled()) return;
    if (new URL(request.url()).pathname.endsWith('/page.js')) {
      setTimeout(() => request.continue(), 1500);
    } else {
      request.continue();
    }
  });
  await page.evaluateOnNewDocument(() => {
    window.legendFrames = [];
    const sample = () => {
      const legend = document.getElementById('keys');
      if (legend) window.legendFrames.push(legend.innerText.replace(/\s+/g, ' ').trim());
      if (!(window.Module && Module.tolvaneFrames)) requestAnimationFrame(sample);
    };
    requestAnimationFrame(sample);
  });
  await page.goto(server.url);
  await waitForGame(page);
  const frames = await page.evaluate(() => window.legendFrames);
  await page.close();
  return frames;
}

test('the legend is the device\'s own from the first frame of the load', {timeout}, async () => {
  const table = await keyTable(root);
  const start = table.find((row) => row.action === 'start');
  await withBrowser(async (browser, problems) => {
    for (const [view, own, other] of [[upright, start.touch, start.keyboard],
                                      [sideways, start.touch, start.keyboard],
                                      [{width: 800, height: 600}, start.keyboard, start.touch]]) {
      const frames = await legendWhileLoading(browser, problems, view);
      assert.ok(frames.length > 1, `frames were drawn while loading (${frames.length})`);
      const wrong = frames.filter((text) => !text.includes(own) || text.includes(other));
      assert.deepEqual(wrong, [], `at ${view.width} x ${view.height} every frame's legend names ${own}, not ${other}`);
    }
  });
});
