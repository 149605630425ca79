// The reading room's page in headless chromium: what a first visit
// transfers before the first screen (page, script, font) and in the
// background after it (the music worklet), what a second visit transfers,
// the time to the first screen (the main menu) unthrottled and at 180 KB/s,
// and the time from the first key to its answer on the screen, with the
// processor as it is and slowed four times (a phone-class processor).
// Usage: node bench_web_page.mjs VESK NODE_MODULES
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Chromium, atMenu, launchBrowser, skipWithout, startRoom, stopRoom, until } from '../tests/web/page_support.mjs';

const [vesk, modules] = process.argv.slice(2);
skipWithout(Chromium, "scripts/install-deps.sh installs Debian's chromium");
const SlowBytesPerSecond = 180 * 1024;
const SlowLatencyMs = 50;

// One visit in a tab of the browser context given (a fresh one: nothing
// cached): bytes per address (as sent, gzip and headers included), the
// time to the first screen (the magazine's first picture) and to the main
// menu, and the first key's answer.
async function visit(context, url, { throttle = false, cpu = 1 } = {}) {
  const page = await context.newPage();
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  if (throttle) {
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false, latency: SlowLatencyMs, downloadThroughput: SlowBytesPerSecond, uploadThroughput: SlowBytesPerSecond,
    });
  }
  if (cpu > 1) await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  const urls = new Map();
  const bytes = new Map();
  cdp.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, new URL(e.request.url).pathname));
  cdp.on('Network.loadingFinished', (e) => {
    const path = urls.get(e.requestId) || '?';
    bytes.set(path, (bytes.get(path) || 0) + e.encodedDataLength);
  });
  const start = Date.now();
  page.goto(url).catch(() => {});
  const drawn = () => page.evaluate(() => {
    const b = window.vesk && window.vesk.term.buffer.active;
    for (let y = 0; b && y < 25; y++) if (b.getLine(y).translateToString(true).trim()) return true;
    return false;
  }).catch(() => false);
  await until(drawn, 60000, 10);
  const firstScreenMs = Date.now() - start;
  const menu = await atMenu(page, 60000);
  const menuMs = Date.now() - start;
  let answerMs = NaN;
  if (menu) {
    // The answer: the highlight leaves "a r t i c l e s" after Down, drawn.
    await page.evaluate(() => {
      const b = () => window.vesk.term.buffer.active;
      let row = 0;
      while (row < 25 && !b().getLine(row).translateToString().includes('a r t i c l e s')) row += 1;
      const colour = () => {
        const line = b().getLine(row);
        return line.getCell(line.translateToString().indexOf('a r t i c l e s')).getFgColor();
      };
      const before = colour();
      window.benchKey = { down: 0, drawn: 0 };
      window.addEventListener('keydown', () => { window.benchKey.down = performance.now(); }, { capture: true, once: true });
      const watch = window.vesk.term.onWriteParsed(() => {
        if (!window.benchKey.down || colour() === before) return;
        watch.dispose();
        requestAnimationFrame(() => { window.benchKey.drawn = performance.now(); });
      });
    });
    await page.keyboard.press('ArrowDown');
    await until(() => page.evaluate(() => window.benchKey.drawn > 0), 10000);
    answerMs = await page.evaluate(() => window.benchKey.drawn - window.benchKey.down);
  }
  // The worklet, fetched in the background once the screen rests.
  await until(() => page.evaluate(() => !!window.vesk.music.node), 60000, 200);
  await page.close();
  return { menu, firstScreenMs, menuMs, answerMs, bytes };
}

const kb = (n) => `${(n / 1024).toFixed(1)} KB`;
const sum = (map) => [...map.values()].reduce((a, n) => a + n, 0);

const tmp = mkdtempSync(join(tmpdir(), 'vesk-pagebench.'));
const profile = mkdtempSync(join(tmpdir(), 'vesk-pagebench-profile.'));
const room = await startRoom(vesk, tmp, '127.0.0.1:0', ['--web-per-address', '100'], { quiet: true });
const browser = await launchBrowser(modules, profile);
const url = `http://${room.host}/`;
try {
  const fresh = () => browser.createBrowserContext();
  const cached = await fresh();
  const fast = await visit(cached, url);
  const again = await visit(cached, url);
  const slow = await visit(await fresh(), url, { throttle: true });
  const slowCpu = await visit(await fresh(), url, { cpu: 4 });
  // The worklet is fetched by the audio thread, out of the tab's sight: its
  // size as the room sends it.
  const page = await (await fetch(url)).text();
  const workletPath = page.match(/data-worklet="([^"]+)"/)[1];
  const worklet = await fetch(new URL(workletPath, url), { method: 'HEAD', headers: { 'Accept-Encoding': 'gzip' } });
  const workletBytes = Number(worklet.headers.get('content-length'));
  const screen = new Map([...fast.bytes].filter(([p]) => !p.startsWith('/tracks/')));
  console.log('Web page: bytes sent for a first visit (gzip and headers included)');
  for (const [path, n] of screen) console.log(`  ${path.padEnd(40)} ${kb(n).padStart(10)}`);
  console.log(`  before the first screen, in all: ${kb(sum(screen))}`);
  console.log(`  in the background after it: the worklet ${kb(workletBytes)}, `
    + `${[...fast.bytes].filter(([p]) => p.startsWith('/tracks/')).map(([p, n]) => `${p} ${kb(n)}`).join(', ')}`);
  console.log(`  a second visit: ${kb(sum(again.bytes))} (the page asked again: ${[...again.bytes.keys()].join(', ')})`);
  console.log('Time from the start of loading to the first screen (the magazine\'s first picture) and to the main menu');
  console.log(`  unthrottled: ${fast.firstScreenMs} ms, menu ${fast.menuMs} ms`);
  console.log(`  at ${SlowBytesPerSecond / 1024} KB/s and ${SlowLatencyMs} ms: ${slow.firstScreenMs} ms, menu ${slow.menuMs} ms`);
  console.log('The first key to its answer on the screen');
  console.log(`  desktop processor: ${fast.answerMs.toFixed(1)} ms; four times slower: ${slowCpu.answerMs.toFixed(1)} ms`
    + `; at ${SlowBytesPerSecond / 1024} KB/s: ${slow.answerMs.toFixed(1)} ms`);
  if (![fast, again, slow, slowCpu].every((v) => v.menu)) {
    console.log('a visit did not reach the menu');
    process.exitCode = 1;
  }
} finally {
  await browser.close();
  await stopRoom(room);
  rmSync(tmp, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
