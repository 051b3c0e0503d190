// The page's sleeps (web/library.js) on their own, with the browser's
// timers, clock and Emscripten's Asyncify played by the test: which sleeps
// yield to the browser, and what the game's clock says. No build needed.
//   node --test web/tests/sleep.test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {readFileSync} from 'node:fs';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import vm from 'node:vm';

const root = join(dirname(fileURLToPath(import.meta.url)), '../..');

// The library's functions in a context of their own. What the build fills
// in (@NAME@, {{{ }}}) is no part of the sleeps, so 0 stands for it.
function library() {
  const source = readFileSync(join(root, 'web/library.js'), 'utf8')
      .replace(/\{\{\{[\s\S]*?\}\}\}/g, '0').replace(/@\w+@/g, '0');
  const clock = {now: 0};
  const timers = new Map();
  const yields = [];
  const context = {
    performance: {now: () => clock.now},
    Date: {now: () => clock.now},
    setTimeout: (run, ms) => { timers.set(timers.size + 1, {run, at: clock.now + ms}); return timers.size; },
    clearTimeout: (id) => timers.delete(id),
    requestAnimationFrame: () => 0,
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
  return {lib, context, yields, pass};
}

test('a title frame after a sleep that an input ended early still shows what it read at once', () => {
  const {lib, context, yields, pass} = library();
  // A frame of play: flip, then the frame's pace.
  lib.SDL_Flip = () => { context.TOLVANE_SLEEP.flipped = true; };
  lib.SDL_Flip();
  lib.SDL_Delay(15);
  assert.equal(yields.length, 1, 'a sleep after a flip yields');
  // A frame the page asked for is not yet drawn, and a finger lands 5 ms
  // before the sleep's end: the game wakes then, 5 ms owed.
  pass(10);
  context.TOLVANE_FRAME.asked = true;
  context.TOLVANE_INPUT();
  assert.equal(context.TOLVANE_SLEEP.wake, null, 'the input ended the sleep');
  assert.equal(lib.SDL_GetTicks(), 15, 'the clock counts the owed rest as passed');
  // The title's frame: its own 50 ms before the flip is owed, not slept, so
  // that no input comes between the controls it read and its picture.
  lib.SDL_Delay(50);
  assert.equal(yields.length, 1, 'the sleep before the flip does not yield');
  assert.equal(lib.SDL_GetTicks(), 65);
  lib.SDL_Flip();
  lib.SDL_Delay(15);
  assert.equal(yields.length, 2, 'the sleep after the flip yields');
  pass(70);
  assert.equal(lib.SDL_GetTicks(), 80, 'and for all three: 15 owed, 50 and 15');
  assert.equal(context.TOLVANE_SLEEP.wake, null, 'and it is over');
});
