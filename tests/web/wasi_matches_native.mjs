// kelvara-report as WebAssembly (through node's WASI) against the native
// binary: for every case the same standard output, standard error and exit
// status, byte for byte.
//   node wasi_matches_native.mjs NATIVE_BINARY WASI_RUNNER.mjs BATCH_CSV...
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';

const [native, runner, ...batchFiles] = process.argv.slice(2);
const run = (command, args, input) => {
  const result = spawnSync(command, args, { input: input ?? '', maxBuffer: 1 << 26 });
  if (result.error) throw result.error;
  return { status: result.status, out: result.stdout, err: result.stderr };
};

const tables = [
  ['45', '15', '20', '30'],
  ['5', '', '', ''],             // three warnings, then the report
  ['', '', '', ''],              // stops
  ['0', '0', '0', '0'],
  ['10', '0', '5', '5'],         // a zero cell
  ['3', '-3', '4', '4'],         // pasted negative: zero row total
  ['1', '1', '2.5', '7.9'],      // pasted fractions: d truncated
  ['999999', '1', '0', '999999'],
  ['1', '999999', '999999', '1'],
  ['20', '80', '10', '90'],
  ['12abc', ' 7', '+3', '0x10'],
  ['1e400', '1', '1', '1'],      // an infinite cell
  ['1e-400', '-0', '3', '4'],
  ['\u00e9', '1', '2', '3'],     // not ASCII
  ['0', '0', '0', '5'],
  ['9007199254740993', '1', '1', '1'],
];
const random = (() => {
  let state = 0x9e3779b9;  // a fixed seed: the same cases on every run
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
})();
for (let i = 0; i < 24; i++) {
  tables.push(Array.from({ length: 4 }, () => {
    const kind = random(6);
    if (kind === 0) return '';
    if (kind === 1) return `${random(10)}.${random(1000)}`;
    return String(random(10 ** (1 + random(6))));
  }));
}

const cases = [];
for (const table of tables) {
  for (const options of [[], ['--json'], ['--ci'], ['--json', '--ci']]) {
    cases.push({ args: [...options, '--', ...table] });
  }
}
for (const args of [['--help'], ['--version'], ['--bogus'], ['1', '2', '3'], ['--batch']]) {
  cases.push({ args });
}
for (const file of batchFiles) {
  const input = readFileSync(file);
  cases.push({ args: ['--batch', '-'], input });
  cases.push({ args: ['--ci', '--batch', '-'], input });
  cases.push({ args: ['--ci', '--batch', file] });
}
cases.push({ args: ['--batch', '/nonexistent/kelvara.csv'] });

for (const { args, input } of cases) {
  const expected = run(native, args, input);
  const got = run(process.execPath, [runner, ...args], input);
  const name = JSON.stringify(args);
  assert.equal(got.status, expected.status, `exit status of ${name}`);
  assert.ok(got.out.equals(expected.out), `standard output of ${name}:\n${got.out}`);
  assert.ok(got.err.equals(expected.err), `standard error of ${name}:\n${got.err}`);
}
console.log(`${cases.length} runs alike`);
