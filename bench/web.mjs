// The browser build in headless chromium, two builds side by side in one
// run (before and after a change), each served by web/serve.py as a host
// would (gzip):
//  - the load: navigation to the game's first presented frame (its first
//    SDL_Flip, seen at the next animation frame) and to its first lit
//    frame (the title fading in from black), on a fresh profile, served
//    locally and over throttled lines;
//  - a frame: presented frames a second, the CPU of chromium's renderer and
//    GPU processes per frame (all their threads' schedstat), and the
//    canvas drawImage calls per frame, on the title and in play.
// Run by bench/web.sh:  node bench/web.mjs BEFORE_DIR AFTER_DIR
// RUNS and PHASE_SECONDS as in bench/process.sh.
import {readFileSync, readdirSync} from 'node:fs';
import {serve, launch, sleep, hold} from '../web/tests/support.mjs';

const [beforeDir, afterDir] = process.argv.slice(2);
const runs = Number(process.env.RUNS || 5);
const phase = Number(process.env.PHASE_SECONDS || 10);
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
    await page.goto(url, {waitUntil: 'domcontentloaded'});
    await page.waitForFunction(() => window.bench && bench.lit !== undefined, {timeout: 60000});
    return await page.evaluate(() => ({first: bench.first, lit: bench.lit}));
  } finally {
    await chromium.close();
  }
}

async function measure(page, pid) {
  const f0 = await page.evaluate(() => [Module.tolvaneFrames, bench.draws]);
  const c0 = rendererGpuMs(pid);
  const t0 = performance.now();
  await sleep(phase * 1000);
  const f1 = await page.evaluate(() => [Module.tolvaneFrames, bench.draws]);
  const c1 = rendererGpuMs(pid);
  const frames = f1[0] - f0[0];
  return {fps: 1000 * frames / (performance.now() - t0), ms: (c1 - c0) / frames,
          draws: (f1[1] - f0[1]) / frames};
}

async function sweep(page, stop) {
  for (let i = 0; !stop.done; ++i) {
    const key = i % 2 ? 'ArrowRight' : 'ArrowLeft';
    await page.keyboard.down(key);
    await sleep(1500);
    await page.keyboard.up(key);
  }
}

async function frame(url) {
  const chromium = await launch();
  try {
    const pid = chromium.browser.process().pid;
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(watchFrames);
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.tolvaneFrames > 0, {timeout: 60000});
    await sleep(1000);
    const title = await measure(page, pid);
    await hold(page, 'Enter');
    await page.keyboard.down('c');
    await page.keyboard.down(' ');
    const stop = {done: false};
    const moving = sweep(page, stop);
    await sleep(1000);
    const play = await measure(page, pid);
    stop.done = true;
    await moving;
    return {title, play};
  } finally {
    await chromium.close();
  }
}

const summary = (values, digits) => {
  const s = [...values].sort((a, b) => a - b);
  return [s[0], s[Math.floor(s.length / 2)], s[s.length - 1]].map((v) => v.toFixed(digits)).join(' / ');
};

const servers = {before: await serve(beforeDir), after: await serve(afterDir)};
const builds = Object.keys(servers);
try {
  const loads = {};
  for (const line of lines) for (const b of builds) loads[line.name + b] = [];
  for (let run = 0; run < runs; ++run) {
    for (const line of lines) {
      for (const b of builds) {
        const result = await load(servers[b].url, line);
        loads[line.name + b].push(result);
        console.error(`load ${run + 1}, ${line.name}, ${b}: first frame ${result.first.toFixed(0)} ms,` +
                      ` lit ${result.lit.toFixed(0)} ms`);
      }
    }
  }
  const frames = {before: [], after: []};
  for (let run = 0; run < runs; ++run) {
    for (const b of builds) {
      const result = await frame(servers[b].url);
      frames[b].push(result);
      console.error(`frames ${run + 1}, ${b}: play ${result.play.ms.toFixed(2)} ms a frame at ` +
                    `${result.play.fps.toFixed(1)} frames/s, ${result.play.draws.toFixed(0)} drawImage`);
    }
  }

  console.log(`\nNavigation to the first frame, fresh profile, gzip; ${runs} loads each, ms ` +
              '(min / median / max)\n');
  console.log('| line | first presented frame, before | after | first lit frame, before | after |');
  console.log('| --- | --- | --- | --- | --- |');
  for (const line of lines) {
    const of = (b, key) => summary(loads[line.name + b].map((r) => r[key]), 0);
    console.log(`| ${line.name} | ${of('before', 'first')} | ${of('after', 'first')} | ` +
                `${of('before', 'lit')} | ${of('after', 'lit')} |`);
  }
  console.log(`\nA frame, headless chromium, software rendering; ${runs} runs of ${phase} s ` +
              '(min / median / max)\n');
  console.log('| measure | title, before | after | in play, before | after |');
  console.log('| --- | --- | --- | --- | --- |');
  const row = (name, key, digits) => console.log(`| ${name} | ` + ['title', 'play'].flatMap((p) =>
    builds.map((b) => summary(frames[b].map((r) => r[p][key]), digits))).join(' | ') + ' |');
  row('presented frames a second', 'fps', 1);
  row('CPU of renderer + GPU processes per frame, ms', 'ms', 2);
  row('canvas drawImage calls per frame', 'draws', 0);
} finally {
  await servers.before.close();
  await servers.after.close();
}
