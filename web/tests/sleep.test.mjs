// The page's sleeps (web/library.js) on their own, with the browser's
// timers, clock and Emscripten's Asyncify played by the test: which sleeps
// yield to the browser, and what the game's clock says. No build needed.
//   node --test web/tests/sleep.test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {library, screen} from './library.mjs';

test('a title frame after a sleep that an input ended early still shows what it read at once', () => {
  const {lib, context, yields, pass} = library();
  // A frame of play: flip, then the frame's pace.
  lib.SDL_Flip = () => { context.TOLVANE_SLEEP.flipped = true; };
  lib.SDL_Flip();
  lib.SDL_Delay(15);
  assert.equal(yields.length, 1, 'a sleep after a flip yields');
  // A finger lands 5 ms before the sleep's end: the game wakes then, 5 ms
  // owed.
  pass(10);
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

test('the page asks for an animation frame only when an input comes, and that frame wakes a sleep due', () => {
  const {lib, context, frames, clock, pass} = library();
  const canvas = screen(context);
  // Frames of play, each one new: an animation frame asked for at each
  // would cost the page a frame of its own, which a desynchronized canvas
  // otherwise skips.
  for (let i = 0; i < 5; ++i) {
    context.HEAPU8[0] = i + 1;
    lib.SDL_Flip(1);
    lib.SDL_Delay(15);
    pass(15);
  }
  assert.equal(canvas.handed, 5, 'every new frame is handed to the canvas');
  assert.equal(frames.length, 0, 'no input, no animation frame');
  // A key 2 ms into the next sleep: Chromium now holds the sleep's timer
  // back until the frame under way is drawn, and the animation frame asked
  // for with the key wakes the sleep then, its timer still held.
  context.HEAPU8[0] = 9;
  lib.SDL_Flip(1);
  lib.SDL_Delay(15);
  pass(2);
  context.TOLVANE_INPUT();
  assert.equal(frames.length, 1, 'the input asks for one');
  assert.notEqual(context.TOLVANE_SLEEP.wake, null, 'the sleep goes on, not within its last 8 ms');
  context.TOLVANE_INPUT();
  assert.equal(frames.length, 1, 'and no more while it is pending');
  // The frame is drawn 16 ms on, the clock moved on but the sleep's timer
  // not yet run.
  clock.now += 16;
  frames.shift()();
  assert.equal(context.TOLVANE_SLEEP.wake, null, 'the animation frame woke the sleep due');
});
