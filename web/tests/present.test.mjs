// The page's present (web/library.js) on its own: the canvas must show
// every frame the game flips, and a frame that stands still must soon stop
// reaching it, though only some of the frames handed over are kept to
// compare the next with. No build needed.
//   node --test web/tests/present.test.mjs
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {library, screen} from './library.mjs';

// Each letter a frame flipped, the same letter the same picture: a run of
// play whose frames come back (A B A: the same as the one before last, not
// as the last), a pause that stands still, play again, and a title that
// has faded in.
const frames = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ' + 'ABABABABAB' + 'B'.repeat(12) + 'abcdefghij' + 'j'.repeat(12);

test('the canvas shows every frame flipped, and a frame that stands still stops reaching it', () => {
  const {lib, context} = library();
  const canvas = screen(context);
  let still = 0;
  let stillHanded = 0;
  for (let n = 0; n < frames.length; ++n) {
    context.HEAPU8.fill(frames.charCodeAt(n));
    const handed = canvas.handed;
    lib.SDL_Flip(1);
    assert.deepEqual([...canvas.shows], [...context.HEAPU8], `frame ${n} (${frames[n]}) is on the canvas`);
    still = n > 0 && frames[n] === frames[n - 1] ? still + 1 : 0;
    if (still > 0) stillHanded += canvas.handed - handed;
    if (still === 0) {
      assert.equal(canvas.handed, handed + 1, `frame ${n} (${frames[n]}), a new one, is handed over`);
    }
    if (still > 4) {
      assert.equal(canvas.handed, handed, `frame ${n}, still for ${still} frames, is not handed over again`);
    }
  }
  assert.ok(stillHanded <= 8, `frames standing still handed over ${stillHanded} times in two runs of 12`);
});
