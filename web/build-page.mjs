// Writes kelvara.html: the page template with its style sheet, its script,
// the help text, the licence notices and the engine module (gzip, then
// base64: the browser reads the page's text a third as long as the module
// itself would make it) put in, one file.
//   node build-page.mjs OUT.html ENGINE.wasm TEMPLATE.html STYLE.css ENGINE.js HELP.txt VERSION NOTICES SCRIPT.js...
// ENGINE.js, which loads the module and calls it, goes in before the
// SCRIPT.js files, the page's behaviour, which follow one another in the
// order given (the first, the table's, has what the others share).
// The help text's version placeholder becomes VERSION; NOTICES is the
// copyright file that the Debian package installs too.
import { readFileSync, writeFileSync } from 'node:fs';
import { gzipSync, constants } from 'node:zlib';

const [out, wasm, template, style, engineScript, help, version, notices, ...scripts] = process.argv.slice(2);
const read = (file) => readFileSync(file, 'utf8');
const escapeHtml = (text) =>
  text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

const js = scripts.map((script) => read(script).trimEnd()).join('\n');
const engineJs = read(engineScript);
const css = read(style);
if (/<\/script/i.test(js) || /<\/script/i.test(engineJs) || /<\/style/i.test(css)) {
  throw new Error('the script or the style sheet would end its element early');
}
const parts = {
  '@CSS@': css.trimEnd(),
  '@ENGINE_JS@': engineJs.trimEnd(),
  '@JS@': js.trimEnd(),
  '@HELP@': escapeHtml(
    read(help).replace(/\r\n/g, '\n').replaceAll('@KELVARA_VERSION@', version).trimEnd()),
  '@NOTICES@': escapeHtml(read(notices).trimEnd()),
  '@WASM@': gzipSync(readFileSync(wasm), { level: constants.Z_BEST_COMPRESSION }).toString('base64'),
};
let page = read(template);
for (const [mark, text] of Object.entries(parts)) {
  if (page.split(mark).length !== 2) throw new Error(`${mark} must appear once in ${template}`);
  page = page.replace(mark, () => text);
}
writeFileSync(out, page);
