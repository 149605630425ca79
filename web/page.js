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
const KeyBytes = {
  up: '\x1b[A', down: '\x1b[B', right: '\x1b[C', left: '\x1b[D',
  pgup: '\x1b[5~', pgdn: '\x1b[6~', enter: '\r', esc: '\x1b',
};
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
const encoder = new TextEncoder();

const state = { socket: null, connected: false, retryMs: 1000, retryTimer: 0, waitingForKey: false, sessions: 0 };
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

function sendKeys(text) {
  startMusicOnGesture();
  if (state.waitingForKey) {
    state.waitingForKey = false;
    connect();
    return;
  }
  send(encoder.encode(text));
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
  if (message.music) cue(message);
  if (message.idle !== undefined) {
    notice(message.idle > 0 ? `No key for a while: this session ends in ${message.idle} seconds unless you press a key.` : '');
  }
}

function connect() {
  clearTimeout(state.retryTimer);
  const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
  const socket = new WebSocket(`${scheme}//${location.host}/ws`);
  socket.binaryType = 'arraybuffer';
  state.socket = socket;
  socket.onopen = () => {
    state.connected = true;
    state.retryMs = 1000;
    state.sessions += 1;
    notice('');
    term.reset();
    socket.send(JSON.stringify({ cols: Cols, rows: Rows }));
    term.focus();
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
    music.want = 0;
    playWanted();
    if (e.code === 1013) {
      notice('The reading room is full, try later. Trying again in 30 seconds.');
      state.retryTimer = setTimeout(connect, 30000);
    } else if (e.code === 1000) {
      notice(e.reason === 'no key for too long'
        ? 'The session ended after a long time without a key. Press a key to come back.'
        : 'You have left the magazine. Press a key to read it again.');
      state.waitingForKey = true;
    } else {
      const seconds = Math.round(state.retryMs / 1000);
      notice(wasConnected ? `The link dropped. Reconnecting in ${seconds} s...` : `No link to the magazine. Trying again in ${seconds} s...`);
      state.retryTimer = setTimeout(connect, state.retryMs);
      state.retryMs = Math.min(state.retryMs * 2, 30000);
    }
  };
}

const term = new Terminal({
  cols: Cols, rows: Rows, scrollback: 0, fontFamily: 'VeskCp437, monospace', fontSize: 16,
  lineHeight: 1, letterSpacing: 0, customGlyphs: true, drawBoldTextInBrightColors: true,
  cursorBlink: false, cursorStyle: 'block', theme: Palette, allowProposedApi: false,
});

document.fonts.load('16px VeskCp437').finally(() => {
  term.loadAddon(new CanvasAddon.CanvasAddon());
  term.open(screenBox);
  term.onData((data) => sendKeys(data));
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('click', (e) => {
      e.preventDefault();
      sendKeys(KeyBytes[button.dataset.key]);
      term.focus();
    });
  }
  new ResizeObserver(fit).observe(stage);
  fit();
  connect();
});

window.vesk = { term, music, state, fit };
