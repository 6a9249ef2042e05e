// kelvara-report as WebAssembly, run by node's built-in WASI:
//   node kelvara-report.mjs [--json] [--ci] [--] A B C D | --batch FILE [--ci]
// Standard input, output and error and the exit status are the command's.
// Files named on the command line are reached through the whole file system
// ("/"); the program starts in the current folder (PWD), for relative names.
import { readFile } from 'node:fs/promises';
import process from 'node:process';
import { WASI } from 'node:wasi';

// node marks WASI as experimental with a warning on standard error, which
// would mix with the command's own messages.
process.removeAllListeners('warning');

const wasi = new WASI({
  version: 'preview1',
  args: ['kelvara-report', ...process.argv.slice(2)],
  env: { PWD: process.cwd() },
  preopens: { '/': '/' },
  returnOnExit: true,
});
const bytes = await readFile(new URL('kelvara-report.wasm', import.meta.url));
const instance = await WebAssembly.instantiate(await WebAssembly.compile(bytes),
                                               wasi.getImportObject());
process.exitCode = wasi.start(instance);
