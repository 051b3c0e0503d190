// The page's start on a slow device, builds side by side in one run (before
// and after a change), each served by web/serve.py as a host would (gzip),
// in headless chromium on a fresh profile each load:
//  - its long tasks with the CPU slowed RATE times (Emulation.setCPUThrottlingRate,
//    4 by default, as Lighthouse's mobile audit takes a phone to be): every
//    task of the page's main thread of 50 ms or more from the navigation to
//    a second after the game's first presented frame, the longest of each
//    load, their blocking time (each one's time over 50 ms, summed), and
//    what the longest hold: the trace events inside them and the page's
//    JavaScript and WebAssembly functions sampled while they ran;
//  - the first presented frame (the game's first SDL_Flip, seen at the
//    next animation frame) at full speed, without the trace;
//  - Lighthouse's mobile audit of the page's performance (LIGHTHOUSE=0
//    leaves it out), with its total blocking time.
//   node bench/start.mjs NAME=DIR ...    (RUNS=5 loads of each, interleaved)
// Builds linked with --profiling-funcs name their WebAssembly functions.
import lighthouse from '../web/tests/node_modules/lighthouse/core/index.js';
import {serve, launch, sleep} from '../web/tests/support.mjs';

const builds = process.argv.slice(2).map((arg) => {
  const at = arg.indexOf('=');
  return {name: arg.slice(0, at), dir: arg.slice(at + 1)};
});
const runs = Number(process.env.RUNS || 5);
const rate = Number(process.env.RATE || 4);
const longTask = 50;  // ms, as the browser's Long Tasks and Lighthouse count them
const afterFirst = 1000;  // ms of the title after the first frame

// In the page before anything runs: when the game's first frame is shown.
function watchFirstFrame() {
  const tick = () => {
    if (window.Module && Module.tolvaneFrames) window.firstFrame = performance.now();
    else requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

async function firstFrame(url) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(watchFirstFrame);
    await page.goto(url, {waitUntil: 'domcontentloaded', timeout: 60000});
    await page.waitForFunction(() => window.firstFrame !== undefined, {timeout: 60000});
    return await page.evaluate(() => window.firstFrame);
  } finally {
    await chromium.close();
  }
}

// Self time of the trace events inside `task` on its thread, by name.
function eventsInside(task, events) {
  const inside = events.filter((e) => e !== task && e.ts >= task.ts && e.ts + e.dur <= task.ts + task.dur)
      .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const self = new Map();
  const open = [];
  for (const e of inside) {
    while (open.length && open[open.length - 1].ts + open[open.length - 1].dur <= e.ts) open.pop();
    if (open.length) open[open.length - 1].child += e.dur;
    e.child = 0;
    open.push(e);
  }
  for (const e of inside) self.set(e.name, (self.get(e.name) || 0) + e.dur - e.child);
  return self;
}

// Time of each function sampled within [from, to] (trace microseconds),
// counted once a sample however deep it recurses: what it and its callees
// took. Chromium's profile and trace share one clock.
function functionsWithin(profile, from, to) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const parent = new Map();
  for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
  const total = new Map();
  let at = profile.startTime;
  profile.samples.forEach((id, i) => {
    at += profile.timeDeltas[i];
    const took = (profile.timeDeltas[i + 1] || 0) / 1000;
    if (at < from || at > to) return;
    const seen = new Set();
    for (let p = id; p !== undefined; p = parent.get(p)) {
      const f = byId.get(p).callFrame;
      if (f.functionName === '(root)') continue;
      const name = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}`.trim();
      if (seen.has(name)) continue;
      seen.add(name);
      total.set(name, (total.get(name) || 0) + took);
    }
  });
  return total;
}

async function traced(url) {
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.evaluateOnNewDocument(watchFirstFrame);
    const session = await page.createCDPSession();
    await session.send('Emulation.setCPUThrottlingRate', {rate});
    const events = [];
    session.on('Tracing.dataCollected', (d) => events.push(...d.value));
    const done = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
    await session.send('Tracing.start', {categories: 'devtools.timeline,toplevel,loading,blink.user_timing',
                                         transferMode: 'ReportEvents'});
    await session.send('Profiler.enable');
    await session.send('Profiler.setSamplingInterval', {interval: 500});
    await session.send('Profiler.start');
    await page.goto(url, {waitUntil: 'domcontentloaded', timeout: 60000});
    await page.waitForFunction(() => window.firstFrame !== undefined, {timeout: 120000});
    const first = await page.evaluate(() => window.firstFrame);
    await sleep(afterFirst * rate);
    const {profile} = await session.send('Profiler.stop');
    await session.send('Tracing.end');
    await done;

    const navigation = events.find((e) => e.name === 'navigationStart' &&
                                   e.args?.data?.documentLoaderURL === url);
    const thread = events.filter((e) => e.pid === navigation.pid && e.tid === navigation.tid &&
                                 e.ph === 'X' && e.dur !== undefined);
    const end = navigation.ts + (first + afterFirst) * 1000;
    const tasks = thread.filter((e) => e.name === 'ThreadControllerImpl::RunTask' &&
                                e.ts >= navigation.ts && e.ts <= end);
    const long = tasks.filter((t) => t.dur >= longTask * 1000).sort((a, b) => b.dur - a.dur);
    const longest = long[0] || tasks.sort((a, b) => b.dur - a.dur)[0];
    return {
      first,
      longest: longest.dur / 1000,
      longAt: (longest.ts - navigation.ts) / 1000,
      count: long.length,
      blocking: long.reduce((sum, t) => sum + t.dur / 1000 - longTask, 0),
      all: long.map((t) => ({at: (t.ts - navigation.ts) / 1000, ms: t.dur / 1000,
                             events: eventsInside(t, thread),
                             functions: functionsWithin(profile, t.ts, t.ts + t.dur)})),
    };
  } finally {
    await chromium.close();
  }
}

async function audit(url) {
  const chromium = await launch();
  try {
    const port = Number(new URL(chromium.browser.wsEndpoint()).port);
    const {lhr} = await lighthouse(url, {port, output: 'json', logLevel: 'error',
                                         onlyCategories: ['performance']});
    const value = (id) => lhr.audits[id].numericValue;
    return {score: lhr.categories.performance.score * 100, blocking: value('total-blocking-time'),
            fcp: value('first-contentful-paint'), lcp: value('largest-contentful-paint'),
            speed: value('speed-index'), interactive: value('interactive'),
            warnings: lhr.runWarnings};
  } finally {
    await chromium.close();
  }
}

const summary = (values, digits = 0) => {
  const s = [...values].sort((a, b) => a - b);
  const median = s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
  return [s[0], median, s[s.length - 1]].map((v) => v.toFixed(digits)).join(' / ');
};
const top = (map, count) => [...map].sort((a, b) => b[1] - a[1]).slice(0, count);

const servers = {};
for (const b of builds) servers[b.name] = await serve(b.dir);
try {
  const results = Object.fromEntries(builds.map((b) => [b.name, {first: [], slow: [], audits: []}]));
  for (let run = 0; run < runs; ++run) {
    for (const b of builds) {
      const url = servers[b.name].url;
      const r = results[b.name];
      r.first.push(await firstFrame(url));
      r.slow.push(await traced(url));
      const s = r.slow[run];
      console.error(`load ${run + 1}, ${b.name}: first frame ${r.first[run].toFixed(0)} ms; at ${rate}x ` +
                    `first frame ${s.first.toFixed(0)} ms, longest task ${s.longest.toFixed(0)} ms at ` +
                    `${s.longAt.toFixed(0)} ms, ${s.count} long, blocking ${s.blocking.toFixed(0)} ms`);
      if (process.env.LIGHTHOUSE !== '0') {
        r.audits.push(await audit(url));
        const a = r.audits[run];
        console.error(`  Lighthouse mobile: ${a.score.toFixed(0)}, blocking ${a.blocking.toFixed(0)} ms` +
                      (a.warnings.length ? `, warnings: ${a.warnings.join('; ')}` : ''));
      }
    }
  }

  console.log(`\nThe start, fresh profile, served locally (gzip); ${runs} loads of each, ms ` +
              '(min / median / max)\n');
  console.log('| measure | ' + builds.map((b) => b.name).join(' | ') + ' |');
  console.log('|' + ' --- |'.repeat(1 + builds.length));
  const row = (label, values, digits) =>
    console.log(`| ${label} | ` + builds.map((b) => summary(values(results[b.name]), digits)).join(' | ') + ' |');
  row('first presented frame, full speed', (r) => r.first);
  row(`first presented frame, CPU slowed ${rate}×, traced`, (r) => r.slow.map((s) => s.first));
  row(`**the start's longest task, ${rate}×**`, (r) => r.slow.map((s) => s.longest));
  row(`tasks of ${longTask} ms or more, ${rate}×`, (r) => r.slow.map((s) => s.count));
  row(`their blocking time, ${rate}×`, (r) => r.slow.map((s) => s.blocking));
  if (process.env.LIGHTHOUSE !== '0') {
    row('**Lighthouse mobile performance**', (r) => r.audits.map((a) => a.score));
    row('its total blocking time', (r) => r.audits.map((a) => a.blocking));
    row('its first contentful paint', (r) => r.audits.map((a) => a.fcp));
    row('its largest contentful paint', (r) => r.audits.map((a) => a.lcp));
    row('its speed index', (r) => r.audits.map((a) => a.speed));
    row('its time to interactive', (r) => r.audits.map((a) => a.interactive));
  }

  // What the long tasks hold, in the load whose longest task is its
  // build's median.
  for (const b of builds) {
    const slow = [...results[b.name].slow].sort((x, y) => x.longest - y.longest);
    const load = slow[Math.floor((slow.length - 1) / 2)];
    console.log(`\n${b.name}: the long tasks of its median load, at ${rate}× (ms from the navigation)\n`);
    for (const t of load.all.sort((x, y) => x.at - y.at)) {
      console.log(`- at ${t.at.toFixed(0)} ms, ${t.ms.toFixed(0)} ms: ` +
                  top(t.events, 5).map(([n, us]) => `${n} ${(us / 1000).toFixed(0)}`).join(', '));
      console.log('  functions: ' + top(t.functions, 8).map(([n, ms]) => `${n} ${ms.toFixed(0)}`).join(', '));
    }
  }
} finally {
  for (const b of builds) await servers[b.name].close();
}
