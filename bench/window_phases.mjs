// The phases both window measures take the page (or the floor page)
// through, 3 s after its load: the title, then C and Enter held and, from
// 1 s later, play with Space held and Left and Right swept in turns of
// 0.5 s. `measure()` times one phase and returns what it found. The floor
// page takes the same keys and changes its pace where the game's changes.
import {sleep} from '../web/tests/support.mjs';

// Left and Right held in turns of `ms` until `stop.done`.
export async function sweep(page, stop, ms) {
  for (let i = 0; !stop.done; ++i) {
    const key = i % 2 ? 'ArrowRight' : 'ArrowLeft';
    await page.keyboard.down(key);
    await sleep(ms);
    await page.keyboard.up(key);
  }
}

export async function titleThenPlay(page, floor, measure) {
  await sleep(3000);
  const title = await measure();
  await page.keyboard.down('c');
  await page.keyboard.down('Enter');
  if (floor) await page.evaluate(() => { window.floorPace = 15; });
  await sleep(1000);
  await page.keyboard.down(' ');
  const stop = {done: false};
  const moving = sweep(page, stop, 500);
  const play = await measure();
  stop.done = true;
  await moving;
  return {title, play};
}
