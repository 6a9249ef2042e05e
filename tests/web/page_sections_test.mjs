// The page's navigation (a link per analysis, the address's fragment naming
// the one shown) and its sections "Compare two tests", "Plan a study", "Pool
// studies" and "ROC analysis" in the system's Chromium or Firefox, opened
// from disk: their numbers against published values and computations done
// here, messages of bad input, the drawings, a cut-off handed to the grid,
// the comparison of several tests' areas and two tests' cut-offs handed to
// the section of two tests against kelvara-report, phone width, nothing
// stored and no network request of any kind.
//   node page_sections_test.mjs PAGE.html BROWSER OUTPUT_DIR KELVARA_REPORT...
// BROWSER is the path of chromium or of firefox-esr; Firefox's screenshots
// are named with -firefox. KELVARA_REPORT is the command with its first
// arguments: the native binary, or node and the WASI runner.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { finish, guardedPage, isFirefox, launchBrowser } from './browser.mjs';

const [pagePath, browserPath, outputDir, ...reportCommand] = process.argv.slice(2);
const pageUrl = pathToFileURL(pagePath).href;
const firefox = isFirefox(browserPath);
const shot = (name) => join(outputDir, firefox ? `${name}-firefox.png` : `${name}.png`);

// P(X >= x) for X ~ Bin(n, p), summed in logs.
const upperTail = (x, n, p) => {
  let sum = 0;
  let logChoose = 0;  // log C(n, k), built up term by term
  for (let k = 0; k <= n; k++) {
    if (k > 0) logChoose += Math.log((n - k + 1) / k);
    if (k >= x) sum += Math.exp(logChoose + k * Math.log(p) + (n - k) * Math.log1p(-p));
  }
  return sum;
};
// The power of n patients for an exact plan, enumerated: the Clopper-Pearson
// lower limit of x successes lies above `minimum` when P(X >= x | minimum) is
// below half of 1 - level; the power is the chance of such an x at `expected`.
const exactPower = (n, expected, minimum, level) => {
  let x = 0;
  while (x <= n && upperTail(x, n, minimum) >= (1 - level) / 2) x++;
  return x > n ? 0 : upperTail(x, n, expected);
};

// kelvara-report's text for `args`, the CSV `input` on standard input.
const report = (args, input = '') => {
  const result = spawnSync(reportCommand[0], [...reportCommand.slice(1), ...args], { input, encoding: 'utf8' });
  if (result.error) throw result.error;
  assert.equal(result.status, 0, `kelvara-report ${args.join(' ')}: ${result.stderr}`);
  return result.stdout;
};
// The lines of the table headed `heading` in kelvara-report's text: its
// conditions line and the rows under the column titles, up to an empty line.
function textTable(text, heading) {
  const lines = text.split('\r\n');
  const start = lines.indexOf(heading);
  assert.ok(start >= 0, `no table "${heading}" in\n${text}`);
  const end = lines.indexOf('', start + 4);
  return { conditions: lines[start + 1], rows: lines.slice(start + 4, end < 0 ? undefined : end) };
}
// A row's cells (label, estimate, lower, upper, then method or note) laid
// out in the text's columns.
const textLine = ([label, estimate = '', lower = '', upper = '', ...words]) => {
  let line = label.padEnd(44) + estimate.padStart(13);
  if (lower !== '' || upper !== '') line += lower.padStart(13) + upper.padStart(13);
  const note = words.filter((word) => word !== '').join('; ');
  return note === '' ? line : `${line}  ${note}`;
};

const profile = mkdtempSync(join(tmpdir(), 'kelvara-browser-'));
const browser = await launchBrowser(browserPath, profile);
const failures = [];
try {
  const { page, foreign } = await guardedPage(browser, pageUrl, firefox, failures);
  await page.setViewport({ width: 900, height: 1100 });
  await page.goto(pageUrl, { waitUntil: 'load' });
  await page.waitForSelector('html[data-ready="true"]', { timeout: 10000 });

  const text = (selector) => page.$eval(selector, (e) => e.textContent);
  const hidden = (selector) => page.$eval(selector, (e) => e.hidden);
  const setField = async (selector, typed) => {
    await page.$eval(selector, (field) => {
      field.focus();
      field.select();
    });
    await page.keyboard.press('Backspace');
    if (typed !== '') await page.type(selector, typed);
  };
  // The rows of the result tables in `selector`, by label: the cells' texts.
  const tableRows = (selector) => page.$$eval(`${selector} tbody tr`, (rows) =>
    Object.fromEntries(rows.map((row) => [row.children[0].textContent,
                                          [...row.children].slice(1).map((c) => c.textContent)])));
  const svgCount = (selector) => page.$$eval(`${selector} > svg`, (list) => list.length);
  // Which analyses are shown (the navigation's link targets) and the link
  // marked as the current one.
  const analysesShown = () => page.$$eval('#analyses a', (links) =>
    links.filter((link) => !document.querySelector(link.hash).hidden).map((link) => link.hash));
  const currentLink = () => page.$$eval('#analyses a[aria-current="page"]', (links) => links.map((l) => l.hash));
  const gridAndReportShown = () => page.evaluate(() =>
    ['#table-form', '#report'].every((id) => document.querySelector(id).getClientRects().length > 0));
  const openAnalysis = async (hash) => {
    await page.click(`#analyses a[href="${hash}"]`);
    await page.waitForFunction((h) => location.hash === h && !document.querySelector(h).hidden, { timeout: 10000 }, hash);
  };

  // ---- Navigation ----------------------------------------------------------
  // One link per analysis, each named as its section's heading; with no
  // fragment the 2 x 2 table's own sections are shown and no other analysis.
  const links = await page.$$eval('#analyses a', (list) => list.map((link) => [link.hash, link.textContent]));
  assert.deepEqual(links.map(([hash]) => hash), ['#table', '#paired', '#plan', '#pool', '#roc']);
  for (const [hash, label] of links.slice(1)) {
    assert.equal(await text(`${hash} h2`), label, `the link to ${hash} is named as its section`);
  }
  assert.deepEqual(await analysesShown(), ['#table']);
  assert.deepEqual(await currentLink(), ['#table']);
  assert.equal(await page.title(), 'Kelvara');
  // A link shows its analysis alone, under the grid and its report, names
  // it in the address and the title, and brings it into view.
  for (const [hash, label] of links.slice(1)) {
    await openAnalysis(hash);
    assert.deepEqual(await analysesShown(), [hash], `only ${hash} shown`);
    assert.deepEqual(await currentLink(), [hash]);
    assert.equal(await page.title(), `Kelvara: ${label}`);
    assert.ok(await gridAndReportShown(), `the grid and its report stay, with ${hash}`);
    const [top, bottom, navBottom] = await page.$eval(`${hash} h2`, (e) => [
      e.getBoundingClientRect().top, e.getBoundingClientRect().bottom,
      document.querySelector('#analyses').getBoundingClientRect().bottom]);
    assert.ok(top >= navBottom && bottom <= 1100, `${hash}'s heading in view, below the links: ${top}`);
  }
  // Back returns to the analysis before; the table's link to the grid.
  await page.goBack();
  await page.waitForFunction(() => location.hash === '#pool' && !document.querySelector('#pool').hidden, { timeout: 10000 });
  assert.deepEqual(await analysesShown(), ['#pool']);
  await openAnalysis('#table');
  assert.deepEqual(await analysesShown(), ['#table']);
  assert.equal(await page.evaluate(() => window.scrollY), 0, 'the grid in view');
  // A bookmark (or a link from elsewhere) opens the analysis it names, also
  // by an element inside it; a fragment naming nothing opens the table.
  for (const [fragment, shown] of [['#roc', '#roc'], ['#plan', '#plan'], ['#pool-forest', '#pool'],
                                    ['#nothing-here', '#table']]) {
    const opened = await browser.newPage();
    await opened.goto(`${pageUrl}${fragment}`, { waitUntil: 'load' });
    await opened.waitForSelector('html[data-ready="true"]', { timeout: 10000 });
    assert.deepEqual(await opened.$$eval('#analyses a', (list) =>
      list.filter((link) => !document.querySelector(link.hash).hidden).map((link) => link.hash)), [shown],
    `opened at ${fragment}`);
    await opened.close();
  }
  await page.screenshot({ path: shot('kelvara-page-navigation') });

  // ---- Compare two tests --------------------------------------------------
  await openAnalysis('#paired');
  // The CASS data (Weiner 1979; exercise test = test 1, chest-pain history =
  // test 2), typed into the grids by their accessible names: the difference
  // in sensitivity (81 - 29) / 608, and Tango's published interval 0.0528 to
  // 0.1197; the relative sensitivity 1.1036 (1.0614 to 1.1475).
  const cass = { s11: 473, s10: 29, s01: 81, s00: 25, r11: 22, r10: 46, r01: 44, r00: 151 };
  const pairedLabels = await page.$$eval('#paired input', (list) => list.map((e) => e.getAttribute('aria-label')));
  assert.equal(pairedLabels.length, 8);
  for (const [name, count] of Object.entries(cass)) {
    const label = pairedLabels.find((l) => l.startsWith(`${name}: `));
    assert.ok(label, `a cell labelled ${name}`);
    await page.type(`#paired input[aria-label="${label}"]`, String(count));
  }
  // Test 1 across, test 2 down: s01 (test 2 alone positive) is the cell of
  // the first row (test 2 positive) and the second column (test 1 negative).
  assert.equal(await page.$eval('#paired table:first-of-type tbody tr:first-child td:nth-of-type(2) input',
                                (e) => e.getAttribute('aria-label')),
               'with the disorder, positive on test 2 only'.replace(/^/, 's01: '));
  let rows = await tableRows('#paired-results');
  assert.deepEqual(rows['Sensitivity difference'].slice(0, 3), [(52 / 608).toFixed(4), '0.0528', '0.1197']);
  assert.deepEqual(rows['Relative sensitivity'].slice(0, 3), ['1.1036', '1.0614', '1.1475']);
  assert.equal(await svgCount('#paired-roc'), 1, 'the two tests in ROC space');
  assert.equal(await text('#paired-message'), '');
  // The level above applies: at 90% Tango's interval is narrower.
  await page.select('#ci-level', '0.9');
  rows = await tableRows('#paired-results');
  const [, lower90, upper90] = rows['Sensitivity difference'];
  assert.ok(Number(lower90) > 0.0528 && Number(upper90) < 0.1197, `90%: ${lower90} to ${upper90}`);
  await page.select('#ci-level', '0.95');
  await page.screenshot({ path: shot('kelvara-page-paired'), fullPage: true });
  // A count that is no number: the message names the cell, and no results.
  await setField('#paired-s10', 'x');
  assert.equal(await text('#paired-message'), 'cell s10 is not a number: "x"');
  assert.equal(await hidden('#paired-results'), true);
  assert.equal(await svgCount('#paired-roc'), 0);
  await setField('#paired-s10', '29');
  assert.equal(await text('#paired-message'), '');

  // ---- Plan a study --------------------------------------------------------
  await openAnalysis('#plan');
  // Precision (Buderer 1996): Se 0.9, P 0.1, half-width 0.05 at 95%:
  // z^2 Se (1 - Se) / e^2 with the disorder, that over P to recruit, each
  // rounded up: 139 and 1,383 (as R epiR's epi.ssdxsesp gives them).
  const z = 1.959963984540054;
  const diseased = z * z * 0.9 * 0.1 / 0.05 ** 2;
  assert.equal(Math.ceil(diseased), 139);
  for (const [id, typed] of [['sensitivity', '90%'], ['specificity', ''], ['prevalence', '0.1'], ['width', '5%']]) {
    await setField(`#plan-precision-${id}`, typed);
  }
  rows = await tableRows('#plan-table');
  assert.equal(rows['Patients with the disorder'][0], String(Math.ceil(diseased)));
  const recruit = rows['Patients to recruit for the sensitivity'][0];
  assert.equal(recruit, Math.ceil(diseased / 0.1).toLocaleString('en-US'));
  assert.equal(recruit, '1,383');
  assert.match(await text('#plan-sentence'), /139 patients with the disorder .* 1,383 patients are to be recruited/);
  assert.equal(await svgCount('#plan-plot'), 1, 'the plan\'s plot');
  await page.click('#plan-copy');
  await page.waitForFunction(() => document.querySelector('#plan-status').textContent !== '', { timeout: 10000 });
  assert.equal(await text('#plan-status'), 'Sentence copied.');
  // An input out of range: the plan's sentence, and no results.
  await setField('#plan-precision-width', '0');
  assert.match(await text('#plan-message'), /half-width/);
  assert.equal(await hidden('#plan-results'), true);
  await setField('#plan-precision-width', '0.05');
  // Exact, with power: Se 0.9 above 0.8 with power 0.8 at 95%, the smallest
  // n with the power and the n from which every n has it, both found here by
  // enumerating the binomial up to four times the normal approximation's n.
  await page.click('input[name="plan-kind"][value="exact"]');
  assert.equal(await hidden('#plan-precision-fields'), true);
  assert.equal(await hidden('#plan-exact-fields'), false);
  for (const [id, typed] of [['expected', '0.9'], ['minimum', '0.8'], ['power', '0.8']]) {
    await setField(`#plan-exact-${id}`, typed);
  }
  const powers = [];
  for (let n = 1; n <= 430; n++) powers[n] = exactPower(n, 0.9, 0.8, 0.95);
  const smallest = powers.findIndex((p) => p >= 0.8);
  let stable = 430;
  while (powers[stable - 1] >= 0.8) stable--;
  rows = await tableRows('#plan-table');
  assert.equal(rows['Smallest n with the power'][0], String(smallest));
  assert.equal(rows['Smallest n from which every n has it'][0], String(stable));
  assert.equal(await svgCount('#plan-plot'), 1);
  await page.screenshot({ path: shot('kelvara-page-plan'), fullPage: true });
  // The area under the curve: for a half-width, the first n1 (with as many
  // without the disorder) whose Hanley-McNeil half-width reaches 0.05,
  // searched here; for a power, Obuchowski & McClish's count written here.
  await page.click('input[name="plan-kind"][value="auc"]');
  assert.equal(await hidden('#plan-exact-fields'), true);
  assert.equal(await hidden('#plan-auc-fields'), false);
  const hanleyMcNeilSe = (a, n1, n0) => {
    const q1 = a / (2 - a);
    const q2 = (2 * a * a) / (1 + a);
    return Math.sqrt((a * (1 - a) + (n1 - 1) * (q1 - a * a) + (n0 - 1) * (q2 - a * a)) / (n1 * n0));
  };
  let areaN = 1;
  while (1.959963984540054 * hanleyMcNeilSe(0.8, areaN, areaN) > 0.05) areaN++;
  rows = await tableRows('#plan-table');
  assert.equal(rows['Patients with the disorder'][0], String(areaN));
  assert.equal(rows['Patients to recruit'][0], String(2 * areaN));
  await page.select('#plan-auc-goal', 'power');
  assert.equal(await page.$eval('#plan-auc-width', (e) => e.disabled), true);
  // a = 1.414 z(0.8), z(0.8) = 0.8416212335729143; against 0.5 (a = 0).
  const binormal = (a) => 0.0099 * Math.exp((-a * a) / 2) * (5 * a * a + 8 + (a * a + 8));
  const root = 1.959963984540054 * Math.sqrt(binormal(0)) +
    0.8416212335729143 * Math.sqrt(binormal(1.414 * 0.8416212335729143));
  rows = await tableRows('#plan-table');
  assert.equal(rows['Patients with the disorder'][0], String(Math.ceil((root * root) / 0.09)));
  assert.equal(await svgCount('#plan-plot'), 1);
  // Two tests' areas on the same patients (0.8 and 0.9, results correlated
  // 0.5, power 0.8, the fields' defaults): pROC's power.roc.test (R 4.2,
  // pROC 1.18) finds 131.8577 of each; uncorrelated, with twice as many
  // without the disorder, 142.6177 and 285.2355.
  await page.select('#plan-auc-goal', 'paired');
  assert.equal(await page.$eval('#plan-auc-auc2', (e) => e.disabled), false);
  assert.equal(await page.$eval('#plan-auc-minimum', (e) => e.disabled), true);
  rows = await tableRows('#plan-table');
  assert.equal(rows['Patients with the disorder'][0], '132');
  assert.equal(rows['Patients without the disorder'][0], '132');
  await setField('#plan-auc-correlation', '0');
  await setField('#plan-auc-ratio', '2');
  rows = await tableRows('#plan-table');
  assert.equal(rows['Patients with the disorder'][0], '143');
  assert.equal(rows['Patients without the disorder'][0], '286');
  await setField('#plan-auc-correlation', '1.5');
  assert.notEqual(await text('#plan-message'), '');
  assert.equal(await hidden('#plan-results'), true);
  await setField('#plan-auc-correlation', '0.5');
  await setField('#plan-auc-ratio', '1');
  await page.select('#plan-auc-goal', 'width');
  await page.click('input[name="plan-kind"][value="precision"]');

  // ---- Pool studies ----------------------------------------------------------
  await openAnalysis('#pool');
  // The telomerase data (Glas 2003), pasted as a spreadsheet copies them
  // (tab-separated): Stata metandi's published summary, Se 0.7672 and
  // Sp 0.9122, by the bivariate GLMM.
  const telomerase = [[25, 1, 8, 25], [17, 3, 4, 11], [88, 16, 16, 31], [16, 3, 10, 80], [40, 1, 17, 137],
                      [38, 6, 9, 24], [23, 0, 19, 12], [27, 2, 6, 18], [14, 3, 3, 29], [37, 22, 7, 7]];
  const sheet = ['study\tTP\tFP\tFN\tTN', ...telomerase.map((row, i) => [`Study ${i + 1}`, ...row].join('\t'))].join('\n');
  const pasteRows = (clip, selector = '#pool-rows') => page.$eval(selector, (field, clip) => {
    field.focus();
    field.select();
    const data = new DataTransfer();
    data.setData('text/plain', clip);
    // Firefox hands a script's paste event an empty copy of the data it is
    // given: the event carries this very object instead.
    const event = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
    Object.defineProperty(event, 'clipboardData', { value: data });
    field.dispatchEvent(event);
  }, clip);
  const pooledSoon = () => page.waitForFunction(() => !document.querySelector('#pool-results').hidden,
                                                { timeout: 20000 });
  await pasteRows(sheet);
  await pooledSoon();
  assert.ok((await page.$eval('#pool-rows', (e) => e.value)).startsWith('study,TP,FP,FN,TN\nStudy 1,25,1,8,25\n'),
            'the pasted rows as CSV');
  rows = await tableRows('#pool-tables');
  assert.equal(rows.Sensitivity[0], '0.7672');
  assert.equal(rows.Specificity[0], '0.9122');
  assert.deepEqual(rows.Sensitivity.slice(1, 3), ['0.6982', '0.8243']);
  assert.ok((await page.$$eval('#pool-notes li', (l) => l.map((e) => e.textContent))).some((n) => n.includes('-1')),
            'the note of the correlation on its bound');
  for (const id of ['#pool-forest', '#pool-sroc']) {
    assert.equal(await svgCount(id), 1, `the drawing ${id}`);
  }
  // A pre-test probability of 20%: the post-test probability of a positive
  // result is the pre-test odds, 1 / 4, times the pooled LR(+), as a probability.
  await page.type('#pool-pretest', '20');
  await page.waitForFunction(() => [...document.querySelectorAll('#pool-tables tbody th')]
    .some((th) => th.textContent === 'Post-test probability, positive result'), { timeout: 20000 });
  rows = await tableRows('#pool-tables');
  const positiveOdds = Number(rows['LR(+)'][0]) / 4;
  assert.equal(rows['Post-test probability, positive result'][0], (positiveOdds / (1 + positiveOdds)).toFixed(4));
  await page.screenshot({ path: shot('kelvara-page-pool'), fullPage: true });
  // A bad row: its line, id and message, and nothing pooled.
  await page.$eval('#pool-rows', (field) => {
    field.value = field.value.replace('Study 3,88,16,16,31', 'Study 3,88,x,16,31');
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.waitForFunction(() => document.querySelector('#pool-bad li') !== null, { timeout: 20000 });
  assert.deepEqual(await page.$$eval('#pool-bad li', (l) => l.map((e) => e.textContent)),
                   ['Line 4 (Study 3): cell b is not a number: "x"']);
  assert.equal(await hidden('#pool-results'), true);
  // A CSV file chosen here, read in the page; the Reitsma model (R mada's
  // published summary: Se 0.76, Sp 0.88).
  const csvFile = join(profile, 'telomerase.csv');
  writeFileSync(csvFile, `id,a,b,c,d\r\n${telomerase.map((row, i) => [i + 1, ...row].join(',')).join('\r\n')}\r\n`);
  await page.select('#pool-model', 'reitsma');
  const chooser = await page.$('#pool-file');
  await chooser.uploadFile(csvFile);
  await page.waitForFunction(() => document.querySelector('#pool-bad li') === null &&
                                   !document.querySelector('#pool-results').hidden, { timeout: 20000 });
  rows = await tableRows('#pool-tables');
  assert.equal(Number(rows.Sensitivity[0]).toFixed(2), '0.76');
  assert.equal(Number(rows.Specificity[0]).toFixed(2), '0.88');

  // ---- ROC analysis ------------------------------------------------------------
  // Hanley & McNeil's (1982) 109 CT images rated 1 to 5, pasted as a
  // spreadsheet copies them: the area, DeLong's and Hanley-McNeil's standard
  // errors against the published 0.8932, 0.0307 and 0.0325 and against
  // their formulas computed here over every pair of patients.
  await openAnalysis('#roc');
  const ratingCounts = { 0: [33, 6, 6, 11, 2], 1: [3, 2, 2, 11, 33] };
  const patients = Object.entries(ratingCounts).flatMap(([abnormal, counts]) =>
    counts.flatMap((n, i) => Array.from({ length: n }, () => [Number(abnormal), i + 1])));
  const ct = ['id\tabnormal\trating', ...patients.map(([abnormal, rating], i) => `${i + 1}\t${abnormal}\t${rating}`)];
  const withDisorder = patients.filter(([abnormal]) => abnormal === 1).map(([, rating]) => rating);
  const without = patients.filter(([abnormal]) => abnormal === 0).map(([, rating]) => rating);
  const psi = (x, y) => (x > y ? 1 : x === y ? 0.5 : 0);
  const n1 = withDisorder.length;
  const n0 = without.length;
  const placements1 = withDisorder.map((x) => without.reduce((sum, y) => sum + psi(x, y), 0) / n0);
  const placements0 = without.map((y) => withDisorder.reduce((sum, x) => sum + psi(x, y), 0) / n1);
  const area = placements1.reduce((sum, v) => sum + v, 0) / n1;
  const variance = (list) => list.reduce((sum, v) => sum + (v - area) ** 2, 0) / (list.length - 1);
  const delongSe = Math.sqrt(variance(placements1) / n1 + variance(placements0) / n0);
  const q1 = area / (2 - area);
  const q2 = 2 * area * area / (1 + area);
  const hanleySe = Math.sqrt((area * (1 - area) + (n1 - 1) * (q1 - area * area) + (n0 - 1) * (q2 - area * area)) / (n1 * n0));
  assert.deepEqual([area, delongSe, hanleySe].map((v) => v.toFixed(4)), ['0.8932', '0.0307', '0.0325'], 'the published values');
  await pasteRows(ct.join('\n'), '#roc-rows');
  const analysedSoon = () => page.waitForFunction(() => !document.querySelector('#roc-results').hidden,
                                                  { timeout: 20000 });
  await analysedSoon();
  assert.ok((await page.$eval('#roc-rows', (e) => e.value)).startsWith('id,abnormal,rating\n1,0,1\n'), 'the pasted rows as CSV');
  assert.deepEqual(await page.$$eval('#roc-reference option', (l) => l.map((o) => o.value)), ['id', 'abnormal', 'rating']);
  assert.equal(await page.$eval('#roc-reference', (e) => e.value), 'abnormal', 'the first column that is not an id');
  assert.deepEqual(await page.$$eval('#roc-test-list label', (l) => l.map((e) => e.textContent)), ['rating']);
  assert.equal(await text('#roc-tables .roc-patients'), `Patients: ${n1} with the disorder, ${n0} without, 0 missing`);
  rows = await tableRows('#roc-tables');
  assert.equal(rows['Area (Mann-Whitney)'][0], area.toFixed(4));
  assert.equal(rows['Standard error'][0], delongSe.toFixed(4));
  assert.ok(rows['Area, Hanley-McNeil interval'].includes(`SE ${hanleySe.toFixed(4)}`), rows['Area, Hanley-McNeil interval'].join('|'));
  // DeLong's interval, area +/- z SE.
  assert.deepEqual(rows['Area (Mann-Whitney)'].slice(1, 3),
                   [area - z * delongSe, area + z * delongSe].map((v) => v.toFixed(4)));
  // Youden's cut-off (rating 4 or more), tallied here from the ratings:
  // J = Se + Sp - 1 is largest there, and with no cut-off chosen it is the one offered.
  const tally = (cutoff) => {
    const a = withDisorder.filter((x) => x >= cutoff).length;
    const b = without.filter((y) => y >= cutoff).length;
    return [a, b, n1 - a, n0 - b];
  };
  const j = (cutoff) => { const [a, b, c, d] = tally(cutoff); return a / (a + c) + d / (b + d) - 1; };
  const youden = [1, 2, 3, 4, 5].reduce((best, cutoff) => (j(cutoff) > j(best) ? cutoff : best));
  assert.equal(youden, 4);
  assert.deepEqual(tally(4), [44, 13, 7, 45]);
  const countsText = () => text('#roc-cutoff-counts');
  assert.match(await countsText(), /^Youden's cut-off >= 4: a = 44, b = 13, c = 7, d = 45 /);
  // Choosing a criterion takes its cut-off; a typed value between two
  // ratings gives the table of the next rating up.
  const criteria = await page.$$eval('#roc-criteria button.criterion', (l) => l.map((e) => e.textContent));
  assert.deepEqual(criteria, ['>= 1', '>= 2', '>= 3', '>= 4', '>= 5']);
  await page.click('#roc-criteria tbody tr:nth-child(3) button');
  assert.equal(await page.$eval('#roc-cutoff', (e) => e.value), '3');
  assert.match(await countsText(), new RegExp(`>= 3: ${tally(3).map((n, i) => `${'abcd'[i]} = ${n}`).join(', ')} `));
  await setField('#roc-cutoff', '4.5');
  assert.match(await countsText(), />= 4\.5: a = 33, b = 2, c = 18, d = 56 /);
  assert.deepEqual(tally(5), [33, 2, 18, 56]);
  await page.click('#roc-criteria tbody tr:nth-child(4) button');
  // Bands of ratings: each band's likelihood ratio, the share of the abnormal
  // images in it over that of the normal ones, tallied here.
  await page.type('#roc-bands', '2,3,4,5');
  await page.waitForFunction(() => [...document.querySelectorAll('#roc-tables tbody th')]
    .some((th) => th.textContent === '5 and above'), { timeout: 20000 });
  rows = await tableRows('#roc-tables');
  const bandRatio = (rating) => (withDisorder.filter((x) => x === rating).length / n1) /
                                (without.filter((y) => y === rating).length / n0);
  assert.deepEqual(['below 2', '2 to below 3', '3 to below 4', '4 to below 5', '5 and above'].map((band) => rows[band][0]),
                   [1, 2, 3, 4, 5].map((rating) => bandRatio(rating).toFixed(4)));
  await page.screenshot({ path: shot('kelvara-page-roc'), fullPage: true });
  // "Use this cut-off": the counts into the grid, calculated, the grid in view.
  await page.click('#roc-use');
  await page.waitForFunction(() => document.querySelector('#status').textContent !== '', { timeout: 10000 });
  assert.deepEqual(await page.$$eval('.grid .count', (l) => l.slice(0, 4).map((e) => e.value)), ['44', '13', '7', '45']);
  assert.equal(await text('#status'), 'Report written: N = 109.');
  assert.deepEqual(await page.$$eval('.total output', (l) => l.map((e) => e.value)), ['57', '52', '51', '58', '109']);
  assert.match(await text('#report'), /\S/);
  assert.ok(await page.$eval('#table-form', (e) => e.getBoundingClientRect().top >=
                                           document.querySelector('#analyses').getBoundingClientRect().bottom &&
                                           e.getBoundingClientRect().bottom <= innerHeight), 'the grid in view, below the links');
  assert.deepEqual(await analysesShown(), ['#roc'], 'the ROC analysis stays shown');
  // Turned round, the area is its complement and a note says so.
  await page.select('#roc-test-list select', 'lower');
  await page.waitForFunction(() => [...document.querySelectorAll('#roc-tables tbody th')]
    .some((th) => th.textContent === 'Area (Mann-Whitney)' && th.nextElementSibling.textContent !== '0.8932'), { timeout: 20000 });
  rows = await tableRows('#roc-tables');
  assert.equal(rows['Area (Mann-Whitney)'][0], (1 - area).toFixed(4));
  assert.ok((await page.$$eval('#roc-notes li', (l) => l.map((e) => e.textContent))).length > 0, 'the note of an area below 0.5');
  await page.select('#roc-test-list select', 'higher');
  // A third label in the reference column: the line named, nothing analysed.
  await page.$eval('#roc-rows', (field) => {
    field.value = field.value.replace('\n5,0,1\n', '\n5,2,1\n');
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.waitForFunction(() => document.querySelector('#roc-message').textContent !== '', { timeout: 20000 });
  assert.match(await text('#roc-message'), /line 6\b/);
  assert.equal(await hidden('#roc-results'), true);

  // ---- ROC analysis: comparing tests ------------------------------------------
  // Three tests of 36 patients in three sites, one value missing: the page's
  // comparison tables are kelvara-report --roc's for the same choices.
  const sites = ['north', 'south', 'east'];
  const fixture = Array.from({ length: 36 }, (_, i) => ({
    ill: (i * 7) % 5 < 2, m1: ((i * 13) % 17) / 2, m2: (i * 5) % 11, m3: i === 4 ? null : (i * 11) % 7, site: sites[i % 3],
  })).map((p) => ({ ...p, m1: p.m1 + (p.ill ? 3 : 0), m2: p.m2 + (p.ill ? 2 : 0), m3: p.m3 === null ? null : p.m3 + (p.ill ? 1 : 0) }));
  const fixtureCsv = ['id,disorder,m1,m2,m3,site', ...fixture.map((p, i) =>
    [i + 1, p.ill ? 1 : 0, p.m1, p.m2, p.m3 ?? 'NA', p.site].join(','))].join('\n') + '\n';
  await page.$eval('#roc-rows', (field, csv) => {
    field.value = csv;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }, fixtureCsv);
  // Every column a test at first: the sites are no numbers.
  await page.waitForFunction(() => /site/.test(document.querySelector('#roc-message').textContent), { timeout: 20000 });
  assert.equal(await hidden('#roc-results'), true);
  assert.deepEqual(await page.$$eval('#roc-group option', (l) => l.map((o) => [o.value, o.textContent])),
                   [['', 'none'], ['m1', 'm1'], ['m2', 'm2'], ['m3', 'm3'], ['site', 'site']]);
  assert.equal(await page.$eval('#roc-group', (e) => e.value), '', 'no groups at first');
  await page.select('#roc-group', 'site');
  await analysedSoon();
  assert.deepEqual(await page.$$eval('#roc-test-list label', (l) => l.map((e) => e.textContent)), ['m1', 'm2', 'm3'],
                   'the group column is no test');
  // The result blocks after the tests' own: heading, conditions and cells.
  const comparisonTables = () => page.$$eval('#roc-tables > *', (blocks) => {
    const start = blocks.findIndex((b) => b.tagName === 'H3' && b.textContent === 'Comparisons');
    return start < 0 ? [] : blocks.slice(start + 1).map((block) => ({
      heading: block.querySelector('h3').textContent,
      conditions: block.querySelector('p').textContent,
      rows: [...block.querySelectorAll('tbody tr')].map((row) => [...row.children].map((c) => c.textContent)),
    }));
  });
  const sameTables = (shown, text, what) => {
    for (const table of shown) {
      const expected = textTable(text, table.heading);
      assert.equal(table.conditions, expected.conditions, `conditions of ${table.heading}, ${what}`);
      assert.deepEqual(table.rows.map(textLine), expected.rows, `${table.heading}, ${what}`);
    }
  };
  let compared = await comparisonTables();
  assert.deepEqual(compared.map((t) => t.heading), ['Comparison of Areas', 'Test That All 3 Areas Are Equal',
                                                     'Areas by Group: m1', 'Areas by Group: m2', 'Areas by Group: m3']);
  // The patients with a value for every test: all but the one whose m3 is missing.
  assert.match(compared[0].conditions, /on the 35 patients with a value for every test \(15 with the disorder, 20 without\)/);
  assert.deepEqual(compared[0].rows.map((row) => row[0]).slice(3), ['m2 - m1', 'm3 - m1', 'm3 - m2']);
  sameTables(compared, report(['--roc', '-', '--test', 'm1', '--test', 'm2', '--test', 'm3', '--group', 'site'], fixtureCsv),
             'three tests by site');
  await (await page.$('#roc')).screenshot({ path: shot('kelvara-page-roc-compare') });
  // Two tests at 90%: the pair alone, without the global test.
  await page.click('#roc-test-list input[data-test="m3"]');
  await page.select('#ci-level', '0.9');
  await page.waitForFunction(() => [...document.querySelectorAll('#roc-tables .result h3')].map((h) => h.textContent)
    .join('|').endsWith('Comparison of Areas|Areas by Group: m1|Areas by Group: m2'), { timeout: 20000 });
  compared = await comparisonTables();
  assert.equal(compared.length, 3);
  assert.match(compared[0].conditions, /^90% .* on the 36 patients/);
  sameTables(compared, report(['--roc', '-', '--level', '0.9', '--test', 'm1', '--test', 'm2', '--group', 'site'], fixtureCsv),
             'two tests by site at 90%');
  await page.select('#ci-level', '0.95');
  await page.click('#roc-test-list input[data-test="m3"]');
  await page.waitForFunction(() => [...document.querySelectorAll('#roc-test option')].length === 3, { timeout: 20000 });

  // A cut-off for m3, then one for m1; each test keeps its own. The eight
  // counts at them, tallied here on the patients with both values, m1 (the
  // earlier column) test 1.
  const pairText = () => text('#roc-pair-text');
  await page.select('#roc-test', 'm3');
  await setField('#roc-cutoff', '3');
  await page.waitForFunction(() => document.querySelector('#roc-pair-text').textContent.startsWith('Cut-off chosen'),
                             { timeout: 20000 });
  assert.equal(await pairText(),
               'Cut-off chosen: m3 >= 3. Choose one for a second test to compare the two tests at their cut-offs.');
  assert.equal(await hidden('#roc-compare'), true);
  await page.select('#roc-test', 'm1');
  assert.equal(await page.$eval('#roc-cutoff', (e) => e.value), '', 'm1 has no cut-off yet');
  await setField('#roc-cutoff', '5');
  await page.waitForFunction(() => !document.querySelector('#roc-compare').hidden, { timeout: 20000 });
  assert.equal(await pairText(), 'Cut-offs chosen: m1 >= 5 (test 1) and m3 >= 3 (test 2).');
  await page.select('#roc-test', 'm3');
  assert.equal(await page.$eval('#roc-cutoff', (e) => e.value), '3', 'm3 keeps its cut-off');
  const pairCounts = { s11: 0, s10: 0, s01: 0, s00: 0, r11: 0, r10: 0, r01: 0, r00: 0 };
  for (const p of fixture.filter((p) => p.m3 !== null)) {
    pairCounts[`${p.ill ? 's' : 'r'}${p.m1 >= 5 ? 1 : 0}${p.m3 >= 3 ? 1 : 0}`]++;
  }
  const tallied = Object.values(pairCounts).map(String);
  assert.equal(tallied.reduce((sum, n) => sum + Number(n), 0), 35);
  await page.click('#roc-compare');
  await page.waitForFunction(() => location.hash === '#paired' && !document.querySelector('#paired').hidden &&
                                   !document.querySelector('#paired-results').hidden, { timeout: 10000 });
  assert.deepEqual(await analysesShown(), ['#paired']);
  assert.deepEqual(await page.$$eval('#paired .count', (l) => l.map((e) => [e.id.slice(7), e.value])).then(Object.fromEntries),
                   Object.fromEntries(Object.entries(pairCounts).map(([name, n]) => [name, String(n)])));
  assert.equal(await text('#paired-source'), 'From the ROC analysis: test 1 is m1 >= 5, test 2 is m3 >= 3.');
  assert.equal(await text('#paired-message'), '');
  const pairedTables = await page.$$eval('#paired-results .result', (blocks) => blocks.map((block) => ({
    heading: block.querySelector('h3').textContent,
    conditions: block.querySelector('p').textContent,
    rows: [...block.querySelectorAll('tbody tr')].map((row) => [...row.children].map((c) => c.textContent)),
  })));
  assert.equal(pairedTables.length, 3);
  sameTables(pairedTables, report(['--paired', '--', ...tallied]), 'the paired counts');
  // kelvara-report --roc with the two cut-offs writes that same comparison.
  const cutoffText = report(['--roc', '-', '--test', 'm1', '--test', 'm3', '--cutoff', 'm3=3', '--cutoff', 'm1=5'], fixtureCsv);
  sameTables(pairedTables, cutoffText, 'the cut-offs of --roc');
  await page.screenshot({ path: shot('kelvara-page-roc-paired'), fullPage: true });
  // Editing a count: it is no longer the ROC analysis's.
  await setField('#paired-s11', String(pairCounts.s11 + 1));
  assert.equal(await hidden('#paired-source'), true);
  await page.goBack();
  await page.waitForFunction(() => location.hash === '#roc' && !document.querySelector('#roc').hidden, { timeout: 10000 });

  // ---- Pool studies with a covariate -------------------------------------------
  // Six studies in two settings pasted with their header: the extra column
  // is offered as the covariate, its levels as the baseline in the file's
  // order, and every table shown is kelvara-report --covariate's; another
  // baseline or separate fits, likewise.
  await openAnalysis('#pool');
  await setField('#pool-pretest', '');
  await page.select('#pool-model', 'glmm');
  await pasteRows(['id\ta\tb\tc\td\tsetting', 'P1\t20\t5\t10\t65\tprimary', 'H1\t45\t6\t5\t80\thospital',
                   'P2\t15\t8\t9\t70\tprimary', 'H2\t38\t10\t4\t60\thospital', 'P3\t30\t12\t14\t90\tprimary',
                   'H3\t50\t4\t8\t95\thospital'].join('\n'));
  const poolTableSoon = (heading) => page.waitForFunction((h) => [...document.querySelectorAll('#pool-tables h3')]
    .some((title) => title.textContent === h), { timeout: 20000 }, heading);
  const poolTables = () => page.$$eval('#pool-tables .result', (blocks) => blocks.map((block) => ({
    heading: block.querySelector('h3').textContent,
    conditions: block.querySelector('p').textContent,
    // A table without limits (the tests) laid out as the others, their cells empty.
    rows: [...block.querySelectorAll('tbody tr')].map((row) => [...row.children].map((c) => c.textContent))
      .map((cells) => (cells.length === 4 ? [cells[0], cells[1], '', '', cells[2], cells[3]] : cells)),
  })));
  await poolTableSoon('Levels against the Baseline "primary"');
  assert.equal(await page.$eval('#pool-covariate', (e) => e.value), 'setting');
  assert.deepEqual(await page.$$eval('#pool-baseline option', (l) => l.map((o) => o.value)), ['primary', 'hospital']);
  const settingCsv = await page.$eval('#pool-rows', (e) => e.value);
  let poolShown = await poolTables();
  assert.deepEqual(poolShown.map((table) => table.heading).slice(2),
                   ['Pooled Estimates by setting', 'Levels against the Baseline "primary"',
                    'Tests of the Covariate and Heterogeneity']);
  sameTables(poolShown, report(['--pool', '-', '--covariate', 'setting'], settingCsv), 'the covariate setting');
  await page.screenshot({ path: shot('kelvara-page-pool-covariate'), fullPage: true });
  await page.select('#pool-baseline', 'hospital');
  await poolTableSoon('Levels against the Baseline "hospital"');
  sameTables(await poolTables(), report(['--pool', '-', '--covariate', 'setting', '--baseline', 'hospital'], settingCsv),
             'the baseline hospital');
  await page.click('#pool-separate');
  await page.waitForFunction(() => [...document.querySelectorAll('#pool-tables .result p')]
    .some((p) => p.textContent === 'each level pooled on its own'), { timeout: 20000 });
  sameTables(await poolTables(),
             report(['--pool', '-', '--covariate', 'setting', '--baseline', 'hospital', '--separate'], settingCsv),
             'separate fits');
  await page.click('#pool-separate');

  // Phone width: nothing wider than the screen but what scrolls in its own box.
  await page.setViewport({ width: 360, height: 740 });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360), 'fits 360 pixels');
  await page.screenshot({ path: shot('kelvara-page-sections-phone'), fullPage: true });

  assert.deepEqual(await page.evaluate(() => [localStorage.length, sessionStorage.length, document.cookie]),
                   [0, 0, ''], 'nothing stored in the browser');
  assert.deepEqual(foreign, [], `requests other than the page itself: ${foreign.join(' ')}`);
} catch (error) {
  failures.push(error.stack ?? String(error));
}
await finish(browser, profile, failures, 'page sections test passed');
