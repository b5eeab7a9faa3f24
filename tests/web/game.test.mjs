// The web build in a real browser: Debian's chromium, headless, as a phone with a touch screen,
// driven through the DevTools protocol. Taps go where hookrun.state() says the buttons are drawn.
// Every page's console errors, uncaught errors and failed requests fail the test they happen in.
import assert from 'node:assert/strict';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {after, before, beforeEach, test} from 'node:test';

import {PHONE, launch, serve} from './browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/web');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let server;
let chromium;
let page;
let problems = [];

before(async () => {
  server = await serve(root);
  chromium = await launch();
  page = await chromium.browser.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`uncaught: ${e.message}`));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()} (${r.failure()?.errorText})`));
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`);
  });
  await page.setViewport(PHONE);
});

beforeEach(() => {
  problems = [];
});

after(async () => {
  await chromium?.close();
  await server?.close();
});

// Each test ends with a clean page: nothing logged as an error, no request failed.
function assertNoProblems() {
  const seen = problems;
  problems = [];
  assert.deepEqual(seen, [], 'the page reported problems');
}

async function open(query = '') {
  await page.goto(server.url + query);
  await page.waitForFunction(() => window.hookrun && hookrun.started(), {timeout: 60000});
}

const state = () => page.evaluate(() => hookrun.state());

// Waits (up to `ms`) for `check(state)` to hold; returns that state.
async function until(what, check, ms = 15000) {
  const end = Date.now() + ms;
  let s;
  for (;;) {
    s = await state();
    if (s && check(s)) return s;
    if (Date.now() > end) assert.fail(`${what}: not within ${ms} ms`);
    await sleep(100);
  }
}

// Objects by path ("canvasMainMenu/ButtonClickPlay") or, when that is not found, by name.
// The page writes the save folder to IndexedDB within about a second of a commit.
async function saved() {
  await sleep(1500);
  await page.waitForFunction(() => !hookrun.flushing(), {timeout: 5000});
}

const object = (s, p) => s.objects.find((o) => o.path === p) || s.objects.find((o) => o.name === p && o.activeInHierarchy);
const shown = (s, p) => !!object(s, p)?.activeInHierarchy;

// A touch at a point in canvas pixels, held for a few frames like a finger's tap.
async function touch(x, y) {
  const at = await page.evaluate((x, y) => {
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect();
    return {x: r.left + x * r.width / c.width, y: r.top + y * r.height / c.height};
  }, x, y);
  await page.touchscreen.touchStart(at.x, at.y);
  await sleep(60);
  await page.touchscreen.touchEnd();
}

// A touch at the centre of the button drawn for the object at `p`.
async function tapButton(p) {
  const s = await until(`${p} shown`, (s) => shown(s, p));
  const [x, y, w, h] = object(s, p).screenRect;
  await touch(x + w / 2, y + h / 2);
}

// A point of the 720 x 1280 picture in canvas pixels: the picture is letterboxed in the canvas.
async function pictureToCanvas(px, py) {
  return page.evaluate((px, py) => {
    const c = document.getElementById('canvas');
    const scale = Math.min(c.width / 720, c.height / 1280);
    return [(c.width - 720 * scale) / 2 + px * scale, (c.height - 1280 * scale) / 2 + py * scale];
  }, px, py);
}

test('the page loads and draws its first frame', {timeout: 150000}, async () => {
  await open();
  await until('a frame ran', (s) => s.frame > 2);
  // The WebGL canvas as composited: many colours, not one blank fill.
  const shot = await page.screenshot({encoding: 'base64'});
  const colours = await page.evaluate(async (png) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + png;
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, img.width, img.height).data;
    const seen = new Set();
    for (let i = 0; i < d.length; i += 4 * 7) seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
    return seen.size;
  }, shot);
  assert.ok(colours > 200, `the canvas shows ${colours} colours`);
  // Drawn at the device's pixel ratio: the canvas has the screen's own pixels.
  const size = await page.evaluate(() => [canvas.width, canvas.height, canvas.clientWidth, canvas.clientHeight]);
  assert.deepEqual(size, [PHONE.width * 2, PHONE.height * 2, PHONE.width, PHONE.height]);

  // Turned sideways, the canvas follows and the 9:16 picture is letterboxed in the middle.
  const play = (s) => object(s, 'canvasMainMenu/ButtonClickPlay').screenRect;
  const upright = play(await state());
  await page.setViewport({...PHONE, width: PHONE.height, height: PHONE.width});
  const side = await until('laid out sideways', (s) => play(s)[3] < upright[3] * 0.75);
  const [x, , w, h] = play(side);
  assert.deepEqual(await page.evaluate(() => [canvas.width, canvas.height]), [PHONE.height * 2, PHONE.width * 2]);
  const scale = (PHONE.width * 2) / 1280;  // the picture's height fills the canvas's
  assert.ok(Math.abs(h - upright[3] * scale) < 1.5, `button height ${h}`);
  assert.ok(Math.abs(x + w / 2 - PHONE.height) < 1.5, 'centred');
  await page.setViewport(PHONE);
  await until('upright again', (s) => Math.abs(play(s)[3] - upright[3]) < 0.5);
  assertNoProblems();
});

test('the sound toggle is saved in browser storage and read back after a reload', {timeout: 150000}, async () => {
  const before = (await state()).store;
  await tapButton('canvasMainMenu/ButtonSoundMainMenu');
  const changed = await until('the sound setting saved', (s) => JSON.stringify(s.store) !== JSON.stringify(before));
  const keys = Object.keys(changed.store).filter((k) => JSON.stringify(changed.store[k]) !== JSON.stringify(before[k]));
  assert.ok(keys.length > 0);
  await saved();
  await open();
  const again = await until('the save read', (s) => s.frame > 1);
  for (const k of keys) assert.deepEqual(again.store[k], changed.store[k], `stored ${k}`);
  assert.equal(await page.evaluate(() => hookrun.savesFailing()), false);
  assertNoProblems();
});

test('the attract mode plays the tutorial through', {timeout: 150000}, async () => {
  await open('?autoplay=1');
  await tapButton('canvasMainMenu/ButtonClickPlay');
  await until('the tutorial done', (s) => s.store.Tutorial === 'OK', 120000);
  await saved();
  assertNoProblems();
});

test('touch plays: Play, Endless, a hook that holds; hiding the page and the back gesture pause', {timeout: 150000}, async () => {
  await open('?seed=7');
  await tapButton('canvasMainMenu/ButtonClickPlay');
  await tapButton('ButtonClickEndlessMode');
  const running = await until('the run started', (s) => s.scene === 'LightScene' && shown(s, 'canvasGamePlay'));
  const count = (s) => object(s, 'Player').components.ThrowHook.count;
  const ropes = count(running);
  // A tap up and ahead of the body throws a hook; it pins and the rope holds the body.
  await sleep(500);
  await touch(...(await pictureToCanvas(600, 200)));
  const hooked = await until('a second rope', (s) => count(s) === ropes + 1);
  await sleep(1000);
  const held = await state();
  assert.equal(object(held, 'Player').components.ThrowHook.isDeath, false);
  assert.ok(count(held) >= ropes + 1, 'the rope still holds');
  assert.ok(hooked.frame < held.frame);
  assert.equal(shown(held, 'canvasPauseGameplay'), false);

  // Another tab in front: the page is hidden, no animation frame comes, and the run pauses in
  // the frame the page runs as it goes.
  const other = await chromium.browser.newPage();
  await other.bringToFront();
  await until('paused while hidden', (s) => shown(s, 'canvasPauseGameplay'), 5000);
  await page.bringToFront();
  await other.close();
  await tapButton('ButtonClickReturn');
  await until('the run resumed', (s) => !shown(s, 'canvasPauseGameplay') && s.timeScale > 0);

  // The phone's back gesture: a history entry the game consumes as its back key.
  await page.evaluate(() => history.back());
  await until('the pause panel', (s) => shown(s, 'canvasPauseGameplay'));
  assertNoProblems();
});

test('a second page on the same save plays without saving', {timeout: 150000}, async () => {
  await open();
  const first = page;
  const second = await chromium.browser.newPage();
  second.on('pageerror', (e) => problems.push(`uncaught: ${e.message}`));
  try {
    await second.setViewport(PHONE);
    page = second;
    await open();
    const s = await until('the notice', (s) => shown(s, 'SaveNotice'), 10000);
    assert.equal(object(s, 'SaveNotice/Banner/Text').components.Text.text, 'Progress is not being saved');
    assert.equal(await second.evaluate(() => hookrun.savesFailing()), true);
    assert.equal(await first.evaluate(() => hookrun.savesFailing()), false);
  } finally {
    page = first;
    await second.close();
  }
  // The first page still owns the save: a reload of it takes the lock back at once.
  await open();
  await until('the save kept', (s) => s.frame > 5 && !shown(s, 'SaveNotice'));
  assert.equal(await page.evaluate(() => hookrun.savesFailing()), false);
  assertNoProblems();
});

test('installed, it starts offline from the service worker\'s copy', {timeout: 150000}, async () => {
  const manifest = await page.evaluate(async () => (await fetch('manifest.webmanifest')).json());
  assert.equal(manifest.display, 'fullscreen');
  assert.ok(manifest.icons.some((i) => i.sizes === '512x512'));
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, {timeout: 15000});
  // Offline, and the server answering nothing either: every file must come from the cache.
  await page.setOfflineMode(true);
  server.down(true);
  try {
    await open();
    await until('frames offline', (s) => s.frame > 2);
    assert.equal(await page.evaluate(() => navigator.onLine), false);
  } finally {
    server.down(false);
    await page.setOfflineMode(false);
  }
  assertNoProblems();
});

test('storage refused: the game plays on and says progress is not being saved', {timeout: 150000}, async () => {
  const context = await chromium.browser.createBrowserContext();
  const main = page;
  try {
    page = await context.newPage();
    page.on('pageerror', (e) => problems.push(`uncaught: ${e.message}`));
    await page.setViewport(PHONE);
    // As in a private window that offers no IndexedDB.
    await page.evaluateOnNewDocument(() => Object.defineProperty(window, 'indexedDB', {value: undefined}));
    await open();
    await tapButton('canvasMainMenu/ButtonSoundMainMenu');  // a commit to write back
    const s = await until('the notice', (s) => shown(s, 'SaveNotice'), 10000);
    assert.equal(object(s, 'SaveNotice/Banner/Text').components.Text.text, 'Progress is not being saved');
    const frame = s.frame;
    await until('frames go on', (s) => s.frame > frame + 10);
  } finally {
    page = main;
    await context.close();
  }
  assertNoProblems();
});
