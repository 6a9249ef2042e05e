// The page's engine outside a browser: engine.js with kelvara-page.wasm,
// in node, answers requests as kelvara-report answers the same options.
// For every table and choice: the answer, without the members the page
// adds, is the object --json writes; each result table's rows, laid out in
// the command line's columns, are its --ci and --pretest lines; and a
// request that cannot be answered gets a sentence, not a crash. The command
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

// Requests that cannot be answered.
for (const request of [
  'not json', [], {}, { analysis: 'nothing' }, { analysis: 'table' }, { analysis: 'table', cells: ['1', '2', '3'] },
  { analysis: 'table', cells: ['1', '2', '3', '4'], level: '100%' },
  { analysis: 'table', cells: ['1', '2', '3', '4'], level: 1.5 },
  { analysis: 'table', cells: ['1', '2', '3', '4'], method: 'bogus' },
]) {
  const answer = engine.answer(request);
  assert.deepEqual(Object.keys(answer), ['error'], JSON.stringify(request));
  assert.ok(answer.error.endsWith('.'), answer.error);
}
console.log(`${checked} answers alike`);
