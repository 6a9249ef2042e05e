// The page's sections "Compare two tests", "Plan a study" and "Pool
// studies" in the system's Chromium or Firefox, opened from disk: their
// numbers against published values and computations done here, messages of
// bad input, the drawings, phone width, nothing stored and no network
// request of any kind.
//   node page_sections_test.mjs PAGE.html BROWSER OUTPUT_DIR
// BROWSER is the path of chromium or of firefox-esr; Firefox's screenshots
// are named with -firefox.
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { finish, guardedPage, isFirefox, launchBrowser } from './browser.mjs';

const [pagePath, browserPath, outputDir] = process.argv.slice(2);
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

  // ---- Compare two tests --------------------------------------------------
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
  await page.click('input[name="plan-kind"][value="precision"]');

  // ---- Pool studies ----------------------------------------------------------
  // The telomerase data (Glas 2003), pasted as a spreadsheet copies them
  // (tab-separated): Stata metandi's published summary, Se 0.7672 and
  // Sp 0.9122, by the bivariate GLMM.
  const telomerase = [[25, 1, 8, 25], [17, 3, 4, 11], [88, 16, 16, 31], [16, 3, 10, 80], [40, 1, 17, 137],
                      [38, 6, 9, 24], [23, 0, 19, 12], [27, 2, 6, 18], [14, 3, 3, 29], [37, 22, 7, 7]];
  const sheet = ['study\tTP\tFP\tFN\tTN', ...telomerase.map((row, i) => [`Study ${i + 1}`, ...row].join('\t'))].join('\n');
  const pasteRows = (clip) => page.$eval('#pool-rows', (field, clip) => {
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
