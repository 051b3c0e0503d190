// The page's Full screen button: on a phone the page full screen with its
// controls, on a desktop with the pause cue readable, and no button where
// the page may not go full screen.
//   node --test web/tests/fullscreen.test.mjs   (after web/build.sh)
import {test, before, after} from 'node:test';
import assert from 'node:assert/strict';
import {createServer} from 'node:http';
import {built, serve, sleep, hold, waitForGame, installProbes, withBrowser, probe, waitFor,
        touchScreen, centreOf} from './support.mjs';

const timeout = 240000;

let server;
before(async () => { server = await serve(built); });
after(async () => { await server.close(); });

const sideways = {width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true};
const upright = {...sideways, width: 390, height: 844};
const views = [sideways, {...sideways, deviceScaleFactor: 3}, upright, {...upright, deviceScaleFactor: 3}];
const named = (view) => `${view.width} x ${view.height} at ${view.deviceScaleFactor}x`;
const controls = ['Left', 'Right', 'Fire', 'Start / pause'];

async function open(browser, problems, view) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console.error: ${message.text()}`);
  });
  await page.setViewport(view);
  await page.goto(server.url);
  await waitForGame(page);
  await installProbes(page);
  return page;
}

const pictureSize = (page) => page.$eval('#canvas', (c) => c.getBoundingClientRect().width);
// Whether the element at the centre of `selector` is that element (or in
// it): nothing covers it.
const onTop = (page, selector) => page.$eval(selector, (element) => {
  const r = element.getBoundingClientRect();
  const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
  return hit !== null && element.contains(hit);
});
const isFull = (page) => waitFor(() => page.evaluate(() => document.fullscreenElement !== null), (f) => f, 5000, 100);

test('on a phone, Full screen keeps the controls on top, as large a picture, and a game to start',
     {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    for (const view of views) {
      const page = await open(browser, problems, view);
      const width = await pictureSize(page);
      const screen = await touchScreen(page);
      const button = await centreOf(page, '#fullscreen');
      await screen.tap(button.x, button.y, 60);
      assert.ok(await isFull(page), `Full screen goes full screen at ${named(view)}`);
      await sleep(300);
      for (const control of controls) {
        assert.ok(await onTop(page, `[aria-label="${control}"]`), `${control} is on top where it is drawn at ${named(view)}`);
      }
      assert.ok(await pictureSize(page) >= width - 0.5, `the picture is as large as before at ${named(view)}`);
      const start = await centreOf(page, '[aria-label="Start / pause"]');
      await screen.tap(start.x, start.y, 150);
      assert.ok(await waitFor(() => probe(page, 'likeness', 'background.png', 120, 70, 400, 340), (l) => l > 0.9, 5000, 100) > 0.9,
                `Start / pause starts a game at ${named(view)}`);
      await page.close();
    }
  });
});

test('on a desktop, Full screen shows the pause cue where it can be read', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await open(browser, problems, {width: 800, height: 600});
    await page.keyboard.down('c');
    await hold(page, 'Enter');
    await page.click('#fullscreen');
    assert.ok(await isFull(page), 'Full screen goes full screen');
    await hold(page, 'p');
    await page.waitForFunction(() => !document.getElementById('cue').hidden, {timeout: 5000});
    assert.ok(await onTop(page, '#cue'), 'the pause cue is on top where it is drawn');
    const [picture, cue] = await page.$$eval('#canvas, #cue', (list) => list.map((e) => {
      const r = e.getBoundingClientRect();
      return {x: r.x, y: r.y, w: r.width, h: r.height};
    }));
    const screen = await page.evaluate(() => ({w: innerWidth, h: innerHeight}));
    assert.ok(cue.y >= picture.y + picture.h && cue.y + cue.h <= screen.h,
              `under the picture, on the screen (${JSON.stringify({cue, picture, screen})})`);
    await page.keyboard.up('c');
  });
});

test('no Full screen button where the page may not go full screen', {timeout}, async () => {
  await withBrowser(async (browser, problems) => {
    const page = await browser.newPage();
    page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
    // Another address (another port) embeds the page, allowed or not to go
    // full screen.
    const host = createServer((request, response) => {
      response.setHeader('Content-Type', 'text/html');
      response.end(`<!doctype html><iframe id="bare" src="${server.url}"></iframe>` +
                   `<iframe id="allowed" allow="fullscreen" src="${server.url}"></iframe>`);
    });
    await new Promise((resolve) => host.listen(0, '127.0.0.1', resolve));
    await page.goto(`http://127.0.0.1:${host.address().port}/`);
    const shown = {};
    for (const id of ['bare', 'allowed']) {
      const frame = await (await page.$(`#${id}`)).contentFrame();
      await frame.waitForFunction(() => window.Module !== undefined, {timeout: 20000});  // page.js ran
      shown[id] = await frame.$eval('#fullscreen', (b) => !b.hidden && b.getBoundingClientRect().width > 0);
    }
    host.close();
    assert.deepEqual(shown, {bare: false, allowed: true});
  });
});
