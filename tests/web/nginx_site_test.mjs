// contrib/nginx/vesk-web.conf served for real: nginx with a throw-away
// certificate in front of the room, started as the unit starts it
// (--web-proxy 127.0.0.1 --web-host mag.example.net, here one session per
// address). Headless chromium reaches the main menu over TLS; a second
// reader from another address gets a session of its own, while a third
// from the first address is turned away even when it claims another
// address in X-Forwarded-For; a request for another host name is refused,
// and plain HTTP is sent to HTTPS.
// Usage: node nginx_site_test.mjs SOURCE_DIR VESK NODE_MODULES   (exit 77: skipped)
import { execFileSync, spawn } from 'node:child_process';
import { chmodSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { connect as tlsConnect } from 'node:tls';
import { Chromium, atMenu, check, finish, launchBrowser, newPage, skipWithout, startRoom, stopRoom, until } from './page_support.mjs';

const [src, vesk, modules] = process.argv.slice(2);
const Name = 'mag.example.net';
for (const [path, why] of [['/usr/sbin/nginx', 'nginx'], ['/usr/bin/openssl', 'openssl'], [Chromium, 'chromium']])
  skipWithout(path, `scripts/install-deps.sh installs ${why}`);

function freePort() {
  return new Promise((resolve) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// The site with its ports, its upstream and its certificate set for this
// test; every replaced line must be there, or the test would check
// something else than what ships.
function site(roomPort, httpPort, tlsPort, cert, key) {
  let text = readFileSync(join(src, 'contrib', 'nginx', 'vesk-web.conf'), 'utf8');
  const swaps = [
    ['server 127.0.0.1:8080;', `server 127.0.0.1:${roomPort};`],
    ['listen 80;', `listen 127.0.0.1:${httpPort};`],
    ['listen [::]:80;', ''],
    ['listen 443 ssl;', `listen 127.0.0.1:${tlsPort} ssl;`],
    ['listen [::]:443 ssl;', ''],
    [`/etc/letsencrypt/live/${Name}/fullchain.pem`, cert],
    [`/etc/letsencrypt/live/${Name}/privkey.pem`, key],
    ['return 301 https://$host$request_uri;', `return 301 https://$host:${tlsPort}$request_uri;`],
  ];
  for (const [from, to] of swaps) {
    if (!text.includes(from)) throw new Error(`the site no longer has "${from}"`);
    text = text.replace(from, to);
  }
  return text;
}

// A reader without a browser from a loopback address of its own: the
// WebSocket upgrade over TLS, then frames until the room closes or the
// time is up. Says whether the session opened and how it was closed.
function wsReader(tlsPort, cert, from, extraHeaders = {}) {
  return new Promise((resolve) => {
    const socket = tlsConnect({ host: '127.0.0.1', port: tlsPort, servername: Name, ca: cert, localAddress: from });
    let data = Buffer.alloc(0);
    let status = 0;
    let binary = 0;
    const done = (closeCode, reason) => { socket.destroy(); resolve({ status, binary, closeCode, reason }); };
    const timer = setTimeout(() => done(0, ''), 2500);
    socket.on('secureConnect', () => {
      const headers = {
        Host: `${Name}:${tlsPort}`, Origin: `https://${Name}:${tlsPort}`, Connection: 'Upgrade', Upgrade: 'websocket',
        'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==', ...extraHeaders,
      };
      socket.write(`GET /ws HTTP/1.1\r\n${Object.entries(headers).map(([k, v]) => `${k}: ${v}\r\n`).join('')}\r\n`);
    });
    socket.on('data', (chunk) => {
      data = Buffer.concat([data, chunk]);
      if (!status) {
        const end = data.indexOf('\r\n\r\n');
        if (end < 0) return;
        status = Number(data.toString('latin1', 9, 12));
        data = data.subarray(end + 4);
        if (status !== 101) { clearTimeout(timer); return done(0, ''); }
      }
      // Frames from the server are not masked.
      while (data.length >= 2) {
        let len = data[1] & 0x7f, at = 2;
        if (len === 126) { if (data.length < 4) return; len = data.readUInt16BE(2); at = 4; }
        else if (len === 127) { if (data.length < 10) return; len = Number(data.readBigUInt64BE(2)); at = 10; }
        if (data.length < at + len) return;
        const opcode = data[0] & 0x0f;
        const payload = data.subarray(at, at + len);
        data = data.subarray(at + len);
        if (opcode === 2) binary += payload.length;
        if (opcode === 8) { clearTimeout(timer); return done(payload.readUInt16BE(0), payload.toString('utf8', 2)); }
      }
    });
    socket.on('error', () => { clearTimeout(timer); done(-1, ''); });
  });
}

function plainGet(port, path, host) {
  return new Promise((resolve) => {
    const socket = tlsConnect({ host: '127.0.0.1', port, servername: Name, rejectUnauthorized: false });
    let text = '';
    socket.on('secureConnect', () => socket.write(`GET ${path} HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`));
    socket.on('data', (d) => { text += d.toString('latin1'); });
    socket.on('close', () => resolve(Number(text.slice(9, 12))));
    socket.on('error', () => resolve(0));
  });
}

const work = mkdtempSync(join(tmpdir(), 'vesk-nginx.'));
// nginx's workers run as nobody when the test runs as root.
chmodSync(work, 0o755);
const sessions = join(work, 'sessions');
mkdirSync(sessions);
const profile = join(work, 'profile');
const cert = join(work, 'cert.pem');
const key = join(work, 'key.pem');
execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-subj', `/CN=${Name}`, '-addext',
  `subjectAltName=DNS:${Name}`, '-days', '1', '-keyout', key, '-out', cert], { stdio: 'ignore' });
chmodSync(key, 0o644);

const room = await startRoom(vesk, sessions, '127.0.0.1:0', ['--web-proxy', '127.0.0.1', '--web-host', Name,
  '--web-per-address', '1']);
const [httpPort, tlsPort] = [await freePort(), await freePort()];
writeFileSync(join(work, 'site.conf'), site(room.port, httpPort, tlsPort, cert, key));
mkdirSync(join(work, 'logs'));
writeFileSync(join(work, 'nginx.conf'), `pid ${work}/nginx.pid;
error_log ${work}/logs/error.log;
events {}
http {
    access_log off;
    client_body_temp_path ${work}/body;
    proxy_temp_path ${work}/proxy;
    fastcgi_temp_path ${work}/fastcgi;
    uwsgi_temp_path ${work}/uwsgi;
    scgi_temp_path ${work}/scgi;
    include ${work}/site.conf;
}
`);
const nginx = spawn('nginx', ['-p', work, '-e', `${work}/logs/error.log`, '-c', `${work}/nginx.conf`, '-g', 'daemon off;'],
  { stdio: 'inherit' });
const nginxUp = await until(async () => (await plainGet(tlsPort, '/', `${Name}:${tlsPort}`)) > 0, 5000);
check(nginxUp, 'nginx serves the site');
const browser = await launchBrowser(modules, profile, [`--host-resolver-rules=MAP ${Name} 127.0.0.1`,
  '--ignore-certificate-errors']);
try {
  const page = await newPage(browser);
  await page.setViewport({ width: 1280, height: 800, deviceScaleFactor: 1 });
  const answer = await page.goto(`http://${Name}:${httpPort}/`);
  check(answer.url() === `https://${Name}:${tlsPort}/`, `plain HTTP is sent on to HTTPS (${answer.url()})`);
  check(!!(await atMenu(page)), 'the browser reaches the main menu through nginx over TLS');
  check(!!(await until(() => room.child.exitCode === null && readdirSync(sessions).length === 1, 3000)), 'the room holds one session');

  const pem = readFileSync(cert);
  const other = await wsReader(tlsPort, pem, '127.0.0.2');
  check(other.status === 101 && other.binary > 0 && other.closeCode === 0,
    `a reader from a second address gets a session of its own (${JSON.stringify(other)})`);
  const forged = await wsReader(tlsPort, pem, '127.0.0.1', { 'X-Forwarded-For': '198.51.100.23' });
  check(forged.closeCode === 1013 && forged.reason === 'full, try later',
    `a second reader from the first address is turned away, whatever it claims (${JSON.stringify(forged)})`);
  check(await plainGet(tlsPort, '/', `rebound.example.com:${tlsPort}`) === 421, 'another host name is refused');
  check(await page.evaluate(() => window.vesk.state.connected), 'the browser\'s session is still there');
} finally {
  await browser.close();
  nginx.kill('SIGTERM');
  await stopRoom(room);
  rmSync(work, { recursive: true, force: true });
}
finish();

