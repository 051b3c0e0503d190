// Where a frame's time goes in the browser build, against the floor page
// (bench/floor/: one putImageData a frame into a default 2D context) in
// the same run: each in a 760 x 600 window as bench/web.mjs's window
// measure has it, 3 s after the load the title for PHASE_SECONDS (5), then
// C and Enter held and, 1 s later, play for as long with Space held and
// Left and Right swept. For each phase, per frame shown:
//  - each thread's busy time (its top-level trace events), by process;
//  - the renderer's main thread by kind of work: the frame's JavaScript
//    and WebAssembly (timers and the functions they call), the DOM's
//    style, layout, pre-paint and paint, the commit to the compositor,
//    input;
//  - the page's JavaScript and WebAssembly sampled (self time): the
//    game's wasm as a whole, tolvane.js's functions by name, the page's
//    own scripts, the garbage collector.
//   node bench/web_profile.mjs DIR      (DIR: a build, e.g. build/web)
import {serve, launch, sleep} from '../web/tests/support.mjs';
import {titleThenPlay} from './window_phases.mjs';

const [dir] = process.argv.slice(2);
const phase = Number(process.env.PHASE_SECONDS || 5);
const floorDir = new URL('floor/', import.meta.url).pathname;

const categories = ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'blink', 'cc',
  'gpu', 'viz', 'v8.execute', 'input'].join(',');

// The renderer main thread's work, by the name of a trace event whose
// whole time (its children's included) counts for that kind, the
// outermost one found on the way down from a top-level task.
const kinds = {
  TimerFire: 'timers: the frame (JavaScript and wasm)',
  FunctionCall: 'other JavaScript (events, callbacks)',
  EventDispatch: 'input events',
  UpdateLayoutTree: 'DOM: style',
  Layout: 'DOM: layout',
  PrePaint: 'DOM: pre-paint',
  Paint: 'DOM: paint',
  'LocalFrameView::RunPaintLifecyclePhase': 'DOM: paint',
  Commit: 'commit to the compositor',
  'ProxyMain::BeginMainFrame::commit': 'commit to the compositor',
  'Scheduler::ProcessRenderingUpdates': 'other rendering update',
  FireAnimationFrame: 'animation frames',
  MajorGC: 'garbage collector',
  MinorGC: 'garbage collector',
};

function threadsOf(events) {
  const names = new Map();
  for (const e of events) {
    if (e.ph !== 'M') continue;
    if (e.name === 'process_name') names.set(`p${e.pid}`, e.args.name);
    if (e.name === 'thread_name') names.set(`${e.pid}:${e.tid}`, e.args.name);
  }
  return names;
}

// Where a task was posted from, as the trace's RunTask events say.
function postedFrom(e) {
  const a = e.args || {};
  const from = (a.task && a.task.posted_from) || a.src || {};
  const fn = from.function_name || a.src_func;
  const file = (from.file_name || a.src_file || '').split('/').pop();
  return fn ? `${e.name} ${file}:${fn}` : e.name;
}

// Each thread's complete events, nested: a list of top-level events, each
// with its children.
function nested(events) {
  const byThread = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || e.dur === undefined) continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push({name: e.name, ts: e.ts, dur: e.dur, children: [], from: postedFrom(e)});
  }
  const trees = new Map();
  for (const [key, list] of byThread) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    const top = [];
    const open = [];
    for (const e of list) {
      while (open.length && open.at(-1).ts + open.at(-1).dur <= e.ts) open.pop();
      (open.length ? open.at(-1).children : top).push(e);
      open.push(e);
    }
    // A task's outermost event may be the timeline's RunTask, without
    // args: the first event inside it that says where it came from names it.
    const named = (e) => e.from !== e.name || !e.children.length ? e.from : named(e.children[0]);
    for (const e of top) e.from = named(e);
    trees.set(key, top);
  }
  return trees;
}

function kindTimes(top, other) {
  const out = new Map();
  const visit = (e) => {
    const kind = kinds[e.name];
    if (kind) {
      out.set(kind, (out.get(kind) || 0) + e.dur);
      return e.dur;
    }
    let counted = 0;
    for (const c of e.children) counted += visit(c);
    return counted;
  };
  for (const e of top) {
    const counted = visit(e);
    out.set('other (the scheduler, idle tasks)', (out.get('other (the scheduler, idle tasks)') || 0) + e.dur - counted);
    other.set(e.from, (other.get(e.from) || 0) + e.dur - counted);
  }
  return out;
}

// A thread's top-level events by the task each ran, summed.
function byTask(top, into) {
  for (const e of top) into.set(e.from, (into.get(e.from) || 0) + e.dur);
}

function traceSummary(events) {
  const names = threadsOf(events);
  const trees = nested(events);
  // Threads of the same name in processes of the same kind (the page's
  // renderer and the service worker's, say) are summed.
  const busy = new Map();
  const pool = new Map();
  let main = null;
  for (const [key, top] of trees) {
    const [pid] = key.split(':');
    const thread = names.get(key) || key;
    const process = names.get(`p${pid}`) || pid;
    const total = top.reduce((a, e) => a + e.dur, 0);
    const where = `${process}: ${thread}`;
    busy.set(where, (busy.get(where) || 0) + total);
    if (process === 'Renderer' && thread !== 'CrRendererMain') byTask(top, pool);
    if (process === 'Renderer' && thread === 'CrRendererMain' && (!main || total > main.total)) {
      main = {total, top};
    }
  }
  const other = new Map();
  return {busy, pool, other, kinds: main ? kindTimes(main.top, other) : new Map()};
}

// Self time of the sampled functions: the game's WebAssembly as one, the
// rest by function and script.
function profileSummary(profile) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const self = new Map();
  const gaps = profile.timeDeltas;
  profile.samples.forEach((id, i) => {
    const f = byId.get(id).callFrame;
    const script = f.url.split('/').pop();
    const name = f.url.startsWith('wasm://') || script.endsWith('.wasm') ? 'the game\'s WebAssembly' :
      `${f.functionName || '(anonymous)'}${script ? ' ' + script : ''}`;
    self.set(name, (self.get(name) || 0) + (gaps[i + 1] || 0));
  });
  self.delete('(idle)');
  return self;
}

async function record(page, session, frames) {
  const f0 = await page.evaluate(frames);
  const events = [];
  const collect = (d) => events.push(...d.value);
  session.on('Tracing.dataCollected', collect);
  const done = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
  await session.send('Tracing.start', {categories, transferMode: 'ReportEvents'});
  await session.send('Profiler.start');
  const t0 = performance.now();
  await sleep(phase * 1000);
  const {profile} = await session.send('Profiler.stop');
  const seconds = (performance.now() - t0) / 1000;
  const frameCount = (await page.evaluate(frames)) - f0;
  await session.send('Tracing.end');
  await done;
  session.off('Tracing.dataCollected', collect);
  return {frameCount, seconds, trace: traceSummary(events), js: profileSummary(profile)};
}

async function run(url, floor) {
  const chromium = await launch({width: 760, height: 600});
  try {
    const page = await chromium.browser.newPage();
    await page.goto(url, {waitUntil: 'load', timeout: 60000});
    const session = await page.createCDPSession();
    await session.send('Profiler.enable');
    await session.send('Profiler.setSamplingInterval', {interval: 100});
    const frames = floor ? () => window.floorFrames : () => (window.Module && Module.tolvaneFrames) || 0;
    return await titleThenPlay(page, floor, () => record(page, session, frames));
  } finally {
    await chromium.close();
  }
}

// One table of `rows` ([name, µs]), per frame shown, the page's beside the
// floor's.
function table(heading, page, floor, rows, limit = 16) {
  const per = (us, r) => (us / 1000 / r.frameCount).toFixed(3);
  console.log(`\n${heading}; ms per frame shown\n`);
  console.log('| | page | floor page |');
  console.log('| --- | --- | --- |');
  const names = [...new Set([...rows(page).keys(), ...rows(floor).keys()])]
      .sort((a, b) => (rows(page).get(b) || 0) - (rows(page).get(a) || 0)).slice(0, limit);
  for (const name of names) {
    console.log(`| ${name} | ${per(rows(page).get(name) || 0, page)} | ${per(rows(floor).get(name) || 0, floor)} |`);
  }
}

const server = await serve(dir);
const floorServer = await serve(floorDir);
try {
  const page = await run(server.url, false);
  const floor = await run(`${floorServer.url}?pace=55&upload=1&width=650&height=487.5`, true);
  for (const [key, label] of [['title', 'The title, fading in'], ['play', 'Play (C, Space held, swept)']]) {
    const p = page[key], f = floor[key];
    console.log(`\n## ${label}: the page ${p.frameCount} frames in ${p.seconds.toFixed(1)} s, ` +
                `the floor page ${f.frameCount}`);
    table('Busy time of each thread (its top-level trace events)', p, f, (r) => r.trace.busy, 12);
    table('The renderer\'s main thread by kind of work', p, f, (r) => r.trace.kinds);
    table('The renderer\'s main thread, the rest of "other", by top-level event', p, f, (r) => r.trace.other, 10);
    table('The renderer\'s other threads, by top-level event', p, f, (r) => r.trace.pool, 10);
    table('JavaScript and WebAssembly sampled, self time', p, f, (r) => r.js, 24);
  }
} finally {
  await server.close();
  await floorServer.close();
}
