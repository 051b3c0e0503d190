// web/library.js's functions in node's vm, with the browser's timers,
// clock, canvas and Emscripten's Asyncify played by the test: for the
// tests of the page's sleeps and of its present. No build needed.
import {readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

// The library's functions in a context of their own. What the build fills
// in (@NAME@, {{{ }}}) is no part of what these tests use, so 0 stands for
// it.
export function library() {
  const source = readFileSync(join(root, 'web/library.js'), 'utf8')
      .replace(/\{\{\{[\s\S]*?\}\}\}/g, '0').replace(/@\w+@/g, '0');
  const clock = {now: 0};
  const timers = new Map();
  const yields = [];
  const frames = [];
  const context = {
    performance: {now: () => clock.now},
    Date: {now: () => clock.now},
    setTimeout: (run, ms) => { timers.set(timers.size + 1, {run, at: clock.now + ms}); return timers.size; },
    clearTimeout: (id) => timers.delete(id),
    requestAnimationFrame: (run) => { frames.push(run); return frames.length; },
    window: {},
    ImageData: class { constructor(data, width, height) { Object.assign(this, {data, width, height}); } },
    Module: {},
    SDL: {startTime: 0},
    Asyncify: {State: {Normal: 0}, state: 0, handleSleep: (start) => { yields.push(clock.now); start(() => {}); }},
    runtimeKeepalivePush() {}, runtimeKeepalivePop() {}, callUserCallback: (run) => run(),
    LibraryManager: {library: {}},
    mergeInto: (into, entries) => Object.assign(into, entries),
  };
  vm.createContext(context);
  vm.runInContext(source, context);
  const lib = context.LibraryManager.library;
  for (const [name, value] of Object.entries(lib)) {
    if (name.startsWith('$')) context[name.slice(1)] = value;
  }
  // Time passes, and the timers due by then fire.
  const pass = (ms) => {
    clock.now += ms;
    for (const [id, timer] of timers) {
      if (timer.at <= clock.now) { timers.delete(id); timer.run(); }
    }
  };
  return {lib, context, yields, frames, clock, pass};
}

// A screen of 2 x 2 pixels, the surface that SDL_Flip presents, and a
// canvas that counts what it is handed and keeps what it shows.
export function screen(context) {
  context.HEAPU8 = new Uint8Array(16);
  const canvas = {handed: 0};
  canvas.ctx = {putImageData: (image) => { ++canvas.handed; canvas.shows = image.data.slice(); }};
  context.SDL.surfaces = {1: {width: 2, height: 2, buffer: 0, tolvaneInMemory: true, ctx: canvas.ctx}};
  return canvas;
}
