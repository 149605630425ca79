// The reading room's page: an 80 x 25 terminal scaled to the window, joined
// to a session over the WebSocket at /ws, and the music played here.
// It runs inside a function of its own (web/build-page.mjs), in strict mode.
'use strict';

// The music worklet's address, on the page's own script element.
const WorkletUrl = document.currentScript.dataset.worklet;
// The worklet is fetched once the first screen's output has rested this long.
const MusicAfterMs = 300;

const Cols = 80;
const Rows = 25;
// What the key row's buttons send, as a terminal would.
const KeyBytes = {
  up: '\x1b[A', down: '\x1b[B', right: '\x1b[C', left: '\x1b[D',
  pgup: '\x1b[5~', pgdn: '\x1b[6~', enter: '\r', esc: '\x1b', tab: '\t', f1: '\x1bOP', f10: '\x1b[21~',
};
// A touch screen, where focusing the terminal raises the soft keyboard.
const Touch = matchMedia('(pointer: coarse)').matches;
// The PC palette the magazine's art is drawn in.
const Palette = {
  background: '#000000', foreground: '#aaaaaa', cursor: '#aaaaaa',
  black: '#000000', red: '#aa0000', green: '#00aa00', yellow: '#aa5500',
  blue: '#0000aa', magenta: '#aa00aa', cyan: '#00aaaa', white: '#aaaaaa',
  brightBlack: '#555555', brightRed: '#ff5555', brightGreen: '#55ff55', brightYellow: '#ffff55',
  brightBlue: '#5555ff', brightMagenta: '#ff55ff', brightCyan: '#55ffff', brightWhite: '#ffffff',
};

const stage = document.getElementById('stage');
const screenBox = document.getElementById('screen');
const noticeBox = document.getElementById('notice');
const mirror = document.getElementById('mirror');
const ctrlButton = document.querySelector('#keys button[data-key="ctrl"]');
const encoder = new TextEncoder();

const state = {
  socket: null, connected: false, retryMs: 1000, countdownTimer: 0, waitingForKey: false, sessions: 0,
  ctrl: false, mirrorTimer: 0, scale: 1, token: '',
};
const music = {
  gesture: false, ready: null, restTimer: 0, context: null, node: null, gain: null, want: 0, playing: 0,
  paused: false, volume: 1, position: 0, cache: new Map(),
};

function notice(text) {
  noticeBox.textContent = text;
  noticeBox.style.display = text ? 'block' : 'none';
}

// The terminal keeps its 80 x 25 cells; the whole canvas is scaled to fit.
function fit() {
  const w = screenBox.offsetWidth;
  const h = screenBox.offsetHeight;
  if (!w || !h) return;
  const scale = Math.min(stage.clientWidth / w, stage.clientHeight / h);
  screenBox.style.transform = `scale(${scale}) translate(-50%, -50%)`;
  state.scale = scale;
}

function send(data) {
  if (state.socket && state.socket.readyState === WebSocket.OPEN) state.socket.send(data);
}

// Ctrl on the key row holds for the next key: a letter becomes its
// control character (Ctrl and F, search), anything else goes as it is.
function withCtrl(text) {
  if (!state.ctrl) return text;
  setCtrl(false);
  const code = text.length === 1 ? text.toUpperCase().charCodeAt(0) : 0;
  return code >= 64 && code <= 95 ? String.fromCharCode(code & 31) : text;
}

function setCtrl(on) {
  state.ctrl = on;
  ctrlButton.setAttribute('aria-pressed', String(on));
}

function sendKeys(text) {
  startMusicOnGesture();
  if (state.waitingForKey) {
    state.waitingForKey = false;
    connect();
    return;
  }
  send(encoder.encode(withCtrl(text)));
}

// The player, made ahead of the first key so that no key waits for it: the
// worklet (libopenmpt in WebAssembly, large) is fetched and compiled in the
// background once the first screen is up, into a context that stays
// suspended until a gesture allows sound.
function prepareMusic() {
  clearTimeout(music.restTimer);
  if (music.ready) return music.ready;
  music.context = new AudioContext();
  music.ready = (async () => {
    await music.context.audioWorklet.addModule(WorkletUrl);
    music.node = new AudioWorkletNode(music.context, 'libopenmpt-processor', {
      numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
    });
    music.node.port.onmessage = (e) => { if (e.data.cmd === 'pos') music.position = e.data.pos; };
    music.node.port.postMessage({ cmd: 'config', val: { repeatCount: -1, stereoSeparation: 100, interpolationFilter: 0 } });
    music.gain = music.context.createGain();
    music.gain.gain.value = music.volume;
    music.node.connect(music.gain);
    music.gain.connect(music.context.destination);
    playWanted();
  })().catch((err) => console.error('music: ' + (err && err.message ? err.message : err)));
  return music.ready;
}

// Output came: the player is prepared once it rests.
function outputCame() {
  if (music.ready) return;
  clearTimeout(music.restTimer);
  music.restTimer = setTimeout(prepareMusic, MusicAfterMs);
}

// Browsers let a page make sound only after a gesture: the first key.
function startMusicOnGesture() {
  if (music.gesture) return;
  music.gesture = true;
  prepareMusic();
  music.context.resume().catch(() => {});
}

async function playWanted() {
  const track = music.want;
  if (!music.node || track === music.playing) return;
  if (!track) {
    music.node.port.postMessage({ cmd: 'stop' });
    music.playing = 0;
    return;
  }
  let bytes = music.cache.get(track);
  if (!bytes) {
    const response = await fetch(`/tracks/${track}`);
    if (!response.ok) return;
    bytes = await response.arrayBuffer();
    music.cache.set(track, bytes);
  }
  if (music.want !== track) return;
  music.position = 0;
  music.node.port.postMessage({ cmd: 'play', val: bytes.slice(0) });
  music.node.port.postMessage({ cmd: 'unpause' });
  music.playing = track;
  music.paused = false;
}

function stopMusic() {
  music.want = 0;
  playWanted();
}

// The session's music cues: what the track menu's keys do at a terminal.
function cue(message) {
  const post = (cmd, val) => music.node && music.node.port.postMessage({ cmd, val });
  switch (message.music) {
    case 'play':
      music.want = message.track;
      music.playing = 0;  // a track chosen again starts from its beginning
      playWanted();
      break;
    case 'stop':
      music.want = 0;
      playWanted();
      break;
    case 'pause':
      post('pause');
      music.paused = true;
      break;
    case 'resume':
      post('unpause');
      music.paused = false;
      break;
    case 'seek':
      post('setPos', Math.max(0, music.position + message.ms / 1000));
      break;
    case 'volume':
      music.volume = message.percent / 100;
      if (music.gain) music.gain.gain.value = music.volume;
      break;
  }
}

function control(text) {
  let message;
  try { message = JSON.parse(text); } catch { return; }
  // The session's first word: its token, and whether it is the one this
  // page had (the link came back) or a new one, which starts from a clean
  // screen and no music.
  if (typeof message.session === 'string') {
    state.token = message.session;
    state.resumed = message.resumed === true;
    if (!state.resumed) {
      term.reset();
      stopMusic();
    }
  }
  if (message.music) cue(message);
  if (message.idle !== undefined) {
    notice(message.idle > 0 ? `No key for a while: this session ends in ${message.idle} seconds unless you press a key.` : '');
  }
}

function connect() {
  clearInterval(state.countdownTimer);
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  // The token goes as a second protocol on offer: in the page's memory and
  // the handshake, never in an address.
  const protocols = state.token ? ['vesk', `vesk.resume.${state.token}`] : ['vesk'];
  const socket = new WebSocket(`${scheme}//${location.host}/ws`, protocols);
  socket.binaryType = 'arraybuffer';
  state.socket = socket;
  socket.onopen = () => {
    state.connected = true;
    state.retryMs = 1000;
    state.sessions += 1;
    notice('');
    socket.send(JSON.stringify({ cols: Cols, rows: Rows }));
    if (!Touch) term.focus();
  };
  socket.onmessage = (e) => {
    if (typeof e.data === 'string') control(e.data);
    else {
      term.write(new Uint8Array(e.data));
      outputCame();
    }
  };
  socket.onclose = (e) => {
    const wasConnected = state.connected;
    state.connected = false;
    state.socket = null;
    // A session that ended or was refused is over for this page; after a
    // drop the session waits for the page, which keeps its picture and
    // music meanwhile.
    if (e.code === 1013 || e.code === 1000) {
      state.token = '';
      stopMusic();
    }
    if (e.code === 1013) {
      retryIn(30, (n) => `The reading room is full, try later. Trying again in ${n} s...`);
    } else if (e.code === 1000) {
      notice(e.reason === 'no key for too long'
        ? 'The session ended after a long time without a key. Press a key to come back.'
        : 'You have left the magazine. Press a key to read it again.');
      state.waitingForKey = true;
    } else {
      const seconds = Math.round(state.retryMs / 1000);
      // While a session waits for this page, the page asks often.
      state.retryMs = Math.min(state.retryMs * 2, state.token ? 5000 : 30000);
      retryIn(seconds, (n) => (wasConnected ? `The link dropped. Reconnecting in ${n} s...`
        : `No link to the magazine. Trying again in ${n} s...`));
    }
  };
}

// Tries again after the given seconds, counting them down in the notice.
function retryIn(seconds, text) {
  clearInterval(state.countdownTimer);
  let left = seconds;
  notice(text(left));
  state.countdownTimer = setInterval(() => {
    left -= 1;
    if (left > 0) return notice(text(left));
    clearInterval(state.countdownTimer);
    connect();
  }, 1000);
}

// Ctrl+Shift+C copies the selection (Ctrl+C is the magazine's).
function copySelection() {
  const text = term.getSelection();
  if (!text) return;
  const byHand = () => {
    const box = document.createElement('textarea');
    box.value = text;
    document.body.appendChild(box);
    box.select();
    document.execCommand('copy');
    box.remove();
    term.focus();
  };
  if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(text).catch(byHand);
  else byHand();
}

// The screen's text for screen readers: one element a row, changed only
// where the row's text changed, a moment after the output rests.
function mirrorScreen() {
  clearTimeout(state.mirrorTimer);
  state.mirrorTimer = setTimeout(() => {
    const buffer = term.buffer.active;
    for (let y = 0; y < Rows; y++) {
      const text = buffer.getLine(y).translateToString(true);
      if (mirror.children[y].textContent !== text) mirror.children[y].textContent = text;
    }
  }, 250);
}

// A swipe over the picture scrolls: a row's height of travel is one Up or
// Down, the way the text follows the finger.
function watchSwipes() {
  let lastY = null;
  let travel = 0;
  stage.addEventListener('touchstart', (e) => {
    lastY = e.touches.length === 1 ? e.touches[0].clientY : null;
    travel = 0;
  }, { passive: true });
  stage.addEventListener('touchmove', (e) => {
    if (lastY === null || e.touches.length !== 1) return;
    e.preventDefault();
    const y = e.touches[0].clientY;
    travel += y - lastY;
    lastY = y;
    const row = screenBox.getBoundingClientRect().height / Rows;
    while (Math.abs(travel) >= row) {
      sendKeys(travel < 0 ? KeyBytes.down : KeyBytes.up);
      travel += travel < 0 ? row : -row;
    }
  }, { passive: false });
  stage.addEventListener('touchend', () => { lastY = null; });
}

function watchKeyRow() {
  for (const button of document.querySelectorAll('#keys button')) {
    // The buttons take no focus: keys keep going to the magazine, and a
    // soft keyboard that is up stays up.
    button.addEventListener('pointerdown', (e) => e.preventDefault());
    button.addEventListener('click', (e) => {
      e.preventDefault();
      const key = button.dataset.key;
      if (key === 'ctrl') return setCtrl(!state.ctrl);
      if (key === 'keyboard') return document.activeElement === term.textarea ? term.blur() : term.focus();
      sendKeys(KeyBytes[key]);
      if (!Touch) term.focus();
    });
  }
}

function watchFocus() {
  // A click anywhere but on a control gives the keys back to the magazine.
  document.addEventListener('pointerup', (e) => {
    if (e.pointerType === 'mouse' && !e.target.closest('button')) term.focus();
  });
  window.addEventListener('focus', () => { if (!Touch) term.focus(); });
  const full = document.getElementById('fullscreen');
  if (!document.fullscreenEnabled) full.hidden = true;
  full.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else document.documentElement.requestFullscreen().catch(() => {});
    if (!Touch) term.focus();
  });
  document.addEventListener('fullscreenchange', () => {
    full.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
    full.setAttribute('aria-label', full.textContent);
  });
}

const term = new Terminal({
  cols: Cols, rows: Rows, scrollback: 0, fontFamily: 'VeskCp437, monospace', fontSize: 16,
  lineHeight: 1, letterSpacing: 0, customGlyphs: true, drawBoldTextInBrightColors: true,
  cursorBlink: false, cursorStyle: 'block', theme: Palette, allowProposedApi: false,
});

document.fonts.load('16px VeskCp437').finally(() => {
  term.loadAddon(new CanvasAddon.CanvasAddon());
  term.open(screenBox);
  for (const canvas of screenBox.querySelectorAll('canvas')) canvas.setAttribute('aria-hidden', 'true');
  term.textarea.setAttribute('aria-label', 'Keys to the magazine');
  for (let y = 0; y < Rows; y++) mirror.appendChild(document.createElement('div'));
  term.onData((data) => sendKeys(data));
  term.onWriteParsed(mirrorScreen);
  term.onTitleChange((title) => { document.title = title || 'vesk'; });
  term.attachCustomKeyEventHandler((e) => {
    if (e.ctrlKey && e.shiftKey && e.code === 'KeyC') {
      if (e.type === 'keydown') copySelection();
      return false;
    }
    return true;
  });
  // Leaving the page ends its session, rather than leaving it to wait.
  window.addEventListener('pagehide', () => { if (state.socket) state.socket.close(1000); });
  watchKeyRow();
  watchSwipes();
  watchFocus();
  // The stage changes with the window, the terminal's own box when its
  // cells are measured again (the font coming in, say).
  const sizes = new ResizeObserver(fit);
  sizes.observe(stage);
  sizes.observe(screenBox);
  fit();
  connect();
});

window.vesk = { term, music, state, fit };
