// The reading room's page in a real headless browser (Debian's chromium,
// driven by puppeteer-core): the menu appears and its picture matches the
// terminal's cells, keys move the highlight and open an article, the music
// starts on the first key and the track menu pauses it, a smaller window
// keeps the 80 x 25 canvas whole, a dropped link comes back with a notice,
// and closing the tab ends the session and leaves nothing behind.
// Usage: node page_test.mjs VESK NODE_MODULES   (exit 77: skipped)
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';
import {
  Chromium, atMenu as menuShown, check, finish, launchBrowser, newPage, screenHas, skipWithout, sleep, startRoom,
  startRelay, stopRoom, until,
} from './page_support.mjs';

const [vesk, modules] = process.argv.slice(2);
skipWithout(Chromium, "scripts/install-deps.sh installs Debian's chromium");

// The PC palette as the page draws it.
const Palette = [
  [0, 0, 0], [0, 0, 170], [0, 170, 0], [0, 170, 170], [170, 0, 0], [170, 0, 170], [170, 85, 0], [170, 170, 170],
  [85, 85, 85], [85, 85, 255], [85, 255, 85], [85, 255, 255], [255, 85, 85], [255, 85, 255], [255, 255, 85], [255, 255, 255],
];
const AnsiToPc = [0, 4, 2, 6, 1, 5, 3, 7];

// An 8-bit RGB or RGBA PNG, as the browser writes screenshots.
function decodePng(png) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const data = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos);
    const type = png.toString('ascii', pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0); height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error('unexpected PNG layout');
      channels = { 2: 3, 6: 4 }[body[9]];
    } else if (type === 'IDAT') data.push(body);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[y * stride + x] = (line[x] + pred) & 255;
    }
  }
  return { width, height, at: (x, y) => [0, 1, 2].map((i) => pixels[y * stride + x * channels + i]) };
}

// The terminal's cells as the page's emulator holds them: glyph and PC colours.
async function cells(page) {
  return page.evaluate(() => {
    const buffer = window.vesk.term.buffer.active;
    const out = [];
    for (let y = 0; y < 25; y++) {
      const line = buffer.getLine(y);
      for (let x = 0; x < 80; x++) {
        const c = line.getCell(x);
        out.push({ ch: c.getChars() || ' ', fg: c.isFgDefault() ? -1 : c.getFgColor(), bg: c.isBgDefault() ? -1 : c.getBgColor(), bold: !!c.isBold() });
      }
    }
    return out;
  });
}
const pc = (ansi, fallback) => (ansi < 0 ? fallback : AnsiToPc[ansi & 7] + (ansi & 8));
const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 8);

async function rowText(page, y) {
  return page.evaluate((row) => window.vesk.term.buffer.active.getLine(row).translateToString(true), y);
}
// Every cell's centre in a screenshot against the cell's colours: a blank
// shows its background, a full block its foreground, any other glyph one
// of the two (antialiasing aside). Returns the share of cells that agree.
async function pictureMatches(page) {
  const model = await cells(page);
  const rect = await page.evaluate(() => {
    const r = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height };
  });
  const shot = decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
  let agree = 0;
  const bad = [];
  for (let y = 0; y < 25; y++) {
    for (let x = 0; x < 80; x++) {
      const c = model[y * 80 + x];
      const fg = Palette[pc(c.fg, 7) | (c.bold && c.fg >= 0 && c.fg < 8 ? 8 : 0)];
      const bg = Palette[pc(c.bg, 0)];
      const px = shot.at(Math.floor(rect.left + (x + 0.5) * rect.width / 80), Math.floor(rect.top + (y + 0.5) * rect.height / 25));
      const ok = c.ch === ' ' ? near(px, bg) : c.ch === '\u2588' ? near(px, fg) : true;
      if (ok) agree += 1; else if (bad.length < 5) bad.push(`${x + 1},${y + 1} '${c.ch}' got ${px} want ${c.ch === ' ' ? bg : fg}`);
    }
  }
  if (bad.length) console.log('  cells off:', bad.join('; '));
  return { share: agree / 2000, rect };
}

const tmp = mkdtempSync(join(tmpdir(), 'vesk-pagetest.'));
const profile = mkdtempSync(join(tmpdir(), 'vesk-pagetest-profile.'));
let room = await startRoom(vesk, tmp);
// The page goes through a relay that can cut its links as a network would.
const relay = await startRelay(room.host);
const browser = await launchBrowser(modules, profile);
try {
  const page = await newPage(browser);
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  await page.goto(`http://${relay.host}/`);
  const atMenu = () => menuShown(page);
  check(await atMenu(), 'the page shows the main menu');
  await sleep(300);
  const first = await pictureMatches(page);
  check(first.share >= 0.99, `the picture matches the cells (${(first.share * 100).toFixed(1)}% of 2000)`);
  check(Math.abs(first.rect.width / first.rect.height - (80 * 9.6) / (25 * 19)) < 0.5 && first.rect.width <= 1280 && first.rect.height <= 800,
    `the canvas fits the window (${first.rect.width.toFixed(0)} x ${first.rect.height.toFixed(0)})`);

  // For every reader: the screen's text for screen readers, a name and an
  // icon, and a full-screen button.
  check(!!(await until(() => page.evaluate(() => document.getElementById('mirror').textContent.includes('e x i t')), 3000)),
    'the text mirror holds the menu');
  check(await page.evaluate(() => document.getElementById('mirror').getAttribute('aria-live') === 'polite'), 'the mirror is a live region');
  check(await page.evaluate(() => [...document.querySelectorAll('#screen canvas')].every((c) => c.getAttribute('aria-hidden') === 'true')),
    'the canvases are hidden from screen readers');
  const title = await page.evaluate(() => document.title);
  check(title === 'VESK emag' && await page.evaluate(() => !!document.querySelector('link[rel="icon"]')),
    `the tab shows the issue's title at the main menu ("${title}") and an icon`);
  await page.click('#fullscreen');
  check(!!(await until(() => page.evaluate(() => !!document.fullscreenElement), 2000)), 'the full-screen button fills the screen');
  await page.click('#fullscreen');
  await until(() => page.evaluate(() => !document.fullscreenElement), 2000);

  // A click on the black margin leaves the keys with the magazine.
  await page.evaluate(() => window.vesk.term.blur());
  await page.mouse.click(3, 400);
  check(await page.evaluate(() => document.activeElement === window.vesk.term.textarea), 'a click on the margin gives the keys back to the magazine');

  // Ctrl+Shift+C copies the selection.
  await browser.defaultBrowserContext().overridePermissions(`http://${relay.host}`, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const menuRow = await page.evaluate(() => {
    const b = window.vesk.term.buffer.active;
    for (let y = 0; y < 25; y++) if (b.getLine(y).translateToString().includes('e x i t')) return y;
    return -1;
  });
  await page.evaluate((y) => {
    const line = window.vesk.term.buffer.active.getLine(y).translateToString();
    window.vesk.term.select(line.indexOf('e x i t'), y, 7);
  }, menuRow);
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Shift');
  await page.keyboard.up('Control');
  const copied = await until(() => page.evaluate(() => navigator.clipboard.readText().catch(() => '')), 2000);
  check(copied === 'e x i t', `Ctrl+Shift+C copies the selection ("${copied}")`);
  await page.evaluate(() => window.vesk.term.clearSelection());

  // The highlight: the row of "a r t i c l e s" changes colour on Down.
  const rowOf = async (text) => {
    for (let y = 0; y < 25; y++) if ((await rowText(page, y)).includes(text)) return y;
    return -1;
  };
  const articles = await rowOf('a r t i c l e s');
  const colourAt = async (y, text) => page.evaluate((row, t) => {
    const line = window.vesk.term.buffer.active.getLine(row);
    const x = line.translateToString().indexOf(t);
    const c = line.getCell(x);
    return `${c.getFgColor()}/${c.isBold()}`;
  }, y, text);
  const before = await colourAt(articles, 'a r t i c l e s');
  await page.keyboard.press('ArrowDown');
  check(!!(await until(async () => (await colourAt(articles, 'a r t i c l e s')) !== before, 3000)), 'Down moves the highlight');

  // The first key let the page make sound: track 1 plays and moves on.
  const audio = await until(() => page.evaluate(() => window.vesk.music.context && window.vesk.music.context.state === 'running' && window.vesk.music.playing === 1), 5000);
  check(!!audio, 'the AudioContext runs with track 1 after the first key');
  if (!audio) console.log('  music:', await page.evaluate(() => JSON.stringify({ state: window.vesk.music.context && window.vesk.music.context.state, playing: window.vesk.music.playing, want: window.vesk.music.want, gesture: window.vesk.music.gesture, node: !!window.vesk.music.node })));
  const p0 = await page.evaluate(() => window.vesk.music.position);
  const moved = await until(async () => (await page.evaluate(() => window.vesk.music.position)) > p0 + 0.5, 5000);
  check(!!moved, `the playback position advances (from ${p0.toFixed(2)} s)`);

  // The track menu's Space pauses the page's player and resumes it.
  await page.keyboard.press('t');
  check(!!(await until(() => screenHas(page, 'Tracks...'), 5000)), 'T opens the track menu');
  await page.keyboard.press(' ');
  check(!!(await until(() => page.evaluate(() => window.vesk.music.paused), 3000)), 'Space pauses the music');
  const held = await page.evaluate(() => window.vesk.music.position);
  await sleep(600);
  check(Math.abs((await page.evaluate(() => window.vesk.music.position)) - held) < 0.05, 'the position holds while paused');
  await page.keyboard.press(' ');
  check(!!(await until(async () => (await page.evaluate(() => window.vesk.music.position)) > held + 0.3, 3000)), 'Space again resumes it');
  await page.keyboard.press('End');
  await page.keyboard.press('Enter');
  check(!!(await until(async () => !(await screenHas(page, 'Tracks...')) && (await screenHas(page, 'e x i t')), 8000)), 'the track menu closes');

  // The on-screen key row, for touch screens: Up takes the highlight back, Down again.
  await page.click('#keys button[data-key="up"]');
  check(!!(await until(async () => (await colourAt(articles, 'a r t i c l e s')) === before, 3000)), 'the key row\'s Up moves the highlight back');
  await page.click('#keys button[data-key="down"]');
  check(!!(await until(async () => (await colourAt(articles, 'a r t i c l e s')) !== before, 3000)), 'the key row\'s Down moves it again');

  await page.keyboard.press('Enter');
  check(!!(await until(() => screenHas(page, 'da news'), 10000)), 'Enter opens the articles menu');
  await page.keyboard.press('Enter');
  check(!!(await until(() => screenHas(page, 'news from the scene'), 10000)), 'Enter opens the first article');
  check(await page.evaluate(() => document.title) === 'news from the scene - VESK emag', 'the tab shows the article\'s title');

  // The network goes for a while: the page comes back to the same session,
  // on the same page, with the music playing on.
  const sessionsBefore = await page.evaluate(() => window.vesk.state.sessions);
  relay.cut(3000);
  check(!!(await until(() => page.evaluate(() => !window.vesk.state.connected), 5000)), 'the page sees the link go');
  const heard = await page.evaluate(() => ({ track: window.vesk.music.playing, at: window.vesk.music.position }));
  check(!!(await until(() => page.evaluate((n) => window.vesk.state.connected && window.vesk.state.sessions > n, sessionsBefore), 15000)),
    'the page links up again');
  check(await page.evaluate(() => window.vesk.state.resumed === true), 'to the session it had');
  check(!!(await until(() => screenHas(page, 'news from the scene'), 5000)), 'on the page it showed');
  const playing = await page.evaluate(() => ({ track: window.vesk.music.playing, at: window.vesk.music.position }));
  check(playing.track === heard.track && playing.track > 0 && playing.at > heard.at + 2,
    `with the same track playing on (track ${playing.track} at ${playing.at.toFixed(1)} s, was ${heard.at.toFixed(1)} s)`);

  // A smaller window: the canvas is scaled down whole, the terminal stays 80 x 25.
  await page.setViewport({ width: 640, height: 420, deviceScaleFactor: 1 });
  await sleep(400);
  const small = await page.evaluate(() => {
    const r = document.querySelector('#screen .xterm-screen').getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height, cols: window.vesk.term.cols, rows: window.vesk.term.rows };
  });
  check(small.cols === 80 && small.rows === 25, 'the terminal stays 80 x 25');
  check(small.left >= -1 && small.top >= -1 && small.right <= 641 && small.bottom <= 421, `the canvas stays inside the window (${small.width.toFixed(0)} x ${small.height.toFixed(0)})`);
  check(Math.abs(small.width / small.height - first.rect.width / first.rect.height) < 0.02, 'the canvas keeps its proportions');
  const stage = await page.evaluate(() => ({ width: document.getElementById('stage').clientWidth, height: document.getElementById('stage').clientHeight }));
  check(Math.min(stage.width - small.width, stage.height - small.height) < 2, `the canvas fills its stage on one side (${stage.width} x ${stage.height})`);

  // The link drops (the room stops) and comes back on the same address.
  await stopRoom(room);
  check(!!(await until(() => page.evaluate(() => /link dropped/.test(document.getElementById('notice').textContent)), 5000)), 'a dropped link shows a notice');
  room = await startRoom(vesk, tmp, room.host);
  check(!!(await until(() => page.evaluate(() => window.vesk.state.sessions >= 2 && window.vesk.state.connected), 15000)), 'the page reconnects');
  check(!!(await atMenu()), 'the new session shows the main menu');
  check(!!(await until(() => page.evaluate(() => document.getElementById('notice').style.display === 'none'), 2000)), 'the notice goes once the link is back');

  // Closing the tab ends the session and leaves nothing in TMPDIR.
  await page.close();
  const clean = await until(() => readdirSync(tmp).length === 0, 8000);
  check(!!clean, `closing the tab leaves nothing in the temporary directory (${readdirSync(tmp).join(', ')})`);
} finally {
  await browser.close();
  relay.close();
  await stopRoom(room);
  rmSync(tmp, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
finish();
