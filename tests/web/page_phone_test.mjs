// The reading room's page on a phone, in chromium's mobile emulation
// (touch, a small screen at three device pixels to the CSS pixel): the key
// row shows, every button has a name, the picture fills the width upright
// and the height on its side with the keys beside it; in the editorial the
// row's F1 opens the help, Ctrl then a letter from the soft keyboard opens
// the search, F10 the full-screen text, and a swipe scrolls the text.
// Usage: node page_phone_test.mjs VESK NODE_MODULES   (exit 77: skipped)
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  Chromium, atMenu, check, finish, launchBrowser, newPage, screenHas, skipWithout, sleep, startRoom, stopRoom, until,
} from './page_support.mjs';

const [vesk, modules] = process.argv.slice(2);
skipWithout(Chromium, "scripts/install-deps.sh installs Debian's chromium");

const Upright = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const OnItsSide = { ...Upright, width: 844, height: 390, isLandscape: true };

async function boxes(page) {
  return page.evaluate(() => {
    const box = (el) => { const r = el.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
    return {
      stage: box(document.getElementById('stage')),
      picture: box(document.querySelector('#screen .xterm-screen')),
      keys: box(document.getElementById('keys')),
    };
  });
}
const tap = (page, key) => page.tap(`#keys button[data-key="${key}"]`);
// The text window's rows (below the page's header art), blanks at the ends
// aside.
const topRows = (page) => page.evaluate(() => {
  const b = window.vesk.term.buffer.active;
  return [...Array(16).keys()].map((y) => b.getLine(y + 4).translateToString(true).trimEnd()).join('\n');
});

const tmp = mkdtempSync(join(tmpdir(), 'vesk-phonetest.'));
const profile = mkdtempSync(join(tmpdir(), 'vesk-phonetest-profile.'));
const room = await startRoom(vesk, tmp);
const browser = await launchBrowser(modules, profile);
try {
  const page = await newPage(browser);
  await page.setViewport(Upright);
  await page.goto(`http://${room.host}/`);
  check(!!(await atMenu(page)), 'the phone shows the main menu');

  const names = await page.evaluate(() => [...document.querySelectorAll('button')].map((b) => b.getAttribute('aria-label') || b.textContent.trim()));
  check(names.every((n) => /[a-z]/i.test(n)), `every button has a name (${names.join(', ')})`);
  const keysShown = await page.evaluate(() => getComputedStyle(document.getElementById('keys')).display !== 'none');
  check(keysShown, 'the key row shows on a touch screen');
  let b = await boxes(page);
  check(b.stage.width - b.picture.width < 2 && b.picture.left >= -1, `upright, the picture takes the width (${b.picture.width.toFixed(0)} of ${b.stage.width})`);
  await page.setViewport(OnItsSide);
  await until(async () => { b = await boxes(page); return b.stage.height - b.picture.height < 2; }, 2000);
  check(b.stage.height - b.picture.height < 2 && b.stage.height === 390, `on its side, the picture takes the height (${b.picture.height.toFixed(0)} of 390)`);
  check(b.keys.left >= b.stage.right - 1, 'on its side, the keys are beside the picture');
  await page.setViewport(Upright);

  // The editorial, in the text viewer.
  await tap(page, 'enter');
  check(!!(await until(() => screenHas(page, 'welcome to vesk'), 10000)), 'the row\'s Enter opens the editorial');
  await sleep(1000);
  await tap(page, 'f1');
  check(!!(await until(() => screenHas(page, 'CTRL + F : Search'), 5000)), 'the row\'s F1 opens the help');
  await tap(page, 'esc');
  check(!!(await until(async () => !(await screenHas(page, 'CTRL + F : Search')), 5000)), 'the row\'s Esc closes it');

  await tap(page, 'keyboard');
  check(await page.evaluate(() => document.activeElement === window.vesk.term.textarea), 'the keyboard key focuses the terminal (the soft keyboard comes up)');
  await tap(page, 'ctrl');
  check(await page.evaluate(() => document.querySelector('#keys button[data-key="ctrl"]').getAttribute('aria-pressed') === 'true'), 'Ctrl stays down for the next key');
  await page.keyboard.type('f');
  check(!!(await until(() => screenHas(page, 'Enter word to find:'), 5000)), 'Ctrl then f from the keyboard opens the search');
  check(await page.evaluate(() => document.querySelector('#keys button[data-key="ctrl"]').getAttribute('aria-pressed') === 'false'), 'Ctrl lets go after one key');
  await tap(page, 'esc');
  await until(async () => !(await screenHas(page, 'Enter word to find:')), 5000);

  const framed = await topRows(page);
  await tap(page, 'f10');
  check(!!(await until(async () => (await topRows(page)) !== framed, 5000)), 'the row\'s F10 turns the full-screen text on');
  await tap(page, 'f10');
  check(!!(await until(async () => (await topRows(page)) === framed, 5000)), 'and off again');

  // A swipe up of ten rows' height moves the text on; one down takes it back.
  b = await boxes(page);
  const row = b.picture.height / 25;
  const x = b.picture.left + b.picture.width / 2;
  const y = b.picture.top + b.picture.height * 0.7;
  const swipe = async (dy) => {
    await page.touchscreen.touchStart(x, y);
    for (let i = 1; i <= 10; i++) await page.touchscreen.touchMove(x, y + (dy * i) / 10);
    await page.touchscreen.touchEnd();
  };
  const before = await topRows(page);
  await swipe(-row * 10.5);
  check(!!(await until(async () => (await topRows(page)) !== before, 5000)), 'a swipe up scrolls the text');
  await swipe(row * 10.5);
  check(!!(await until(async () => (await topRows(page)) === before, 5000)), 'a swipe down scrolls it back');
} finally {
  await browser.close();
  await stopRoom(room);
  rmSync(tmp, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
finish();
