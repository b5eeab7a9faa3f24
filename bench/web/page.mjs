// The web page's size and speed in Debian's headless chromium (SwiftShader's WebGL, no GPU):
// what a first visit downloads (raw and gzip -9), the time from navigation to the first drawn
// frame (fresh browser context each time, so nothing is cached), and the CPU time per frame
// during an attract-mode run: the page's main thread (DevTools' TaskDuration) and every
// chromium process together (which includes SwiftShader doing a phone GPU's work).
// Run after scripts/build-web:  node bench/web/page.mjs [seconds of play, default 20]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {execFileSync} from 'node:child_process';
import {fileURLToPath} from 'node:url';

import {PHONE, launch, serve} from '../../tests/web/browser.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/web');
const playSeconds = Number(process.argv[2] || 20);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// --- download size ---------------------------------------------------------------------------
let raw = 0;
let gz = 0;
for (const f of fs.readdirSync(root).sort()) {
  const body = fs.readFileSync(path.join(root, f));
  const z = zlib.gzipSync(body, {level: 9}).length;
  raw += body.length;
  gz += z;
  console.log(`${f.padEnd(22)} ${String(body.length).padStart(9)} B  gzip ${String(z).padStart(9)} B`);
}
console.log(`${'all'.padEnd(22)} ${String(raw).padStart(9)} B  gzip ${String(gz).padStart(9)} B`);

// --- time to the first frame -------------------------------------------------------------------
const server = await serve(root);
const chromium = await launch();
const firsts = [];
for (let i = 0; i < 5; ++i) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport(PHONE);
  await page.goto(server.url);
  await page.waitForFunction(() => window.hookrun && hookrun.firstFrameMs() !== null, {timeout: 60000});
  firsts.push(await page.evaluate(() => hookrun.firstFrameMs()));
  await context.close();
}
firsts.sort((a, b) => a - b);
console.log(`first frame: median ${firsts[2].toFixed(0)} ms (of ${firsts.map((t) => t.toFixed(0)).join(', ')})`);

// --- CPU per frame ----------------------------------------------------------------------------
// Seconds of CPU (user + system) of a process and all its descendants, from /proc.
function treeCpuSeconds(pid) {
  const tick = Number(execFileSync('getconf', ['CLK_TCK']).toString());
  let total = 0;
  const visit = (p) => {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      total += (Number(fields[11]) + Number(fields[12])) / tick;
      const kids = fs.readFileSync(`/proc/${p}/task/${p}/children`, 'utf8').trim();
      for (const k of kids ? kids.split(' ') : []) visit(k);
    } catch {
      // a process that ended meanwhile
    }
  };
  visit(pid);
  return total;
}

const page = await chromium.browser.newPage();
await page.setViewport(PHONE);
await page.goto(server.url + '?autoplay=1&seed=1');
await page.waitForFunction(() => window.hookrun && hookrun.firstFrameMs() !== null, {timeout: 60000});
await sleep(3000);  // past loading and the first textures
const cdp = await page.createCDPSession();
await cdp.send('Performance.enable');
const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
const frame0 = (await page.evaluate(() => hookrun.state())).frame;
const task0 = await metric('TaskDuration');
const cpu0 = treeCpuSeconds(chromium.browser.process().pid);
const wall0 = Date.now();
await sleep(playSeconds * 1000);
const frames = (await page.evaluate(() => hookrun.state())).frame - frame0;
const task = (await metric('TaskDuration')) - task0;
const cpu = treeCpuSeconds(chromium.browser.process().pid) - cpu0;
const wall = (Date.now() - wall0) / 1000;
console.log(`run: ${frames} frames in ${wall.toFixed(1)} s (${(frames / wall).toFixed(1)} per second)`);
console.log(`CPU per frame: page main thread ${(1000 * task / frames).toFixed(2)} ms, all chromium processes ${(1000 * cpu / frames).toFixed(2)} ms`);

await chromium.close();
await server.close();
