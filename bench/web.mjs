// The browser build in headless chromium, builds side by side in one run
// (before and after a change), each served by web/serve.py as a host would
// (gzip), against the browser's own floor (bench/floor/):
//  - the load: navigation to the game's first presented frame (its first
//    SDL_Flip, seen at the next animation frame) and to its first lit
//    frame (the title fading in from black), on a fresh profile, served
//    locally and over throttled lines;
//  - a frame: presented frames a second, the CPU of chromium's renderer and
//    GPU processes a second and per frame (all their threads' schedstat),
//    the frames handed to the canvas and the canvas drawImage calls per
//    frame, on the title (fading in, then faded in) and in play; each run
//    of the game pairs with runs of the floor pages, each in a browser of
//    its own, at the same window: a timer alone, and one whole 640 x 480
//    putImageData a frame shown at the game's canvas size, pixelated, at
//    the play's pace and at the title's. The ratios are taken within each
//    run and summarised over the runs.
//  - the window: the page in a 760 x 600 window (the picture shown at
//    650 x 488), 3 s after its load the title for 8 s, then C and Enter
//    held and, from 1 s later, 8 s of play with Space held and Left and
//    Right swept in turns of 0.5 s; the floor page (one putImageData a
//    frame, a default 2D context) in the same window, at the title's pace
//    then play's, with the same keys; CPU of the renderer and GPU processes
//    and of chromium's whole process tree; the page and the floor page
//    take turns, PAIRS pairs (4), the floor first in every other.
// Run by bench/web.sh:  node bench/web.mjs NAME=DIR ...   (the first is
// the one the others' loads are set beside; the last is the change)
// RUNS and PHASE_SECONDS as in bench/process.sh; PARTS, the measures to
// take, of "load frame window" (all three); WINDOW, the window measure's
// window (760x600).

import {readFileSync, readdirSync} from 'node:fs';
import {serve, launch, sleep, hold} from '../web/tests/support.mjs';
import {sweep, titleThenPlay} from './window_phases.mjs';

const builds = process.argv.slice(2).map((arg) => {
  const at = arg.indexOf('=');
  return {name: arg.slice(0, at), dir: arg.slice(at + 1)};
});
const floorDir = new URL('floor/', import.meta.url).pathname;
const runs = Number(process.env.RUNS || 5);
const phase = Number(process.env.PHASE_SECONDS || 10);
const pairs = Number(process.env.PAIRS || 4);
const parts = (process.env.PARTS || 'load frame window').split(/\s+/);
// The window measure's window, and the picture's size in it as page.css
// sizes it (the room of 7.5em, 15 px each, left for the lines under it).
const [windowWidth, windowHeight] = (process.env.WINDOW || '760x600').split('x').map(Number);
const pictureWidth = Math.min(windowWidth, (windowHeight - 112.5) * 4 / 3);
const lines = [
  {name: 'served locally'},
  {name: '10 Mbit/s, 40 ms', latency: 40, bits: 10e6},
  {name: '1.6 Mbit/s, 150 ms', latency: 150, bits: 1.6e6},
];

function children(pid) {
  const all = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      const cmdline = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      all.push({pid: Number(name), ppid, cmdline});
    } catch { /* gone */ }
  }
  const found = [];
  const walk = (p) => all.filter((c) => c.ppid === p).forEach((c) => { found.push(c); walk(c.pid); });
  walk(pid);
  return found;
}

// CPU milliseconds so far of the renderer and GPU processes, every thread.
function rendererGpuMs(browserPid) {
  let ns = 0;
  for (const c of children(browserPid)) {
    if (!/--type=(renderer|gpu-process)/.test(c.cmdline)) continue;
    try {
      for (const task of readdirSync(`/proc/${c.pid}/task`)) {
        ns += Number(readFileSync(`/proc/${c.pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      }
    } catch { /* gone */ }
  }
  return ns / 1e6;
}

// CPU milliseconds so far of chromium's whole process tree: the browser
// process and every one it started, every thread.
function treeMs(browserPid) {
  let ns = 0;
  for (const pid of [browserPid, ...children(browserPid).map((c) => c.pid)]) {
    try {
      for (const task of readdirSync(`/proc/${pid}/task`)) {
        ns += Number(readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]);
      }
    } catch { /* gone */ }
  }
  return ns / 1e6;
}

// In the page before anything runs: the times of the first presented and
// the first lit frame, and a count of drawImage calls.
function watchFrames() {
  window.bench = {draws: 0};
  const draw = CanvasRenderingContext2D.prototype.drawImage;
  CanvasRenderingContext2D.prototype.drawImage = function(...args) {
    ++bench.draws;
    return draw.apply(this, args);
  };
  const small = new OffscreenCanvas(32, 24);
  const g = small.getContext('2d', {willReadFrequently: true});
  const tick = () => {
    const frames = window.Module && Module.tolvaneFrames;
    if (frames && bench.first === undefined) bench.first = performance.now();
    if (frames && bench.lit === undefined) {
      g.drawImage(document.getElementById('canvas'), 0, 0, 32, 24);
      const d = g.getImageData(0, 0, 32, 24).data;
      let sum = 0;
      for (let i = 0; i < d.length; i += 4) sum += d[i] + d[i + 1] + d[i + 2];
      if (sum / (3 * 32 * 24) > 8) bench.lit = performance.now();
    }
    if (bench.lit === undefined) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

async function load(url, line) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(watchFrames);
    if (line.bits) {
      const session = await page.createCDPSession();
      await session.send('Network.enable');
      await session.send('Network.emulateNetworkConditions', {
        offline: false, latency: line.latency, downloadThroughput: line.bits / 8,
        uploadThroughput: line.bits / 8});
    }
    await page.goto(url, {waitUntil: 'domcontentloaded', timeout: 60000});
    await page.waitForFunction(() => window.bench && bench.lit !== undefined, {timeout: 60000});
    return await page.evaluate(() => ({first: bench.first, lit: bench.lit}));
  } finally {
    await chromium.close();
  }
}

// One phase: `count` reads the page's frame counters [presented, handed
// to the canvas, drawImage calls].
async function measure(page, pid, count) {
  const f0 = await page.evaluate(count);
  const c0 = rendererGpuMs(pid);
  const t0 = performance.now();
  await sleep(phase * 1000);
  const f1 = await page.evaluate(count);
  const cpu = rendererGpuMs(pid) - c0;
  const seconds = (performance.now() - t0) / 1000;
  const frames = f1[0] - f0[0];
  return {fps: frames / seconds, perSecond: cpu / seconds, ms: cpu / frames,
          handed: (f1[1] - f0[1]) / frames, draws: (f1[2] - f0[2]) / frames};
}

const gameCounters = () => [Module.tolvaneFrames, Module.tolvaneHanded === undefined ?
  Module.tolvaneFrames : Module.tolvaneHanded, bench.draws];
const floorCounters = () => [floorFrames, new URLSearchParams(location.search).get('upload') === '0' ?
  0 : floorFrames, 0];


// The game: its title from 1 s after the first frame (fading in), the
// title again once faded in (a frame for each alpha up to 255), then play.
async function game(url) {
  const chromium = await launch();
  try {
    const pid = chromium.browser.process().pid;
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(watchFrames);
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.tolvaneFrames > 0, {timeout: 60000});
    const size = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return {width: r.width, height: r.height};
    });
    await sleep(1000);
    const title = await measure(page, pid, gameCounters);
    await page.waitForFunction(() => Module.tolvaneFrames > 260, {timeout: 60000});
    const faded = await measure(page, pid, gameCounters);
    await hold(page, 'Enter');
    await page.keyboard.down('c');
    await page.keyboard.down(' ');
    const stop = {done: false};
    const moving = sweep(page, stop, 1500);
    await sleep(1000);
    const play = await measure(page, pid, gameCounters);
    stop.done = true;
    await moving;
    return {title, faded, play, size};
  } finally {
    await chromium.close();
  }
}

async function floor(url) {
  const chromium = await launch();
  try {
    const pid = chromium.browser.process().pid;
    const page = await chromium.browser.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.floorFrames > 0, {timeout: 60000});
    await sleep(1000);
    return await measure(page, pid, floorCounters);
  } finally {
    await chromium.close();
  }
}

// The window measure: one phase of `seconds`, CPU over the renderer and
// GPU processes and over the whole tree, per second and per frame shown.
async function windowPhase(page, pid, frames, seconds) {
  const f0 = await page.evaluate(frames);
  const r0 = rendererGpuMs(pid);
  const w0 = treeMs(pid);
  const t0 = performance.now();
  await sleep(seconds * 1000);
  const f1 = await page.evaluate(frames);
  const renderer = rendererGpuMs(pid) - r0;
  const tree = treeMs(pid) - w0;
  const elapsed = (performance.now() - t0) / 1000;
  const count = f1 - f0;
  return {fps: count / elapsed, renderer: renderer / elapsed, tree: tree / elapsed,
          rendererMs: renderer / count, treeMs: tree / count};
}

// Left and Right in turns of 0.5 s until `stop.done`.
// The page (or, with `floor`, the floor page) in a 760 x 600 window: the
// title 3 s after the load, then play, as the header says. The floor page
// takes the same keys and changes its pace where the game's changes.
async function windowRun(url, floor) {
  const chromium = await launch({width: windowWidth, height: windowHeight});
  try {
    const pid = chromium.browser.process().pid;
    const page = await chromium.browser.newPage();
    await page.goto(url, {waitUntil: 'load', timeout: 60000});
    const frames = floor ? () => window.floorFrames : () => (window.Module && Module.tolvaneFrames) || 0;
    const size = await page.evaluate(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return {width: r.width, height: r.height};
    });
    const {title, play} = await titleThenPlay(page, floor, () => windowPhase(page, pid, frames, 8));
    return {title, play, size};
  } finally {
    await chromium.close();
  }
}

const summary = (values, digits) => {
  const s = [...values].sort((a, b) => a - b);
  const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  return [s[0], median, s[s.length - 1]].map((v) => v.toFixed(digits)).join(' / ');
};

async function loadPart() {
  const loads = {};
  for (const line of lines) for (const b of builds) loads[line.name + b.name] = [];
  for (let run = 0; run < runs; ++run) {
    for (const line of lines) {
      for (const b of builds) {
        const result = await load(servers[b.name].url, line);
        loads[line.name + b.name].push(result);
        console.error(`load ${run + 1}, ${line.name}, ${b.name}: first frame ${result.first.toFixed(0)} ms,` +
                      ` lit ${result.lit.toFixed(0)} ms`);
      }
    }
  }
  console.log(`\nNavigation to the first frame, fresh profile, gzip; ${runs} loads each, ms ` +
              '(min / median / max)\n');
  console.log('| line | ' + builds.map((b) => `first presented frame, ${b.name}`).join(' | ') + ' | ' +
              builds.map((b) => `first lit frame, ${b.name}`).join(' | ') + ' |');
  console.log('|' + ' --- |'.repeat(1 + 2 * builds.length));
  for (const line of lines) {
    const of = (b, key) => summary(loads[line.name + b.name].map((r) => r[key]), 0);
    console.log(`| ${line.name} | ` + builds.map((b) => of(b, 'first')).join(' | ') + ' | ' +
                builds.map((b) => of(b, 'lit')).join(' | ') + ' |');
  }

}

async function framePart() {
  const games = Object.fromEntries(builds.map((b) => [b.name, []]));
  const floors = {timer: [], play: [], title: []};
  let size = null;
  for (let run = 0; run < runs; ++run) {
    for (const b of builds) {
      const result = await game(servers[b.name].url);
      size = result.size;  // the last build's: the change's page
      games[b.name].push(result);
      console.error(`run ${run + 1}, ${b.name}: title ${result.title.perSecond.toFixed(0)} ms/s, ` +
                    `faded ${result.faded.perSecond.toFixed(0)} ms/s, play ${result.play.perSecond.toFixed(0)} ` +
                    `ms/s at ${result.play.fps.toFixed(1)} frames/s`);
    }
    const at = `&width=${size.width}&height=${size.height}`;
    floors.timer.push(await floor(`${floorServer.url}?pace=15&upload=0${at}`));
    floors.play.push(await floor(`${floorServer.url}?pace=15&upload=1${at}`));
    floors.title.push(await floor(`${floorServer.url}?pace=55&upload=1${at}`));
    console.error(`run ${run + 1}, floor: timer ${floors.timer[run].perSecond.toFixed(0)} ms/s, ` +
                  `upload at 15 ms ${floors.play[run].perSecond.toFixed(0)} ms/s, ` +
                  `at 55 ms ${floors.title[run].perSecond.toFixed(0)} ms/s`);
  }

  console.log(`\nA frame, headless chromium, software rendering, the canvas shown at ` +
              `${size.width} x ${size.height}; ${runs} runs of ${phase} s, each game run beside ` +
              'floor runs of the same round (min / median / max)\n');
  const phases = [['title', 'title, fading in', 'title'], ['faded', 'title, faded in', 'title'],
                  ['play', 'in play', 'play']];
  const columns = phases.flatMap(([key, label, pace]) => builds.map((b) => ({b, key, label, pace})));
  console.log('| measure | ' + columns.map((c) => `${c.label}, ${c.b.name}`).join(' | ') + ' |');
  console.log('|' + ' --- |'.repeat(1 + columns.length));
  const row = (name, value, digits) => console.log(`| ${name} | ` + columns.map((c) =>
    summary(games[c.b.name].map((r, run) => value(r[c.key], floors[c.pace][run], floors.timer[run])),
            digits)).join(' | ') + ' |');
  row('presented frames a second', (g) => g.fps, 1);
  row('frames handed to the canvas, per presented frame', (g) => g.handed, 2);
  row('canvas drawImage calls per frame', (g) => g.draws, 1);
  row('CPU of renderer + GPU processes a second, ms', (g) => g.perSecond, 0);
  row('CPU per presented frame, ms', (g) => g.ms, 2);
  row('**page / floor page of the same pace, within each run**', (g, f) => g.perSecond / f.perSecond, 2);
  row('page / timer-only page, within each run', (g, f, t) => g.perSecond / t.perSecond, 2);

  console.log(`\nThe floor pages, the same runs (min / median / max)\n`);
  console.log('| floor page | frames a second | CPU a second, ms | CPU per frame, ms |');
  console.log('| --- | --- | --- | --- |');
  for (const [key, label] of [['timer', 'a timer alone, 15 ms'], ['play', 'one putImageData a frame, 15 ms'],
                              ['title', 'one putImageData a frame, 55 ms']]) {
    const f = floors[key];
    console.log(`| ${label} | ${summary(f.map((r) => r.fps), 1)} | ${summary(f.map((r) => r.perSecond), 0)} | ` +
                `${summary(f.map((r) => r.ms), 2)} |`);
  }
}

// The window measure, the page of each build and the floor page taking
// turns; each ratio is taken within its pair.
async function windowPart() {
  const floorUrl = `${floorServer.url}?pace=55&upload=1&width=${pictureWidth}&height=${pictureWidth * 3 / 4}`;
  const pages = Object.fromEntries(builds.map((b) => [b.name, []]));
  const floors = [];
  const show = (name, r) => console.error(`pair ${floors.length + 1}, ${name}: title ${r.title.renderer.toFixed(0)} / ` +
    `${r.title.tree.toFixed(0)} ms/s, play ${r.play.renderer.toFixed(0)} / ${r.play.tree.toFixed(0)} ms/s ` +
    `(renderer + GPU / whole tree) at ${r.play.fps.toFixed(1)} frames/s`);
  let size = null;
  for (let pair = 0; pair < pairs; ++pair) {
    let floorRun = null;
    if (pair % 2 === 0) floorRun = await windowRun(floorUrl, true);
    for (const b of builds) {
      const result = await windowRun(servers[b.name].url, false);
      size = result.size;
      show(b.name, result);
      pages[b.name].push(result);
    }
    if (!floorRun) floorRun = await windowRun(floorUrl, true);
    show('floor', floorRun);
    floors.push(floorRun);
  }
  console.log(`\nThe window: chromium at ${windowWidth} x ${windowHeight}, the picture shown at ${size.width} x ${size.height}; ` +
              `${pairs} pairs, each page beside a floor page (one putImageData a frame, default ` +
              '2D context) at the same pace; min / median / max\n');
  const columns = [['title', 'title'], ['play', 'in play']].flatMap(([key, label]) =>
    [...builds.map((b) => ({label: `${label}, ${b.name}`, runs: pages[b.name], key})),
     {label: `${label}, floor page`, runs: floors, key}]);
  console.log('| measure | ' + columns.map((c) => c.label).join(' | ') + ' |');
  console.log('|' + ' --- |'.repeat(1 + columns.length));
  const row = (name, value, digits, pageOnly) => console.log(`| ${name} | ` + columns.map((c) =>
    (pageOnly && c.runs === floors) ? '' :
    summary(c.runs.map((r, i) => value(r[c.key], floors[i][c.key])), digits)).join(' | ') + ' |');
  row('frames shown a second', (g) => g.fps, 1);
  row('CPU of renderer + GPU processes a second, ms', (g) => g.renderer, 0);
  row('CPU of the whole process tree a second, ms', (g) => g.tree, 0);
  row('renderer + GPU per frame shown, ms', (g) => g.rendererMs, 2);
  row('whole tree per frame shown, ms', (g) => g.treeMs, 2);
  row('**page / floor page, renderer + GPU, within each pair**', (g, f) => g.renderer / f.renderer, 2, true);
  row('**page / floor page, whole tree, within each pair**', (g, f) => g.tree / f.tree, 2, true);
}

const servers = {};
for (const b of builds) servers[b.name] = await serve(b.dir);
const floorServer = await serve(floorDir);
try {
  if (parts.includes('load')) await loadPart();
  if (parts.includes('frame')) await framePart();
  if (parts.includes('window')) await windowPart();
} finally {
  for (const b of builds) await servers[b.name].close();
  await floorServer.close();
}
