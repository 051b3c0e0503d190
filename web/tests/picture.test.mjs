// The picture as the browser shows it: the page's canvas is opaque
// (page.js), which changes what the screen shows of any pixel that is not,
// so every frame must reach the screen as the game composed it. Screenshots
// of the canvas shown at 640 x 480 (one screen pixel a pixel) are compared
// with the frames handed to it, on the title fading in, faded in, and in
// play.
//   node --test web/tests/picture.test.mjs   (after web/build.sh)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {built, serve, sleep, hold, startAt, withBrowser, waitFor, probe} from './support.mjs';

const timeout = 180000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

// Keeps a hash of every frame handed to the page's canvas in the last few
// seconds, and a copy of the last few: a screenshot shows one of them, the
// game going on meanwhile, and on a busy machine a dozen frames or more
// may come between the picture taken and its comparison.
function keepHandedFrames() {
  window.handed = [];
  window.handedHashes = [];
  // FNV-1a over the frame's words: red, green, blue and alpha, so that a
  // frame with a pixel not opaque never matches what an opaque canvas shows.
  window.frameHash = (data) => {
    const words = new Uint32Array(data.buffer, data.byteOffset, data.byteLength >> 2);
    let hash = 0x811c9dc5;
    for (let i = 0; i < words.length; ++i) hash = Math.imul(hash ^ words[i], 16777619);
    return hash >>> 0;
  };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function(image, ...rest) {
    const result = put.call(this, image, ...rest);
    if (this.canvas.id === 'canvas') {
      handedHashes.push({frame: Module.tolvaneFrames, hash: frameHash(image.data)});
      if (handedHashes.length > 400) handedHashes.shift();
      handed.push({frame: Module.tolvaneFrames, pixels: image.data.slice()});
      if (handed.length > 12) handed.shift();
    }
    return result;
  };
}

// The screenshot `png` (base64) against each kept frame: the one it shows,
// every pixel opaque and of the frame's colour, or how near the nearest of
// the last few came.
function compareShot(png) {
  return (async () => {
    const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    g.drawImage(bitmap, 0, 0);
    const shot = g.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const hash = frameHash(shot);
    const same = handedHashes.find((kept) => kept.hash === hash);
    if (same) {
      return {size: [bitmap.width, bitmap.height], kept: handedHashes.length, frame: same.frame, differing: 0};
    }
    let nearest = {differing: Infinity};
    for (const {frame, pixels} of handed) {
      let differing = 0, first = -1;
      for (let i = 0; i < shot.length; i += 4) {
        const same = shot[i] === pixels[i] && shot[i + 1] === pixels[i + 1] && shot[i + 2] === pixels[i + 2] &&
            shot[i + 3] === 255;
        if (!same) {
          ++differing;
          if (first < 0) first = i >> 2;
        }
      }
      if (differing < nearest.differing) {
        nearest = {frame, differing, at: first < 0 ? null : {x: first % 640, y: Math.floor(first / 640)},
                   shown: first < 0 ? null : Array.from(shot.subarray(4 * first, 4 * first + 4)),
                   composed: first < 0 ? null : Array.from(pixels.subarray(4 * first, 4 * first + 4))};
      }
    }
    return {size: [bitmap.width, bitmap.height], kept: handedHashes.length, ...nearest};
  })();
}

test('the opaque canvas shows every frame as composed, pixel for pixel: the title fading in, ' +
     'faded in, and play', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await startAt(browser, problems, server.url);
    // 600 px high leaves the picture its full 640 px of width.
    await page.setViewport({width: 640, height: 600});
    await page.evaluate(keepHandedFrames);
    const attributes = await page.evaluate(() =>
      document.getElementById('canvas').getContext('2d').getContextAttributes());
    assert.equal(attributes.alpha, false, 'the page\'s canvas is opaque');
    const rect = await page.$eval('#canvas', (c) => {
      const r = c.getBoundingClientRect();
      return {x: r.x, y: r.y, width: r.width, height: r.height};
    });
    assert.deepEqual([rect.width, rect.height], [640, 480], 'the picture is shown one to one');
    const shots = [];
    const shoot = async (when) => {
      const png = await page.screenshot({clip: rect, encoding: 'base64'});
      shots.push({when, ...(await page.evaluate(compareShot, png))});
    };
    // The fade takes a frame for each alpha up to 255, about 14 s.
    for (let i = 0; i < 6; ++i) {
      await sleep(1500);
      await shoot(`the title fading in (${await page.evaluate(() => Module.tolvaneFrames)} frames)`);
    }
    await waitFor(() => page.evaluate(() => Module.tolvaneFrames), (n) => n > 260, 30000, 500);
    await shoot('the title faded in');
    await page.keyboard.down('c');
    await hold(page, 'Enter');
    await waitFor(() => probe(page, 'likeness', 'background.png'), (l) => l > 0.9, 5000);
    await page.keyboard.down(' ');
    for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowLeft']) {
      await page.keyboard.down(key);
      await sleep(400);
      await shoot(`play, ${key} and Space held`);
      await page.keyboard.up(key);
    }
    await page.keyboard.up(' ');
    await page.keyboard.up('c');
    for (const shot of shots) {
      assert.ok(shot.kept > 0, `${shot.when}: frames were handed to the canvas`);
      assert.deepEqual(shot.size, [640, 480], `${shot.when}: the screenshot is the picture's size`);
      assert.equal(shot.differing, 0, `${shot.when}: the screen shows a frame as composed ` +
                   `(nearest: ${JSON.stringify(shot)})`);
    }
  });
});
