// The browser build in headless chromium: presented frames a second on the
// title and in play (SDL_Flip calls, counted by web/library.js), and the CPU
// of chromium's renderer and GPU processes, as % of one core. Run by
// bench/web.sh; RUNS and PHASE_SECONDS as in bench/process.sh.
import {readFileSync, readdirSync} from 'node:fs';
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';
import {serve, launch, openPage, sleep, hold, waitForGame} from '../web/tests/support.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const runs = Number(process.env.RUNS || 5);
const phase = Number(process.env.PHASE_SECONDS || 10);
const ticks = 100;  // USER_HZ on Linux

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

// CPU seconds so far of the renderer and GPU processes under the browser.
function rendererGpuSeconds(browserPid) {
  let sum = 0;
  for (const c of children(browserPid)) {
    if (!/--type=(renderer|gpu-process)/.test(c.cmdline)) continue;
    try {
      const stat = readFileSync(`/proc/${c.pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      sum += (Number(fields[11]) + Number(fields[12])) / ticks;
    } catch { /* gone */ }
  }
  return sum;
}

async function measure(page, pid) {
  const f0 = await page.evaluate(() => Module.tolvaneFrames);
  const c0 = rendererGpuSeconds(pid);
  const t0 = performance.now();
  await sleep(phase * 1000);
  const f1 = await page.evaluate(() => Module.tolvaneFrames);
  const c1 = rendererGpuSeconds(pid);
  const seconds = (performance.now() - t0) / 1000;
  return {fps: (f1 - f0) / seconds, cpu: 100 * (c1 - c0) / seconds};
}

async function sweep(page, stop) {
  for (let i = 0; !stop.done; ++i) {
    const key = i % 2 ? 'ArrowRight' : 'ArrowLeft';
    await page.keyboard.down(key);
    await sleep(1500);
    await page.keyboard.up(key);
  }
}

const server = await serve(join(root, 'build/web'));
const results = {title: [], play: []};
for (let run = 0; run < runs; ++run) {
  const chromium = await launch();
  const pid = chromium.browser.process().pid;
  const problems = [];
  const page = await openPage(chromium.browser, server.url, problems);
  await waitForGame(page);
  await sleep(1000);
  results.title.push(await measure(page, pid));
  await hold(page, 'Enter');
  await page.keyboard.down('c');
  await page.keyboard.down(' ');
  const stop = {done: false};
  const moving = sweep(page, stop);
  await sleep(1000);
  results.play.push(await measure(page, pid));
  stop.done = true;
  await moving;
  await chromium.close();
  if (problems.length) console.error(problems.join('\n'));
}
await server.close();

const summary = (values, digits) => {
  const s = [...values].sort((a, b) => a - b);
  return [s[0], s[Math.floor(s.length / 2)], s[s.length - 1]].map((v) => v.toFixed(digits)).join(' / ');
};
console.log(`headless chromium, ${runs} runs of ${phase} s (min / median / max)`);
console.log('| measure | title | in play |');
console.log('| --- | --- | --- |');
console.log(`| presented frames a second | ${summary(results.title.map((r) => r.fps), 1)} | ` +
            `${summary(results.play.map((r) => r.fps), 1)} |`);
console.log(`| CPU of renderer + GPU processes, % of one core | ` +
            `${summary(results.title.map((r) => r.cpu), 1)} | ${summary(results.play.map((r) => r.cpu), 1)} |`);
