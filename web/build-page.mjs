// Builds the reading room's page from the template: the HTML, which is all
// a reader fetches before the first screen along with the script (xterm.js,
// its canvas renderer and page.js in one file) and the font (code page 437
// cut from DejaVu Sans Mono), and the music worklet (libopenmpt in
// WebAssembly), fetched in the background once the first screen is up.
// Every asset's address carries a hash of its bytes, so that browsers may
// keep it for good; each file also gets a gzip copy. assets.txt lists them
// for the room, the page first: "ADDRESS NAME HASH TYPE" a line.
// Usage: node build-page.mjs NODE_MODULES TEMPLATE SCRIPT FONT OUT_DIR
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';

const [modules, template, script, font, outDir] = process.argv.slice(2);
if (!outDir) {
  console.error('usage: node build-page.mjs NODE_MODULES TEMPLATE SCRIPT FONT OUT_DIR');
  process.exit(2);
}
const read = (...parts) => readFileSync(join(...parts), 'utf8');

// The worklet is one module: the libopenmpt build and the processor that
// imports it, joined so that one address holds both.
function worklet() {
  const library = read(modules, 'chiptune3', 'libopenmpt.worklet.js');
  const processor = read(modules, 'chiptune3', 'chiptune3.worklet.js');
  const exportLine = 'export default libopenmpt;';
  const importLine = "import libopenmptPromise from './libopenmpt.worklet.js'";
  if (!library.includes(exportLine) || !processor.includes(importLine))
    throw new Error('chiptune3 changed its module layout; see build-page.mjs');
  // The library's own top-level names stay inside a function of their own:
  // the processor declares a libopenmpt of its own.
  const wrapped = `const libopenmptPromise = (() => {\n${library.replace(exportLine, 'return libopenmpt;')}\n})();\n`;
  return wrapped + processor.replace(importLine, '');
}

const assets = [
  {
    name: 'script', ext: 'js', type: 'text/javascript; charset=utf-8',
    bytes: Buffer.from([
      read(modules, '@xterm', 'xterm', 'lib', 'xterm.js'),
      read(modules, '@xterm', 'addon-canvas', 'lib', 'addon-canvas.js'),
      // page.js in a function of its own, strict and with its names kept inside.
      `(() => {\n${readFileSync(script, 'utf8')}\n})();\n`,
    ].join('\n;\n')),
  },
  { name: 'font', ext: 'ttf', type: 'font/ttf', bytes: readFileSync(font) },
  { name: 'worklet', ext: 'js', type: 'text/javascript; charset=utf-8', bytes: Buffer.from(worklet()) },
];

function write(name, bytes) {
  writeFileSync(join(outDir, name), bytes);
  writeFileSync(join(outDir, `${name}.gz`), gzipSync(bytes, { level: 9 }));
}

const hashOf = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 16);
const marks = { '/*@XTERM_CSS@*/': read(modules, '@xterm', 'xterm', 'css', 'xterm.css') };
const list = [];
for (const asset of assets) {
  const hash = hashOf(asset.bytes);
  const address = `/assets/${asset.name}.${hash}.${asset.ext}`;
  marks[`@${asset.name.toUpperCase()}_URL@`] = address;
  list.push(`${address} ${asset.name} ${hash} ${asset.type}`);
  write(`${asset.name}.${asset.ext}`, asset.bytes);
}
let page = readFileSync(template, 'utf8');
for (const [mark, text] of Object.entries(marks)) {
  if (!page.includes(mark)) throw new Error(`the template lacks ${mark}`);
  page = page.replaceAll(mark, () => text);
}
write('page.html', Buffer.from(page));
list.unshift(`/ page ${hashOf(page)} text/html; charset=utf-8`);
writeFileSync(join(outDir, 'assets.txt'), `${list.join('\n')}\n`);
