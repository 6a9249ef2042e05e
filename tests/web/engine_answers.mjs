// The page's engine outside a browser: engine.js with kelvara-page.wasm,
// in node, answers requests as kelvara-report answers the same options.
// For every table and choice: the answer, without the members the page
// adds, is the object --json writes; each result table's rows, laid out in
// the command line's columns, are its --ci and --pretest lines; and a
// request that cannot be answered gets a sentence, not a crash. The same
// for the comparison of two tests (--paired), the study plans (--plan),
// pooling (--pool) and ROC analysis (--roc). The command
// is the WASI one (kelvara-report.mjs), whose arithmetic is the module's:
// Boost.Math's long double is wider in WebAssembly than on x86-64, which
// moves the last digit of some unrounded numbers.
//   node engine_answers.mjs ENGINE.js KELVARA_PAGE.wasm WASI_RUNNER.mjs
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';

const [engineScript, wasm, runner] = process.argv.slice(2);
const KelvaraEngine = createRequire(import.meta.url)(resolve(engineScript));
const engine = await KelvaraEngine.instantiate(await WebAssembly.compile(readFileSync(wasm)));

const nativeRun = (args) => {
  const result = spawnSync(process.execPath, [runner, ...args], { encoding: 'utf8' });
  if (result.error) throw result.error;
  return result.stdout;
};

// The lines of a section in the command line's text: those after the
// column titles up to the next empty line.
function sectionLines(text, heading) {
  const lines = text.split('\r\n');
  const start = lines.indexOf(heading);
  assert.ok(start >= 0, `no section "${heading}" in\n${text}`);
  const rows = [];
  for (let i = start + 4; i < lines.length && lines[i] !== ''; i++) rows.push(lines[i]);
  return { conditions: lines[start + 1], rows };
}

// A result table's row laid out as the command line's text writes it.
function rowLine(table, row) {
  const cell = (c) => (c === null ? '' : c.text);
  let line = row.label.padEnd(44) + cell(row.estimate).padStart(13);
  if (row.lower !== null || row.upper !== null) line += cell(row.lower).padStart(13) + cell(row.upper).padStart(13);
  if (table.columns.includes('Method')) return `${line}  ${row.method}${row.note ? `; ${row.note}` : ''}`;
  return row.note ? `${line}  ${row.note}` : line;
}

const pageMembers = ['tables', 'pretestText', 'pretestError', 'nomogram', 'nomogramNotes'];
const tables = [
  ['45', '15', '20', '30'], ['5', '', '', ''], ['', '', '', ''], ['10', '0', '5', '5'],
  ['999999', '1', '0', '999999'], ['1', '1', '2.5', '7.9'],
];
const choices = [
  {}, { level: '0.9', method: 'exact' }, { level: '0.99', method: 'jeffreys' },
  { level: '97.5%', method: 'agresti-coull' }, { method: 'wilson-cc' },
];
let checked = 0;
for (const cells of tables) {
  for (const choice of choices) {
    for (const pretest of [undefined, 0.12]) {
      const request = { analysis: 'table', cells, intervals: true, ...choice };
      const args = ['--json', '--ci'];
      if (choice.level) args.push('--level', choice.level);
      if (choice.method) args.push('--method', choice.method);
      if (pretest !== undefined) {
        request.pretest = pretest;
        args.push('--pretest', String(pretest));
      }
      const name = JSON.stringify(request);
      const answer = engine.answer(request);
      const json = Object.fromEntries(Object.entries(answer).filter(([key]) => !pageMembers.includes(key)));
      assert.deepEqual(json, JSON.parse(nativeRun([...args, '--', ...cells])), `--json of ${name}`);

      const text = nativeRun([...args.slice(1), '--', ...cells]);
      assert.equal(answer.tables.length, answer.report === null ? 0 : 1 + (pretest === undefined ? 0 : 1), name);
      for (const table of answer.tables) {
        const expected = sectionLines(text, table.heading);
        assert.equal(table.conditions, expected.conditions, `conditions of ${table.key}, ${name}`);
        assert.deepEqual(table.rows.map((row) => rowLine(table, row)), expected.rows, `${table.key} rows of ${name}`);
        // A number's text is its value as the engine shows it.
        for (const row of table.rows) {
          for (const cell of [row.estimate, row.lower, row.upper]) {
            if (cell?.value !== undefined && cell.value !== null && /^-?\d+\.\d{4}$/.test(cell.text)) {
              assert.ok(Math.abs(cell.value - Number(cell.text)) <= 0.00005 + 1e-12, `${cell.text} ${cell.value}`);
            }
          }
        }
      }
      if (pretest !== undefined && answer.report !== null) {
        assert.equal(answer.pretestText, '12');
        assert.equal(answer.pretestError, '');
        assert.ok(answer.nomogram.startsWith('<svg'), 'nomogram');
      }
      checked++;
    }
  }
}

// The pre-test probability as the page's field gives it: a percent text,
// the table's prevalence, or a text that is no probability.
const prevalence = engine.answer({ analysis: 'table', cells: ['45', '15', '20', '30'], pretest: 'prevalence' });
assert.equal(prevalence.tables[0].rows[0].estimate.value, 65 / 110);
const typed = engine.answer({ analysis: 'table', cells: ['45', '15', '20', '30'], pretest: '12%' });
assert.equal(typed.pretestText, '12%');
assert.equal(typed.tables[0].rows[0].estimate.value, 0.12);
const refused = engine.answer({ analysis: 'table', cells: ['45', '15', '20', '30'], pretest: '100' });
assert.match(refused.pretestError, /^The pre-test probability must lie between 0% and 100%/);
assert.deepEqual(refused.tables, []);

// Two tests on the same patients: the answer, without the page's members,
// is the object --paired --json writes for the same counts and choices; its
// result tables are the lines of --paired's text; the ROC picture is there.
const pairedTables = [
  ['473', '29', '81', '25', '22', '46', '44', '151'], ['9', '3', '0', '20', '1', '2', '3', '4'],
  ['36', '12', '2', '0', '5', '0', '0', '5'], ['1', '0', '0', '0', '0', '0', '0', '1'],
];
for (const cells of pairedTables) {
  for (const choice of choices) {
    const request = { analysis: 'paired', cells, ...choice };
    const args = ['--paired'];
    if (choice.level) args.push('--level', choice.level);
    if (choice.method) args.push('--method', choice.method);
    const name = JSON.stringify(request);
    const answer = engine.answer(request);
    const json = Object.fromEntries(Object.entries(answer).filter(([key]) => !['tables', 'roc'].includes(key)));
    assert.deepEqual(json, JSON.parse(nativeRun(['--json', ...args, '--', ...cells])), `--paired --json of ${name}`);
    const text = nativeRun([...args, '--', ...cells]);
    assert.equal(answer.tables.length, 3, name);
    for (const table of answer.tables) {
      assert.ok(text.includes(`${table.heading}\r\n${table.conditions}\r\n`), `${table.key} of ${name}`);
      for (const row of table.rows) assert.ok(text.includes(row.label), `${row.label} in ${table.key} of ${name}`);
    }
    assert.ok(answer.roc.startsWith('<svg'), `roc of ${name}`);
    checked++;
  }
}

// The study plans: the answer, without the plot, is the object --plan
// --json writes for the same inputs, given as numbers or as texts.
const plans = [
  ['precision', { sensitivity: 0.9, specificity: 0.85, prevalence: 0.1, width: 0.05 }],
  ['precision', { specificity: '80%', prevalence: '0.3', width: '0.1', level: '0.9' }],
  ['exact', { sensitivity: 0.9, minimum: 0.8, power: 0.8 }],
  ['exact', { specificity: '0.95', minimum: '0.9', power: '0.9', level: '99%' }],
  ['paired', { sensitivity: 0.8, sensitivity2: 0.9, power: 0.8, prevalence: 0.3 }],
  ['paired', { specificity: 0.7, specificity2: 0.8, discordant: 0.2, power: 0.9, prevalence: 0.4, level: 0.9 }],
  ['auc', { auc: 0.8, width: 0.05 }],
  ['auc', { auc: '0.85', power: '90%', minimum: '0.7', ratio: '2', level: '0.9' }],
  ['auc-paired', { auc: 0.8, auc2: 0.9, correlation: 0.5, power: 0.8 }],
  ['auc-paired', { auc: '0.75', auc2: '0.7', correlation: '-0.2', power: '90%', ratio: '1.5', level: '0.9' }],
];
for (const [plan, inputs] of plans) {
  const request = { analysis: 'plan', plan, ...inputs };
  const args = ['--json', '--plan', plan, ...Object.entries(inputs).flatMap(([key, v]) => [`--${key}`, String(v)])];
  const answer = engine.answer(request);
  const { plot, ...json } = answer;
  assert.deepEqual(json, JSON.parse(nativeRun(args)), `--plan of ${JSON.stringify(request)}`);
  assert.ok(plot.startsWith('<svg'), `plot of ${JSON.stringify(request)}`);
  checked++;
}

// Pooling: the answer, without the page's members, is the object --pool
// --json writes for the same rows (from standard input) and choices; the
// leave-one-out, off by default in a request, is asked for as the command
// line gives it. Bad rows: the command line's message for each.
const poolRun = (args, input) => {
  const result = spawnSync(process.execPath, [runner, '--pool', '-', ...args], { input, encoding: 'utf8' });
  if (result.error) throw result.error;
  return result;
};
const telomerase = 'id,a,b,c,d\n1,25,1,8,25\n2,17,3,4,11\n3,88,16,16,31\n4,16,3,10,80\n5,40,1,17,137\n' +
                   '6,38,6,9,24\n7,23,0,19,12\n8,27,2,6,18\n9,14,3,3,29\n10,37,22,7,7\n';
const poolPageMembers = ['tables', 'forest', 'sroc', 'pretestError'];
for (const [csv, model, choice, pretest] of [
  [telomerase, 'glmm', {}, undefined], [telomerase, 'reitsma', { level: '0.9', method: 'exact' }, 0.2],
  ['25,1,8,25\r\n17,3,4,11\r\n88,16,16,31\r\n', 'glmm', { method: 'jeffreys' }, 0.5],
]) {
  const request = { analysis: 'pool', csv, model, leaveOneOut: true, ...choice };
  const args = ['--json', '--model', model];
  if (choice.level) args.push('--level', choice.level);
  if (choice.method) args.push('--method', choice.method);
  if (pretest !== undefined) {
    request.pretest = pretest;
    args.push('--pretest', String(pretest));
  }
  const answer = engine.answer(request);
  const json = Object.fromEntries(Object.entries(answer).filter(([key]) => !poolPageMembers.includes(key)));
  assert.deepEqual(json, JSON.parse(poolRun(args, csv).stdout), `--pool of ${JSON.stringify(request)}`);
  assert.ok(answer.forest.startsWith('<svg') && answer.sroc.startsWith('<svg'), 'the pooling\'s drawings');
  checked++;
}
const badCsv = 'id,a,b,c,d\n1,25,1,8,25\nsecond,17,x,4,11\n3,88,16,16,31\n4,1,2\n5,1,2,3,-4\n';
const bad = engine.answer({ analysis: 'pool', csv: badCsv });
assert.deepEqual(bad.badRows.map((row) => `line ${row.line}: ${row.message}`),
                 poolRun([], badCsv).stderr.trim().split('\n').map((line) => line.replace(/^kelvara-report: /, '')));

// Pooling with a covariate: the answer, without the page's members, is the
// object --pool --covariate --json writes for the same rows and choices; a
// baseline that is no level gets the command line's sentence, a name that
// is no column a sentence naming it (the command line exits 3 for both).
const settingRows = [['P1', 20, 5, 10, 65, 'primary', 2001], ['H1', 45, 6, 5, 80, 'hospital', 2005],
                     ['P2', 15, 8, 9, 70, 'primary', 2001], ['H2', 38, 10, 4, 60, 'hospital', 2005],
                     ['P3', 30, 12, 14, 90, 'primary', 2003], ['H3', 50, 4, 8, 95, 'hospital', 2007]];
const covariateCsv = (column) => [`id,a,b,c,d,${column}`,
  ...settingRows.map((row) => [...row.slice(0, 5), row[column === 'setting' ? 5 : 6]].join(','))].join('\n');
for (const [column, choices, args] of [
  ['setting', {}, []],
  ['setting', { categorical: true, baseline: 'hospital', separate: true }, ['--categorical', '--baseline', 'hospital', '--separate']],
  ['year', { model: 'reitsma' }, ['--model', 'reitsma']],
]) {
  const csv = covariateCsv(column);
  const answer = engine.answer({ analysis: 'pool', csv, leaveOneOut: true, covariate: column, ...choices });
  const json = Object.fromEntries(Object.entries(answer).filter(([key]) => !poolPageMembers.includes(key)));
  assert.deepEqual(json, JSON.parse(poolRun(['--json', '--covariate', column, ...args], csv).stdout),
                   `--pool --covariate of ${JSON.stringify(choices)}`);
  assert.deepEqual(answer.tables.slice(2).map((table) => table.heading),
                   column === 'year' ? ['Meta-Regression on year', 'Tests of the Covariate and Heterogeneity']
                     : ['Pooled Estimates by setting', 'Levels against the Baseline "' + (choices.baseline ?? 'primary') + '"',
                        'Tests of the Covariate and Heterogeneity']);
  // The plots are drawn by the covariate, as --svg draws them with it.
  for (const plot of ['forest', 'sroc']) {
    assert.equal(answer[plot], poolRun(['--svg', plot, '--covariate', column, ...args], csv).stdout.trimEnd(),
                 `the ${plot} plot by ${column}`);
  }
  checked++;
}
const notLevel = poolRun(['--covariate', 'setting', '--baseline', 'rural'], covariateCsv('setting'));
assert.equal(notLevel.status, 3);
assert.deepEqual(engine.answer({ analysis: 'pool', csv: covariateCsv('setting'), covariate: 'setting', baseline: 'rural' }),
                 { error: notLevel.stderr.trim().replace(/^kelvara-report: /, '') });
assert.equal(poolRun(['--covariate', 'country'], covariateCsv('setting')).status, 3);
assert.deepEqual(engine.answer({ analysis: 'pool', csv: covariateCsv('setting'), covariate: 'country' }),
                 { error: 'No column is named "country": a header line must name the covariate.' });

// ROC analysis: the answer, without the page's members, is the object
// --roc --json writes for the same patients (from standard input) and
// options; a file that cannot be analysed gets the command line's sentence.
const rocRun = (args, input) => {
  const result = spawnSync(process.execPath, [runner, '--roc', '-', ...args], { input, encoding: 'utf8' });
  if (result.error) throw result.error;
  return result;
};
// Hanley & McNeil's CT ratings (1 to 5) of 58 normal and 51 abnormal images.
const ctRatings = 'id,abnormal,rating\n' + [[0, [33, 6, 6, 11, 2]], [1, [3, 2, 2, 11, 33]]]
  .flatMap(([abnormal, counts]) => counts.flatMap((n, i) => Array(n).fill(`${abnormal},${i + 1}`)))
  .map((row, i) => `${i + 1},${row}\n`).join('');
// Two tests on labelled patients, with missing values in one group only,
// ties across the groups and a test where lower values suggest the disorder.
const labelled = 'ID,marker,outcome,score\r\n' + Array.from({ length: 40 }, (_, i) => {
  const sick = i % 3 === 0;
  const marker = i % 7 === 0 && sick ? 'NA' : String(((i * 37) % 11) / 2 + (sick ? 2 : 0));
  const score = String(Math.round(((i * 13) % 9) - (sick ? 3 : 0)));
  return `${i + 1}, ${marker} ,${sick ? 'ill' : 'well'},${score}\r\n`;
}).join('');
// Three tests in three centres, one of which has no patient with the
// disorder; a value missing in one test, ties within and across the tests.
const centres = 'id,outcome,a,b,c,centre\n' + Array.from({ length: 45 }, (_, i) => {
  const centre = ['east', 'west', 'mid'][i % 3];
  const sick = centre !== 'mid' && (i * 7) % 4 < 2;
  const c = i === 10 ? 'NA' : String((i * 5) % 4 + (sick ? 1 : 0));
  return `${i + 1},${sick ? 1 : 0},${((i * 3) % 8) + (sick ? 2 : 0)},${(i * 11) % 6 + (sick ? 1.5 : 0)},${c},${centre}\n`;
}).join('');
const rocPageMembers = ['tables', 'text', 'curveSvg', 'dotSvg', 'criterionSvg', 'cutoffPairs'];
for (const [csv, request, args] of [
  [ctRatings, {}, []],
  [ctRatings, { level: '0.9', method: 'exact', criteria: true, aucInterval: 'logit', bands: 'rating=2,3,4,5',
                pretest: '0.3', prevalence: '0.2', costRatio: '2' },
   ['--level', '0.9', '--method', 'exact', '--criteria', '--auc-interval', 'logit', '--bands', 'rating=2,3,4,5',
    '--pretest', '0.3', '--prevalence', '0.2', '--cost-ratio', '2']],
  [ctRatings, { aucInterval: 'hanley-mcneil', partialAuc: 'specificity:0.8:1', direction: 'lower' },
   ['--auc-interval', 'hanley-mcneil', '--partial-auc', 'specificity:0.8:1', '--direction', 'lower']],
  [labelled, { reference: 'outcome', positive: 'ill', direction: ['score=lower'], criteria: true,
               bands: ['marker=2,4', 'score=-2,0,2'], method: 'jeffreys' },
   ['--reference', 'outcome', '--positive', 'ill', '--direction', 'score=lower', '--criteria',
    '--bands', 'marker=2,4', '--bands', 'score=-2,0,2', '--method', 'jeffreys']],
  [labelled, { reference: 'outcome', positive: 'well', tests: ['score'] },
   ['--reference', 'outcome', '--positive', 'well', '--test', 'score']],
  [centres, { tests: ['c', 'a', 'b'], group: 'centre', level: '0.9' },
   ['--test', 'c', '--test', 'a', '--test', 'b', '--group', 'centre', '--level', '0.9']],
  [centres, { tests: ['b', 'c'], group: 'centre', direction: 'c=lower' },
   ['--test', 'b', '--test', 'c', '--group', 'centre', '--direction', 'c=lower']],
]) {
  const answer = engine.answer({ analysis: 'roc', csv, ...request });
  const json = Object.fromEntries(Object.entries(answer).filter(([key]) => !rocPageMembers.includes(key)));
  const expected = rocRun(['--json', ...args], csv);
  assert.equal(expected.status, 0, expected.stderr);
  assert.deepEqual(json, JSON.parse(expected.stdout), `--roc ${args.join(' ')}`);
  // The page's result tables are those of the text report, test by test.
  const text = rocRun(args, csv).stdout;
  for (const table of answer.tables) {
    assert.ok(text.includes(`${table.heading}\r\n${table.conditions}\r\n`), `${table.heading} of --roc ${args.join(' ')}`);
  }
  checked++;
}
// Two tests at their cut-offs: the eight counts, tallied here (test 1 the
// earlier column, whatever the order of the cut-offs), are those whose
// comparison --roc with the two cut-offs writes; with one cut-off or three
// there is no pair.
const centreRows = centres.trim().split('\n').slice(1).map((line) => line.split(','));
for (const [cutoffs, direction] of [[['c=2', 'a=4'], []], [['a=3.5', 'b=2'], ['b=lower']]]) {
  const tests = ['a', 'b', 'c'];
  const answer = engine.answer({ analysis: 'roc', csv: centres, tests, cutoff: cutoffs, direction });
  const cut = Object.fromEntries(cutoffs.map((text) => text.split('=')).map(([name, v]) => [name, Number(v)]));
  const [first, second] = tests.filter((name) => name in cut);
  const column = { a: 2, b: 3, c: 4 };
  const positive = (row, name) => (direction.includes(`${name}=lower`) ? Number(row[column[name]]) <= cut[name]
    : Number(row[column[name]]) >= cut[name]);
  const counts = { s11: 0, s10: 0, s01: 0, s00: 0, r11: 0, r10: 0, r01: 0, r00: 0 };
  for (const row of centreRows.filter((r) => r[column[first]] !== 'NA' && r[column[second]] !== 'NA')) {
    counts[`${row[1] === '1' ? 's' : 'r'}${positive(row, first) ? 1 : 0}${positive(row, second) ? 1 : 0}`]++;
  }
  assert.deepEqual(answer.cutoffPairs, { test1: first, test2: second, counts: Object.values(counts) }, cutoffs.join(' '));
  const args = [...tests.flatMap((name) => ['--test', name]), ...cutoffs.flatMap((text) => ['--cutoff', text]),
                ...direction.flatMap((text) => ['--direction', text])];
  const paired = rocRun(['--json', ...args], centres);
  assert.equal(paired.status, 0, paired.stderr);
  assert.deepEqual(JSON.parse(paired.stdout), JSON.parse(nativeRun(['--paired', '--json', '--', ...Object.values(counts).map(String)])),
                   `--roc ${args.join(' ')} is --paired of the counts`);
  checked++;
}
for (const cutoff of [['a=3'], ['a=3', 'b=2', 'c=1']]) {
  const answer = engine.answer({ analysis: 'roc', csv: centres, tests: ['a', 'b', 'c'], cutoff });
  assert.ok(answer.tests.length === 3 && answer.cutoffPairs === undefined, cutoff.join(' '));
}

// Bad files: the command line's message, which names the line.
for (const [csv, request, args] of [
  [ctRatings.replace('\n5,0,1\n', '\n5,2,1\n'), {}, []],
  [labelled.replace(' 0.5 ', 'x'), { reference: 'outcome', positive: 'ill' }, ['--reference', 'outcome', '--positive', 'ill']],
  [ctRatings.replaceAll(',1,', ',0,'), {}, []],
  [ctRatings, { tests: ['nothing'] }, ['--test', 'nothing']],
]) {
  const result = rocRun(args, csv);
  assert.notEqual(result.status, 0, `--roc ${args.join(' ')} refuses the file`);
  const answer = engine.answer({ analysis: 'roc', csv, ...request });
  assert.equal(typeof answer.error, 'string', JSON.stringify(answer).slice(0, 200));
  const said = (result.stderr + result.stdout).replace(/^kelvara-report: /gm, '');
  const core = answer.error.replace(/^Nothing is analysed: /, '');
  assert.ok(said.includes(core), `"${core}" in "${said}"`);
}

// An input out of range: the command line's sentence.
for (const [plan, inputs] of [
  ['precision', { sensitivity: 0.9, prevalence: 0.1, width: 0 }],
  ['exact', { sensitivity: 0.8, minimum: 0.9, power: 0.8 }],
  ['paired', { sensitivity: 0.8, sensitivity2: 0.9, discordant: 0.001, power: 0.8, prevalence: 0.3 }],
  ['auc', { auc: 0.7, power: 0.8, minimum: 0.75 }],
]) {
  const args = ['--plan', plan, ...Object.entries(inputs).flatMap(([key, v]) => [`--${key}`, String(v)])];
  const result = spawnSync(process.execPath, [runner, ...args], { encoding: 'utf8' });
  assert.equal(result.status, 2);
  assert.deepEqual(engine.answer({ analysis: 'plan', plan, ...inputs }),
                   { error: result.stderr.trim().replace(/^kelvara-report: /, '') }, args.join(' '));
}

// Requests that cannot be answered.
for (const request of [
  'not json', [], {}, { analysis: 'nothing' }, { analysis: 'table' }, { analysis: 'table', cells: ['1', '2', '3'] },
  { analysis: 'table', cells: ['1', '2', '3', '4'], level: '100%' },
  { analysis: 'table', cells: ['1', '2', '3', '4'], level: 1.5 },
  { analysis: 'table', cells: ['1', '2', '3', '4'], method: 'bogus' },
  { analysis: 'paired', cells: ['1', '2'] }, { analysis: 'plan', plan: 'none' },
  { analysis: 'pool', csv: 'id,a,b,c,d', model: 'none' },
]) {
  const answer = engine.answer(request);
  assert.deepEqual(Object.keys(answer), ['error'], JSON.stringify(request));
  assert.ok(answer.error.endsWith('.'), answer.error);
}
console.log(`${checked} answers alike`);
