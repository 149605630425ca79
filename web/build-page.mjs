// Builds the reading room's one-file page: the template with the terminal
// (xterm.js and its canvas renderer), its stylesheet, the code page 437
// font and the music worklet (libopenmpt in WebAssembly) written into it,
// plus a gzip copy. Usage:
//   node build-page.mjs NODE_MODULES TEMPLATE SCRIPT FONT OUT.html OUT.html.gz
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join } from 'node:path';

const [modules, template, script, font, out, outGz] = process.argv.slice(2);
if (!outGz) {
  console.error('usage: node build-page.mjs NODE_MODULES TEMPLATE SCRIPT FONT OUT.html OUT.html.gz');
  process.exit(2);
}
const read = (...parts) => readFileSync(join(...parts), 'utf8');

// Inline script must not close its own element.
const inlineScript = (text) => text.replaceAll('</script', '<\\/script');

// The worklet is one module: the libopenmpt build and the processor that
// imports it, joined so that a blob URL can hold both.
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

const parts = {
  '/*@XTERM_CSS@*/': read(modules, '@xterm', 'xterm', 'css', 'xterm.css'),
  '/*@XTERM_JS@*/': inlineScript(read(modules, '@xterm', 'xterm', 'lib', 'xterm.js')),
  '/*@CANVAS_JS@*/': inlineScript(read(modules, '@xterm', 'addon-canvas', 'lib', 'addon-canvas.js')),
  '@FONT_BASE64@': readFileSync(font).toString('base64'),
  '@WORKLET_BASE64@': Buffer.from(worklet()).toString('base64'),
  '/*@PAGE_JS@*/': inlineScript(readFileSync(script, 'utf8')),
};
let page = readFileSync(template, 'utf8');
for (const [mark, text] of Object.entries(parts)) {
  if (!page.includes(mark)) throw new Error(`the template lacks ${mark}`);
  page = page.replace(mark, () => text);
}
writeFileSync(out, page);
writeFileSync(outGz, gzipSync(page, { level: 9 }));
