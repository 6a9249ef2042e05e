// kelvara-report as WebAssembly (through node's WASI) against the native
// binary: for every case the same standard output, standard error and exit
// status, byte for byte. Beside the messages, tables and batch files, a
// grid of the analyses at many levels: each proportion method on random
// tables (text and JSON), paired comparisons, plans, the ROC analysis, and
// the pooling of several data sets with both models; and the largest inputs
// the page takes (1,000 studies to pool, a million batch rows).
//   node wasi_matches_native.mjs NATIVE_BINARY WASI_RUNNER.mjs DATA_FOLDER BATCH_CSV...
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { closeSync, mkdtempSync, openSync, readFileSync, readSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [native, runner, dataFolder, ...batchFiles] = process.argv.slice(2);
const scratch = mkdtempSync(join(tmpdir(), 'kelvara-wasi-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

// The output of the largest batches (a gigabyte and more) goes to a file and
// is compared by its SHA-256 and its count of lines, so that neither run has
// to hold it in memory.
const digestOf = (path) => {
  const hash = createHash('sha256');
  const chunk = Buffer.alloc(1 << 22);
  const fd = openSync(path, 'r');
  let lines = 0;
  for (let n; (n = readSync(fd, chunk, 0, chunk.length, null)) > 0;) {
    const part = chunk.subarray(0, n);
    hash.update(part);
    for (let i = part.indexOf(10); i !== -1; i = part.indexOf(10, i + 1)) lines++;
  }
  closeSync(fd);
  rmSync(path);
  return { digest: hash.digest(), lines };
};
let outputs = 0;
const run = (command, args, input, toFile) => {
  if (toFile) {
    const path = join(scratch, `output-${outputs++}`);
    const fd = openSync(path, 'w');
    const result = spawnSync(command, args, { input: input ?? '', stdio: ['pipe', fd, 'pipe'] });
    closeSync(fd);
    if (result.error) throw result.error;
    const { digest, lines } = digestOf(path);
    return { status: result.status, out: digest, err: result.stderr, lines };
  }
  const result = spawnSync(command, args, { input: input ?? '', maxBuffer: 1 << 28 });
  if (result.error) throw result.error;
  const out = result.stdout;
  let lines = 0;
  for (let i = out.indexOf(10); i !== -1; i = out.indexOf(10, i + 1)) lines++;
  return { status: result.status, out, err: result.stderr, lines };
};

const random = (() => {
  let state = 0x9e3779b9;  // a fixed seed: the same cases on every run
  return (n) => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state % n;
  };
})();

const cases = [];

// Messages, odd cells and random tables, with and without intervals.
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
for (let i = 0; i < 24; i++) {
  tables.push(Array.from({ length: 4 }, () => {
    const kind = random(6);
    if (kind === 0) return '';
    if (kind === 1) return `${random(10)}.${random(1000)}`;
    return String(random(10 ** (1 + random(6))));
  }));
}
for (const table of tables) {
  for (const options of [[], ['--json'], ['--ci'], ['--json', '--ci']]) {
    cases.push({ args: [...options, '--', ...table] });
  }
}
for (const args of [['--help'], ['--version'], ['--bogus'], ['1', '2', '3'], ['--batch']]) {
  cases.push({ args });
}

// Every method at levels from 0.5 to 0.999 on random tables, small counts
// to counts near 1e15, where the exact and Jeffreys limits are hardest.
const levels = ['0.5', '0.6827', '80%', '0.9', '0.95', '97.5%', '0.99', '0.995', '0.999'];
const methods = ['wilson', 'wilson-cc', 'exact', 'jeffreys', 'agresti-coull'];
const count = () => String(random(10 ** (1 + random(random(4) === 0 ? 15 : 5))));
for (const level of levels) {
  for (const method of methods) {
    for (let i = 0; i < 3; i++) {
      const table = [count(), count(), count(), count()];
      const options = ['--ci', '--level', level, '--method', method];
      cases.push({ args: [...options, '--', ...table] });
      cases.push({ args: ['--json', ...options, '--pretest', '0.2', '--', ...table] });
    }
  }
}
cases.push({ args: ['--ci', '--method', 'exact', '--', '909494977497762', '19989954995524', '9494', '4'] });
cases.push({ args: ['--json', '--ci', '--method', 'jeffreys', '--', '3000000000000000', '1', '2', '6000000000000000'] });

// Paired comparisons, one and a batch.
for (const level of ['0.5', '0.8', '0.95', '0.99', '0.999']) {
  for (const method of methods) {
    const counts = Array.from({ length: 8 }, () => String(random(10 ** (1 + random(4)))));
    cases.push({ args: ['--paired', '--level', level, '--method', method, '--', ...counts] });
    cases.push({ args: ['--paired', '--json', '--level', level, '--method', method, '--', ...counts] });
  }
}
cases.push({ args: ['--paired', '--json', '--', '1000000000', '200000000', '300000001', '500000000',
                    '100000000', '400000000', '200000000', '1000000000'] });
const pairedRows = Array.from({ length: 200 }, () =>
  Array.from({ length: 8 }, () => String(random(10 ** (1 + random(5))))).join(',')).join('\n');
for (const level of ['0.9', '0.99']) {
  cases.push({ args: ['--paired', '--batch', '-', '--level', level], input: pairedRows });
}

// Plans of each kind.
for (const level of ['0.8', '0.9', '0.95', '0.99', '0.999']) {
  for (const json of [[], ['--json']]) {
    const plan = (kind, ...rest) => cases.push({ args: ['--plan', kind, ...json, '--level', level, ...rest] });
    plan('precision', '--sensitivity', '0.9', '--specificity', '0.85', '--width', '0.05', '--prevalence', '0.2');
    plan('exact', '--sensitivity', '0.9', '--minimum', '0.8', '--power', '0.8');
    plan('paired', '--sensitivity', '0.8', '--specificity', '0.9', '--sensitivity2', '0.9',
         '--specificity2', '0.85', '--prevalence', '0.3', '--power', '0.9');
    plan('auc', '--auc', '0.85', '--width', '0.05', '--ratio', '2');
    plan('auc', '--auc', '0.8', '--minimum', '0.7', '--power', '0.8');
  }
}

// Studies to pool: a study's counts drawn around a sensitivity and a
// specificity of its own.
const studies = (n) => {
  const rows = ['study,TP,FP,FN,TN'];
  for (let i = 0; i < n; i++) {
    const diseased = 5 + random(200);
    const healthy = 5 + random(400);
    const tp = Math.round(diseased * (0.6 + random(35) / 100));
    const tn = Math.round(healthy * (0.55 + random(40) / 100));
    rows.push(`S${i + 1},${tp},${healthy - tn},${diseased - tp},${tn}`);
  }
  return `${rows.join('\n')}\n`;
};
const poolFiles = [join(dataFolder, 'telomerase.csv'), join(dataFolder, 'kearon1998.csv')];
for (const n of [5, 15, 40]) {
  const file = join(scratch, `studies_${n}.csv`);
  writeFileSync(file, studies(n));
  poolFiles.push(file);
}
for (const file of poolFiles) {
  for (const model of ['glmm', 'reitsma']) {
    for (const level of ['0.9', '0.95', '0.99']) {
      cases.push({ args: ['--pool', file, '--model', model, '--level', level] });
      cases.push({ args: ['--pool', file, '--json', '--model', model, '--level', level,
                          '--method', 'exact', '--pretest', '0.3'] });
    }
    for (const plot of ['forest', 'sroc']) {
      cases.push({ args: ['--pool', file, '--model', model, '--svg', plot] });
    }
  }
}
// A covariate: Kearon's symptomatic and asymptomatic patients (two levels),
// and a continuous one.
const kearon = join(dataFolder, 'kearon1998.csv');
for (const model of ['glmm', 'reitsma']) {
  for (const extra of [[], ['--json'], ['--separate'], ['--json', '--baseline', 'asymptomatic']]) {
    cases.push({ args: ['--pool', kearon, '--covariate', 'patients', '--model', model, ...extra],
                 succeeds: true });
  }
}
const withPrevalence = studies(24).trim().split('\n').map((line, i) =>
  `${line},${i === 0 ? 'prevalence' : (0.05 + random(60) / 100).toFixed(2)}`);
const continuous = join(scratch, 'studies_prevalence.csv');
writeFileSync(continuous, `${withPrevalence.join('\n')}\n`);
for (const model of ['glmm', 'reitsma']) {
  cases.push({ args: ['--pool', continuous, '--covariate', 'prevalence', '--model', model, '--json'],
               succeeds: true });
}

// The ROC analysis of a marker and a score.
const rocRows = ['id,outcome,marker,score,site'];
for (let i = 0; i < 120; i++) {
  const sick = random(3) === 0;
  rocRows.push(`${i + 1},${sick ? 'yes' : 'no'},${random(40) + (sick ? 12 : 0)}.${random(10)},${random(9) + (sick ? 2 : 0)},${random(2) ? 'north' : 'south'}`);
}
const rocFile = join(scratch, 'roc.csv');
writeFileSync(rocFile, `${rocRows.join('\n')}\n`);
for (const level of ['0.8', '0.95', '0.999']) {
  for (const json of [[], ['--json']]) {
    cases.push({ args: ['--roc', rocFile, ...json, '--reference', 'outcome', '--positive', 'yes',
                        '--level', level, '--method', 'jeffreys'] });
    cases.push({ args: ['--roc', rocFile, ...json, '--reference', 'outcome', '--positive', 'yes',
                        '--test', 'marker', '--test', 'score', '--level', level] });
    cases.push({ args: ['--roc', rocFile, ...json, '--reference', 'outcome', '--positive', 'yes',
                        '--test', 'marker', '--test', 'score', '--group', 'site', '--level', level] });
  }
}
for (const plot of ['roc', 'dot', 'criterion']) {
  cases.push({ args: ['--roc', rocFile, '--reference', 'outcome', '--positive', 'yes',
                      '--test', 'marker', '--svg', plot], succeeds: true });
}

// The batch files, and the largest inputs the page takes.
for (const file of batchFiles) {
  const input = readFileSync(file);
  cases.push({ args: ['--batch', '-'], input });
  cases.push({ args: ['--ci', '--batch', '-'], input });
  cases.push({ args: ['--ci', '--batch', file] });
  cases.push({ args: ['--ci', '--level', '0.9', '--method', 'exact', '--batch', file] });
}
cases.push({ args: ['--batch', '/nonexistent/kelvara.csv'] });
const thousand = join(scratch, 'studies_1000.csv');
writeFileSync(thousand, studies(1000));
// As the page pools them: the fit without leave-one-out (which --json adds,
// a refit per study).
cases.push({ args: ['--pool', thousand], succeeds: true });
cases.push({ args: ['--pool', thousand, '--model', 'reitsma'], succeeds: true });
const millionRows = [];
for (let i = 0; i < 1000000; i++) {
  millionRows.push(`t${i},${random(5000)},${random(5000)},${random(5000)},${random(5000)}`);
}
const million = join(scratch, 'million.csv');
writeFileSync(million, `id,a,b,c,d\n${millionRows.join('\n')}\n`);
cases.push({ args: ['--batch', million], succeeds: true, lines: 1000001, toFile: true });
// With the intervals, three times the bytes: the first 100,000 rows.
const hundredThousand = join(scratch, 'hundred_thousand.csv');
writeFileSync(hundredThousand, `id,a,b,c,d\n${millionRows.slice(0, 100000).join('\n')}\n`);
cases.push({ args: ['--ci', '--batch', hundredThousand], succeeds: true, lines: 100001, toFile: true });

let failures = 0;
for (const { args, input, succeeds, lines, toFile } of cases) {
  const expected = run(native, args, input, toFile);
  const got = run(process.execPath, [runner, ...args], input, toFile);
  const name = JSON.stringify(args);
  try {
    if (succeeds) assert.equal(expected.status, 0, `native exit status of ${name}`);
    if (lines) assert.equal(expected.lines, lines, `lines of ${name}`);
    assert.equal(got.status, expected.status, `exit status of ${name}`);
    assert.ok(got.out.equals(expected.out), `standard output of ${name}:\n${got.out.subarray(0, 4000)}`);
    assert.ok(got.err.equals(expected.err), `standard error of ${name}:\n${got.err.subarray(0, 4000)}`);
  } catch (error) {
    failures++;
    console.error(error.message);
  }
}
console.log(`${cases.length - failures} passed, ${failures} failed`);
process.exitCode = failures === 0 ? 0 : 1;
