// What the page downloads: what one device fetches on its first visit and
// its install stays within the budget, for each kind of device; the title
// each device fetches, compressed for the page, gives the game the very
// pixels of the title it stands for; one that is no picture is said, and
// one that declares more pixels than the game takes is refused undecoded.
//   node --test web/tests/download.test.mjs   (after web/build.sh)
import {test} from 'node:test';
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cp, mkdtemp, readdir, readFile, rm, truncate, writeFile} from 'node:fs/promises';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {root, built, serve, waitForGame, waitForMessage, withBrowser, openPage} from './support.mjs';

const timeout = 120000;
// 200 KB, gzip -9.
const BUDGET = 200 * 1024;

test('what one device fetches on its first visit and its install is at most 200 KB gzip, ' +
     'on a desktop and on a touch screen', async () => {
  const fetched = JSON.parse(execFileSync('python3', [join(root, 'web/fetched.py'), '--json', built],
                                          {encoding: 'utf8'}));
  // A title a kind of device (their names: offline.test.mjs).
  assert.ok(Object.keys(fetched).length >= 2, `a desktop and a touch screen: ${Object.keys(fetched)}`);
  // Between them they fetch the whole build: no file of it goes uncounted.
  const all = new Set(Object.values(fetched).flatMap((files) => Object.keys(files)));
  assert.deepEqual([...all].sort(), (await readdir(built)).sort());
  const over = Object.entries(fetched).map(([title, files]) => {
    const total = Object.values(files).reduce((a, b) => a + b, 0);
    const largest = Object.entries(files).sort((a, b) => b[1] - a[1]).slice(0, 3);
    return {title, total, largest: largest.map(([file, size]) => `${file} ${size}`).join(', ')};
  }).filter(({total}) => total > BUDGET).map(({title, total, largest}) =>
    `with ${title}: ${total} bytes, ${total - BUDGET} over (the largest: ${largest})`);
  assert.deepEqual(over, [], `over ${BUDGET} bytes (web/fetched.py ${built} has every file)`);
});

// Each kind of device, and the title it stands for in the game's art.
const devices = [
  {name: 'a desktop', view: {width: 800, height: 600}, source: 'data/art/title.png'},
  {name: 'a touch screen', view: {width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
   source: 'data/web/title-touch.png'},
];

test('the title the game decodes is its art\'s, pixel for pixel, on each kind of device', {timeout},
     async () => {
  const server = await serve(built);
  try {
    await withBrowser(async (browser, problems) => {
      for (const {name, view, source} of devices) {
        const page = await browser.newPage();
        page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
        await page.setViewport(view);
        await page.goto(server.url);
        await waitForGame(page);
        const png = (await readFile(join(root, source))).toString('base64');
        // The canvas the game's IMG_Load reads, against the art's PNG.
        const differ = await page.evaluate(async (png) => {
          const pixels = (image) => {
            const c = new OffscreenCanvas(image.width, image.height);
            c.getContext('2d').drawImage(image, 0, 0);
            return c.getContext('2d').getImageData(0, 0, image.width, image.height).data;
          };
          const art = pixels(await createImageBitmap(
              new Blob([Uint8Array.from(atob(png), (c) => c.charCodeAt(0))], {type: 'image/png'})));
          const game = pixels(Module.preloadedImages['/data/art/title.png']);
          if (game.length !== art.length) return `${game.length / 4} pixels, not ${art.length / 4}`;
          let count = 0;
          for (let i = 0; i < art.length; ++i) count += game[i] !== art[i];
          return count;
        }, png);
        assert.equal(differ, 0, `${name}: channels unlike ${source}'s`);
        await page.close();
      }
    });
  } finally {
    await server.close();
  }
});

// The page writes the title out as a PNG for the game: a title that is no
// picture stops the load with words, not at "Loading…" for ever.
test('a title cut short: the page says it did not arrive whole', {timeout}, async () => {
  const folder = await mkdtemp(join(tmpdir(), 'tolvane-web-'));
  try {
    await cp(built, folder, {recursive: true});
    await truncate(join(folder, 'title.webp'), 1000);
    const server = await serve(folder);
    try {
      await withBrowser(async (browser, problems) => {
        const page = await openPage(browser, server.url, problems);
        assert.equal(await waitForMessage(page, /could not/),
                     'Tolvane could not be loaded: title.webp did not arrive whole; reload to try again.');
      });
    } finally {
      await server.close();
    }
  } finally {
    await rm(folder, {recursive: true, force: true});
  }
});

// A title of each kind of WebP header (lossless VP8L, lossy VP8, extended
// VP8X) that declares a size the game refuses: the refusal is the game's,
// in the desktop's words, and the page decodes nothing first (a file of a
// few bytes may declare a picture that takes seconds and gigabytes).
test('a title that declares more pixels than the game takes is refused by its header, undecoded',
     {timeout}, async () => {
  const folder = await mkdtemp(join(tmpdir(), 'tolvane-web-'));
  try {
    await cp(built, folder, {recursive: true});
    const lossless = await readFile(join(built, 'title.webp'));
    assert.equal(lossless.toString('latin1', 12, 16), 'VP8L');
    // A small opaque picture, lossy, by the build's own encoder (web/build.sh).
    execFileSync('cwebp', ['-quiet', '-q', '80', join(root, 'data/art/you.png'), '-o', join(folder, 'lossy.webp')]);
    const lossy = await readFile(join(folder, 'lossy.webp'));
    await rm(join(folder, 'lossy.webp'));
    assert.equal(lossy.toString('latin1', 12, 16), 'VP8 ');
    const riff = (...chunks) => {
      const body = Buffer.concat([Buffer.from('WEBP'), ...chunks]);
      const head = Buffer.from('RIFF....');
      head.writeUInt32LE(body.length, 4);
      return Buffer.concat([head, body]);
    };
    const declaring = {
      VP8L: (w, h) => {
        const file = Buffer.from(lossless);
        const bits = file.readUInt32LE(21);
        file.writeUInt32LE(((bits & 0xf0000000) | (w - 1) | (h - 1) << 14) >>> 0, 21);
        return file;
      },
      'VP8 ': (w, h) => {
        const file = Buffer.from(lossy);
        file.writeUInt16LE(w, 26);
        file.writeUInt16LE(h, 28);
        return file;
      },
      // The extended header before the lossy picture.
      VP8X: (w, h) => {
        const vp8x = Buffer.alloc(18);
        vp8x.write('VP8X', 0, 'latin1');
        vp8x.writeUInt32LE(10, 4);
        vp8x.writeUIntLE(w - 1, 12, 3);
        vp8x.writeUIntLE(h - 1, 15, 3);
        return riff(vp8x, lossy.subarray(12));
      },
    };
    const cases = [['VP8L', 8192, 8192], ['VP8L', 16383, 16383], ['VP8L', 4097, 480], ['VP8L', 640, 4097],
                   ['VP8 ', 8192, 8192], ['VP8X', 8192, 8192], ['VP8X', 1 << 24, 480]];
    for (const [kind, w, h] of cases) {
      await writeFile(join(folder, 'title.webp'), declaring[kind](w, h));
      const server = await serve(folder);
      try {
        await withBrowser(async (browser, problems) => {
          const page = await browser.newPage();
          // Every picture the page decodes.
          await page.evaluateOnNewDocument(() => {
            window.decodedWebp = 0;
            const decode = window.createImageBitmap;
            window.createImageBitmap = function(source, ...rest) {
              if (source instanceof Blob && source.type === 'image/webp') ++window.decodedWebp;
              return decode.call(this, source, ...rest);
            };
          });
          page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
          await page.goto(server.url);
          const said = await waitForMessage(page, /Can't load|could not/);
          assert.equal(said, `Can't load the image data/art/title.png (${w} x ${h} pixels, larger than ` +
                       '4096 x 4096). Sorry, but you are finished here.', `${kind} ${w} x ${h}`);
          assert.equal(await page.evaluate(() => window.decodedWebp), 0, `${kind} ${w} x ${h}: decoded`);
        });
      } finally {
        await server.close();
      }
    }
  } finally {
    await rm(folder, {recursive: true, force: true});
  }
});
