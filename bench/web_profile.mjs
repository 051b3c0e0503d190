// Where a frame's time goes in the browser build, on the title and in play:
// a trace of chromium's renderer (its events' own times, summed by name)
// and a sampling profile of the page's JavaScript and WebAssembly (self
// time by function), each over PHASE_SECONDS (default 5).
//   node bench/web_profile.mjs DIR      (DIR: a build, e.g. build/web)
import {serve, launch, sleep, hold} from '../web/tests/support.mjs';

const [dir] = process.argv.slice(2);
const phase = Number(process.env.PHASE_SECONDS || 5);

// Self time of each trace event by name: its duration less its children's
// on the same thread.
function traceSummary(events) {
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || !e.dur) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const self = new Map();
  for (const list of byThread.values()) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const open = [];
    for (const e of list) {
      while (open.length && open[open.length - 1].ts + open[open.length - 1].dur <= e.ts) open.pop();
      if (open.length) open[open.length - 1].child += e.dur;
      e.child = 0;
      open.push(e);
    }
    for (const e of list) self.set(e.name, (self.get(e.name) || 0) + e.dur - e.child);
  }
  return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 14);
}

function profileSummary(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const gaps = profile.timeDeltas;
  profile.samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    const name = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}`;
    self.set(name, (self.get(name) || 0) + (gaps[i + 1] || 0));
  });
  return [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 14);
}

async function record(page, session, frames) {
  const f0 = await frames();
  const events = [];
  session.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const done = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
  await session.send('Tracing.start', {
    categories: 'devtools.timeline,disabled-by-default-devtools.timeline,cc,gpu,viz,blink',
    transferMode: 'ReportEvents'});
  await session.send('Profiler.start');
  await sleep(phase * 1000);
  const {profile} = await session.send('Profiler.stop');
  await session.send('Tracing.end');
  await done;
  session.removeAllListeners('Tracing.dataCollected');
  const frameCount = (await frames()) - f0;
  return {frameCount, trace: traceSummary(events), js: profileSummary(profile)};
}

function report(name, result) {
  const per = (us) => (us / 1000 / result.frameCount).toFixed(3);
  console.log(`\n${name}: ${result.frameCount} presented frames in ${phase} s; ms per frame\n`);
  console.log('| trace event (self) | ms | | JavaScript / wasm function (self) | ms |');
  console.log('| --- | --- | --- | --- | --- |');
  for (let i = 0; i < 14; ++i) {
    const t = result.trace[i] || ['', 0];
    const j = result.js[i] || ['', 0];
    console.log(`| ${t[0]} | ${per(t[1])} | | ${j[0]} | ${per(j[1])} |`);
  }
}

const server = await serve(dir);
const chromium = await launch();
try {
  const page = await chromium.browser.newPage();
  await page.goto(server.url);
  await page.waitForFunction(() => window.Module && Module.tolvaneFrames > 0, {timeout: 60000});
  const session = await page.createCDPSession();
  await session.send('Profiler.enable');
  await session.send('Profiler.setSamplingInterval', {interval: 200});
  const frames = () => page.evaluate(() => Module.tolvaneFrames);
  await sleep(1000);
  report('Title', await record(page, session, frames));
  await hold(page, 'Enter');
  await page.keyboard.down('c');
  await page.keyboard.down(' ');
  await sleep(1000);
  report('Play (C and Space held)', await record(page, session, frames));
} finally {
  await chromium.close();
  await server.close();
}
