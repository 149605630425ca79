// What the browser tests of the reading room share: the room started on a
// free loopback port, Debian's headless chromium through puppeteer-core,
// checks that are counted, and waits that poll instead of sleeping blind.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { connect as tcpConnect, createServer } from 'node:net';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const Chromium = '/usr/bin/chromium';
export const Skip = 77;

export function skipWithout(path, why) {
  if (existsSync(path)) return;
  console.log(`SKIP: ${path} is missing (${why})`);
  process.exit(Skip);
}

let failures = 0;
export function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures += 1;
}
export function finish() {
  console.log(failures ? `${failures} check(s) failed` : 'all checks passed');
  process.exit(failures ? 1 : 0);
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
export async function until(fn, ms, step = 50) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) return v;
    await sleep(step);
  }
}

// `vesk --web ADDRESS` with the extra switches; resolves once it says where
// it listens. A quiet room's messages (a line a session) go nowhere.
export function startRoom(vesk, tmp, address = '127.0.0.1:0', switches = [], { quiet = false } = {}) {
  const child = spawn(vesk, ['--web', address, ...switches], {
    env: { ...process.env, TMPDIR: tmp }, stdio: ['ignore', 'pipe', quiet ? 'ignore' : 'inherit'],
  });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/reading room at http:\/\/([^/]+)\//);
      if (m) resolve({ child, host: m[1], port: Number(m[1].split(':').pop()) });
    });
    child.on('exit', (code) => reject(new Error(`the room ended (${code}) before it listened`)));
  });
}
export function stopRoom(room) {
  if (room.child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => { room.child.once('exit', resolve); room.child.kill('SIGTERM'); });
}

export async function launchBrowser(modules, profile, extraArgs = []) {
  const entry = join(modules, 'puppeteer-core', 'lib', 'esm', 'puppeteer', 'puppeteer-core.js');
  const puppeteer = (await import(pathToFileURL(entry))).default;
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`, ...extraArgs];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: Chromium, headless: true, args, userDataDir: profile });
}

// A page that reports its errors on the test's output.
export async function newPage(browser) {
  const page = await browser.newPage();
  page.on('console', (m) => { if (m.type() === 'error') console.log('  page:', m.text()); });
  page.on('pageerror', (e) => console.log('  page error:', e.message));
  return page;
}

export async function screenHas(page, text) {
  return page.evaluate((t) => {
    const b = window.vesk.term.buffer.active;
    for (let y = 0; y < b.length && y < 25; y++) if (b.getLine(y).translateToString(true).includes(t)) return true;
    return false;
  }, text);
}
export const atMenu = (page, ms = 20000) =>
  until(async () => (await screenHas(page, 'e d i t o r i a l')) && (await screenHas(page, 'e x i t')), ms);

// A TCP relay in front of the room, to cut the links as a network would:
// cut(ms) drops every link without a word and turns new ones away for ms.
export function startRelay(target) {
  const [host, port] = [target.slice(0, target.lastIndexOf(':')), Number(target.slice(target.lastIndexOf(':') + 1))];
  const links = new Set();
  let closedUntil = 0;
  const server = createServer((client) => {
    if (Date.now() < closedUntil) return client.destroy();
    const room = tcpConnect(port, host);
    const pair = [client, room];
    links.add(pair);
    // An end goes on to the other side after what came before it; an error
    // cuts both.
    const cut = () => { client.destroy(); room.destroy(); };
    client.on('error', cut).on('close', () => links.delete(pair));
    room.on('error', cut);
    client.pipe(room);
    room.pipe(client);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    host: `127.0.0.1:${server.address().port}`,
    cut(ms) {
      closedUntil = Date.now() + ms;
      for (const [client, room] of links) { client.destroy(); room.destroy(); }
      links.clear();
    },
    close() { server.close(); for (const [client, room] of links) { client.destroy(); room.destroy(); } },
  })));
}
