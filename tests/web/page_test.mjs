// The page kelvara.html in the system's Chromium or Firefox, opened from
// disk: the report, totals, intervals and messages against the native
// kelvara-report, the intervals' level and method, the cells' input rules,
// Clear, one printed page, phone width, and no network request of any kind.
//   node page_test.mjs PAGE.html NATIVE_BINARY BROWSER OUTPUT_DIR NODE WASI_RUNNER.mjs
// BROWSER is the path of chromium or of firefox-esr (driven through
// WebDriver BiDi); Firefox's screenshots are named with -firefox. The
// sections at a chosen level and method are compared with the WASI command
// (node WASI_RUNNER.mjs), whose arithmetic is the page's: Boost.Math's long
// double is wider in WebAssembly than on x86-64, which can move the last
// digit of z in the conditions line.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { finish, guardedPage, isFirefox, launchBrowser, launchFirefox } from './browser.mjs';

const [pagePath, native, browserPath, outputDir, ...wasiCommand] = process.argv.slice(2);
const pageUrl = pathToFileURL(pagePath).href;
const firefox = isFirefox(browserPath);
const shot = (name) => join(outputDir, firefox ? `${name}-firefox.png` : `${name}.png`);

const nativeRun = (...args) => {
  const result = spawnSync(native, args, { encoding: 'utf8' });
  return { status: result.status, out: result.stdout, err: result.stderr };
};
const wasiRun = (...args) => {
  const result = spawnSync(wasiCommand[0], [...wasiCommand.slice(1), ...args], { encoding: 'utf8' });
  return { status: result.status, out: result.stdout, err: result.stderr };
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
  const value = (selector) => page.$eval(selector, (e) => e.value);
  const totals = () => page.$$eval('.total output', (list) => list.map((e) => e.value));
  const messages = () => page.$$eval('#messages p', (list) => list.map((e) => e.textContent));
  const cellIds = ['#cell-a', '#cell-b', '#cell-c', '#cell-d'];
  // The field focused with its text selected (a triple click does not
  // select a field's text in every browser).
  const selectAll = (selector) => page.$eval(selector, (field) => {
    field.focus();
    field.select();
  });
  const typeTable = async (cells) => {
    for (let i = 0; i < 4; i++) {
      await selectAll(cellIds[i]);
      await page.keyboard.press('Backspace');
      if (cells[i] !== '') await page.type(cellIds[i], cells[i]);
    }
  };

  // 45/15/20/30: the report byte for byte as the native command writes it,
  // the totals and the intervals as it computes them.
  await typeTable(['45', '15', '20', '30']);
  await page.click('#calculate');
  const expected = nativeRun('45', '15', '20', '30');
  assert.equal(expected.status, 0);
  assert.equal(await text('#report'), expected.out, 'report of 45 15 20 30');
  const nativeTotals = JSON.parse(nativeRun('--json', '45', '15', '20', '30').out).totals;
  assert.deepEqual(await totals(), ['row1', 'row2', 'col1', 'col2', 'total'].map((k) => String(nativeTotals[k])));
  assert.deepEqual(await messages(), []);

  const ciLines = nativeRun('--ci', '45', '15', '20', '30').out.split('\r\n');
  const first = ciLines.findIndex((line) => line.startsWith('Statistic')) + 1;
  const nativeRows = ciLines.slice(first).filter((line) => line !== '');
  const pageRows = await page.$$eval('#interval-rows tr', (rows) =>
    rows.map((row) => [...row.children].map((cell) => cell.textContent)));
  assert.equal(pageRows.length, nativeRows.length, 'interval rows');
  pageRows.forEach(([label, estimate, lower, upper, method, note], i) => {
    const line = label.padEnd(44) + estimate.padStart(13) + lower.padStart(13) +
                 upper.padStart(13) + '  ' + method + (note ? `; ${note}` : '');
    assert.equal(line, nativeRows[i], `interval row ${i + 1}`);
  });
  assert.equal(await text('#intervals-title'), ciLines[first - 4]);
  assert.equal(await text('#intervals-conditions'), ciLines[first - 3]);

  // Post-test probability: the field starts at the table's prevalence, 65 / 110.
  assert.equal(await page.$eval('#posttest', (e) => e.hidden), false, 'post-test section shown');
  const prevalenceText = await value('#pretest');
  assert.equal(prevalenceText, (100 * 65 / 110).toPrecision(6), 'prevalence in the field');
  assert.equal(await page.$eval('#posttest-rows tr', (row) => row.children[1].textContent), (65 / 110).toFixed(4));
  // At 50% the section's rows as kelvara-report --pretest writes them.
  const setPretest = async (text) => {
    await selectAll('#pretest');
    await page.keyboard.press('Backspace');
    if (text !== '') await page.type('#pretest', text);
  };
  await setPretest('50');
  const postLines = nativeRun('--pretest', '50%', '45', '15', '20', '30').out.split('\r\n');
  const postFirst = postLines.findIndex((line) => line.startsWith('Statistic')) + 1;
  const nativePostRows = postLines.slice(postFirst).filter((line) => line !== '');
  const pagePostRows = await page.$$eval('#posttest-rows tr', (rows) =>
    rows.map((row) => [...row.children].map((cell) => cell.textContent)));
  assert.equal(pagePostRows.length, nativePostRows.length, 'post-test rows');
  pagePostRows.forEach(([label, estimate, lower, upper, note], i) => {
    const limits = lower === '' ? '' : lower.padStart(13) + upper.padStart(13);
    const line = label.padEnd(44) + estimate.padStart(13) + limits + (note ? `  ${note}` : '');
    assert.equal(line, nativePostRows[i], `post-test row ${i + 1}`);
  });
  assert.equal(await text('#posttest-title'), postLines[postFirst - 4]);
  assert.equal(await text('#posttest-conditions'), postLines[postFirst - 3]);
  // The nomogram: a line for each result, labelled with the post-test
  // probability from the likelihood ratios, q = LR / (1 + LR) at odds 1.
  const lrPositive = (45 / 65) / (15 / 45);
  const lrNegative = (20 / 65) / (30 / 45);
  const percent = (q) => `${(100 * q).toFixed(1)}%`;
  const nomogramLabels = (side) => page.$$eval(`#nomogram svg text.label.${side}`, (list) => list.map((e) => e.textContent));
  const [positiveHead, positiveValue] = await nomogramLabels('positive');
  assert.equal(positiveHead, `Positive, LR ${lrPositive.toPrecision(3)}:`);
  assert.ok(positiveValue.startsWith(`${percent(lrPositive / (1 + lrPositive))} (`), positiveValue);
  const [, negativeValue] = await nomogramLabels('negative');
  assert.ok(negativeValue.startsWith(`${percent(lrNegative / (1 + lrNegative))} (`), negativeValue);
  assert.equal(await page.$$eval('#nomogram svg line.result', (list) => list.length), 2);
  assert.equal(await text('#nomogram-notes'), '');
  await page.screenshot({ path: shot('kelvara-page-posttest'), fullPage: true });
  // A text that is no probability: the reason, and no numbers.
  await setPretest('100');
  assert.match(await text('#pretest-error'), /^The pre-test probability must lie between 0% and 100%/);
  assert.equal(await page.$eval('#posttest-results', (e) => e.hidden), true);
  await setPretest('12%');
  assert.equal(await text('#pretest-error'), '');
  assert.equal(await page.$eval('#posttest-results', (e) => e.hidden), false);
  assert.equal((await page.$$eval('#posttest-rows tr', (rows) => rows[0].children[1].textContent)), '0.1200');
  // A new Calculate keeps the typed probability.
  await page.click('#calculate');
  assert.equal(await value('#pretest'), '12%');
  // A likelihood ratio of 0 (c = 0) has no line, and the note says why.
  await typeTable(['45', '15', '0', '30']);
  await page.click('#calculate');
  assert.equal(await page.$$eval('#nomogram svg line.result', (list) => list.map((e) => e.getAttribute('class')).join()), 'result positive');
  assert.equal(await text('#nomogram-notes'), 'No line for a negative result: the likelihood ratio is 0.');
  await typeTable(['45', '15', '20', '30']);
  await page.click('#calculate');
  await setPretest('50');

  // ---- The intervals' level and method: the window's choices -------------
  // The page's sections against the command line's for the same options,
  // line for line (the cells laid out in the command line's columns).
  const nativeSection = (args) => {
    const lines = wasiRun(...args, '45', '15', '20', '30').out.split('\r\n');
    const first = lines.findIndex((line) => line.startsWith('Statistic')) + 1;
    return { title: lines[first - 4], conditions: lines[first - 3],
             rows: lines.slice(first).filter((line) => line !== '') };
  };
  const pageSection = (section) => page.$eval(`#${section}`, (element) => {
    if (element.hidden) return null;
    const rows = [...element.querySelectorAll('tbody tr')].map((row) => [...row.children].map((c) => c.textContent));
    return { title: element.querySelector('h2').textContent,
             conditions: element.querySelector(`#${element.id}-conditions`).textContent, rows };
  });
  const intervalLine = ([label, estimate, lower, upper, method, note]) =>
    label.padEnd(44) + estimate.padStart(13) + lower.padStart(13) + upper.padStart(13) + '  ' + method +
    (note ? `; ${note}` : '');
  const postTestLine = ([label, estimate, lower, upper, note]) =>
    label.padEnd(44) + estimate.padStart(13) + (lower === '' ? '' : lower.padStart(13) + upper.padStart(13)) +
    (note ? `  ${note}` : '');
  // The post-test limits follow the level alone.
  const sameSections = async (level, method, what) => {
    const levelOption = level === undefined ? [] : ['--level', level];
    const methodOption = method === undefined ? [] : ['--method', method];
    const intervals = await pageSection('intervals');
    const expectedIntervals = nativeSection(['--ci', ...levelOption, ...methodOption]);
    assert.equal(intervals.title, expectedIntervals.title, `intervals heading, ${what}`);
    assert.equal(intervals.conditions, expectedIntervals.conditions, `intervals conditions, ${what}`);
    assert.deepEqual(intervals.rows.map(intervalLine), expectedIntervals.rows, `interval rows, ${what}`);
    const post = await pageSection('posttest');
    const expectedPost = nativeSection(['--pretest', `${await value('#pretest')}%`, ...levelOption]);
    assert.equal(post.title, expectedPost.title, `post-test heading, ${what}`);
    assert.equal(post.conditions, expectedPost.conditions, `post-test conditions, ${what}`);
    assert.deepEqual(post.rows.map(postTestLine), expectedPost.rows, `post-test rows, ${what}`);
    return intervals;
  };
  const options = (id) => page.$$eval(`${id} option`, (list) => list.map((o) => [o.value, o.textContent]));

  // At the start 95% and Wilson's interval, the command line's defaults;
  // the methods are those --method names, in its order.
  assert.deepEqual((await options('#ci-level')).map(([v, label]) => `${v} ${label}`),
                   ['0.9 90%', '0.95 95%', '0.99 99%', 'other Other']);
  assert.equal(await value('#ci-level'), '0.95');
  assert.equal(await value('#ci-method'), 'wilson');
  assert.equal(await page.$eval('#ci-level-other', (e) => e.disabled), true, 'the other level waits for Other');
  const methodOptions = await options('#ci-method');
  const refusal = nativeRun('--ci', '--method', 'none', '1', '2', '3', '4').err;
  assert.ok(refusal.includes(methodOptions.map(([name]) => name).join(', ')), refusal);
  await sameSections(undefined, undefined, 'by default');

  // Every method at a level of the list: the same lines as the command
  // line's, and a proportion's method column reads as the method's label.
  const levels = ['0.9', '0.99', '0.95', '0.9', '0.99'];
  for (const [i, [method, label]] of methodOptions.entries()) {
    await page.select('#ci-level', levels[i]);
    await page.select('#ci-method', method);
    const intervals = await sameSections(levels[i], method, `${levels[i]} ${method}`);
    assert.equal(intervals.rows[0][4], label, `method of the sensitivity, ${method}`);
  }

  // Clopper-Pearson at 90% for the sensitivity, 45 of 65, found here by
  // bisection on the binomial tails: P(X >= 45 | p = lower) = 0.05 and
  // P(X <= 45 | p = upper) = 0.05.
  await page.select('#ci-level', '0.9');
  await page.select('#ci-method', 'exact');
  const binomialTail = (x, n, p, upperTail) => {
    let sum = 0;
    let logChoose = 0;  // log C(n, k), built up term by term
    for (let k = 0; k <= n; k++) {
      if (k > 0) logChoose += Math.log((n - k + 1) / k);
      if (upperTail ? k >= x : k <= x) sum += Math.exp(logChoose + k * Math.log(p) + (n - k) * Math.log1p(-p));
    }
    return sum;
  };
  const bisect = (f, rising) => {
    let lo = 0;
    let hi = 1;
    for (let i = 0; i < 100; i++) {
      const mid = (lo + hi) / 2;
      if ((f(mid) < 0.05) === rising) lo = mid; else hi = mid;
    }
    return (lo + hi) / 2;
  };
  const exactLower = bisect((p) => binomialTail(45, 65, p, true), true);
  const exactUpper = bisect((p) => binomialTail(45, 65, p, false), false);
  const sensitivity = (await pageSection('intervals')).rows[0];
  assert.deepEqual(sensitivity.slice(1, 4), [(45 / 65).toFixed(4), exactLower.toFixed(4), exactUpper.toFixed(4)],
                   'Clopper-Pearson 90% limits of 45 / 65');
  assert.match(await text('#posttest-conditions'), /^90% /, 'the post-test limits follow the level');

  // Other: the field starts at the level shown and takes any percentage.
  await page.select('#ci-level', 'other');
  assert.equal(await page.$eval('#ci-level-other', (e) => e.disabled), false);
  assert.equal(await value('#ci-level-other'), '90');
  assert.equal(await text('#intervals-title'), '90% Confidence Intervals');
  const setOtherLevel = async (typed) => {
    await selectAll('#ci-level-other');
    await page.keyboard.press('Backspace');
    if (typed !== '') await page.type('#ci-level-other', typed);
  };
  await setOtherLevel('97.5');
  await sameSections('97.5%', 'exact', 'other level 97.5%');
  // A text that is no level: why, and no intervals until it is one again.
  await setOtherLevel('abc');
  assert.notEqual(await text('#ci-level-error'), '', 'the other level says why it is none');
  assert.equal(await page.$eval('#intervals', (e) => e.hidden), true);
  assert.equal(await page.$eval('#posttest', (e) => e.hidden), true);
  await setOtherLevel('80');
  assert.equal(await text('#ci-level-error'), '');
  await sameSections('80%', 'exact', 'other level 80%');
  // Calculate takes the choice too.
  await page.click('#calculate');
  await sameSections('0.8', 'exact', 'Calculate at 80%');
  await page.screenshot({ path: shot('kelvara-page-choices'), fullPage: true });

  // Nothing is kept: the browser's storage stays empty, and a new page
  // starts at 95% and Wilson's interval.
  assert.deepEqual(await page.evaluate(() => [localStorage.length, sessionStorage.length, document.cookie]),
                   [0, 0, ''], 'nothing stored in the browser');
  const second = await browser.newPage();
  await second.goto(pageUrl, { waitUntil: 'load' });
  assert.deepEqual(await second.$eval('#ci-level', (e) => e.value), '0.95');
  assert.deepEqual(await second.$eval('#ci-method', (e) => e.value), 'wilson');
  await second.close();
  await page.select('#ci-level', '0.95');
  await page.select('#ci-method', 'wilson');
  await sameSections(undefined, undefined, 'back to the defaults');
  await typeTable(['45', '15', '20', '30']);
  await page.click('#calculate');

  // The help text names the version the report's notice line names.
  const helpText = await page.$eval('#help .help-text', (e) => e.textContent);
  const notice = expected.out.slice(expected.out.lastIndexOf('\n') + 1).trim();
  assert.ok(helpText.includes(notice), 'the help text carries the notice line');
  assert.ok(!helpText.includes('@KELVARA_VERSION@'), 'no version placeholder is left');

  await page.screenshot({ path: shot('kelvara-page'), fullPage: true });

  // Printed: one page, grid and report.
  // Counted by poppler's pdfinfo: Firefox keeps its page objects in
  // compressed object streams.
  const info = spawnSync('pdfinfo', ['-'], { input: Buffer.from(await page.pdf({ format: 'A4' })), encoding: 'utf8' });
  assert.equal(info.stdout.match(/^Pages:\s+(\d+)$/m)?.[1], '1', `printed pages: ${info.stdout}${info.stderr}`);

  // A second Calculate without a change appends a second report, as the window does.
  await page.click('#calculate');
  assert.equal(await text('#report'), expected.out + expected.out);

  // Return in a cell calculates; a change of a cell empties the report.
  await page.focus('#cell-d');
  await page.keyboard.press('End');
  await page.keyboard.press('Backspace');
  assert.equal(await text('#report'), '', 'a change empties the report');
  assert.deepEqual(await totals(), ['60', '50', '65', '45', '110'], 'the totals stay');
  await page.keyboard.press('Enter');
  assert.equal(await text('#report'), nativeRun('45', '15', '20', '3').out, 'Return calculates');

  // Warnings: shown in the page, one per line, and the report follows.
  await typeTable(['5', '', '', '']);
  await page.click('#calculate');
  const warned = nativeRun('5', '', '', '');
  assert.deepEqual(await messages(), warned.err.trimEnd().split('\n'));
  assert.equal(await text('#report'), warned.out);

  // A table that stops: its message, and totals and report left as they were.
  const totalsBefore = await totals();
  await typeTable(['', '', '', '']);
  await page.click('#calculate');
  assert.deepEqual(await messages(), nativeRun('', '', '', '').err.trimEnd().split('\n'));
  assert.deepEqual(await messages(), ['No data entered. Cannot calculate.']);
  assert.equal(await page.$eval('#messages', (e) => e.getAttribute('aria-live')), 'assertive');
  assert.deepEqual(await totals(), totalsBefore);
  assert.equal(await text('#report'), '');

  // Clear: cells, totals, report and messages empty, the cursor in cell a.
  await typeTable(['1', '2', '3', '4']);
  await page.click('#calculate');
  await page.click('#clear');
  for (const id of cellIds) assert.equal(await value(id), '', `${id} after Clear`);
  assert.deepEqual(await totals(), ['', '', '', '', '']);
  assert.equal(await text('#report'), '');
  assert.deepEqual(await messages(), []);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'cell-a');
  assert.equal(await page.$eval('#intervals', (e) => e.hidden), true);
  assert.equal(await page.$eval('#posttest', (e) => e.hidden), true);
  assert.equal(await value('#pretest'), '', 'Clear empties the pre-test probability');

  // Typing: a letter (or a blank, a sign, a point) is refused, digits go in,
  // six at most.
  await page.type('#cell-a', '1x2 -.+3');
  assert.equal(await value('#cell-a'), '123');
  await page.type('#cell-b', '12345678');
  assert.equal(await value('#cell-b'), '123456');

  // Pasting, as the window's cell takes it: unchecked, cut to six characters.
  const paste = async (id, before, clip, selectAll = false) => {
    return page.$eval(id, (cell, before, clip, selectAll) => {
      cell.value = before;
      if (selectAll) cell.setSelectionRange(0, before.length);
      else cell.setSelectionRange(before.length, before.length);
      const data = new DataTransfer();
      data.setData('text/plain', clip);
      // Firefox hands a script's paste event an empty copy of the data it
      // is given: the event carries this very object instead.
      const event = new ClipboardEvent('paste', { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'clipboardData', { value: data });
      cell.dispatchEvent(event);
      return cell.value;
    }, before, clip, selectAll);
  };
  for (const [before, clip, selectAll, after] of [
    ['', '12345678', false, '123456'], ['12', '3456789', false, '123456'],
    ['999999', '1234567', true, '123456'], ['123456', '7', false, '123456'],
    ['', '7.9', false, '7.9'], ['', '-12345.5', false, '-12345'], ['', '12\n34', false, '12'],
  ]) {
    assert.equal(await paste('#cell-c', before, clip, selectAll), after, `paste ${JSON.stringify(clip)} into ${JSON.stringify(before)}`);
  }
  // A pasted fraction is read as the command reads it.
  await page.click('#clear');
  await paste('#cell-a', '', '2.5');
  await paste('#cell-d', '', '7.9');
  await page.type('#cell-b', '1');
  await page.type('#cell-c', '1');
  await page.click('#calculate');
  assert.equal(await text('#report'), nativeRun('2.5', '1', '1', '7.9').out, 'pasted fractions');

  // Copy the report.
  // The clipboard is written asynchronously: the status follows when it is done.
  const statusBefore = await text('#status');
  await page.click('#copy');
  await page
    .waitForFunction((b) => document.querySelector('#status').textContent !== b, { timeout: 10000 }, statusBefore)
    .catch(() => {});
  assert.equal(await text('#status'), 'Report copied.');

  // Phone width: nothing wider than the screen but what scrolls in its own box.
  await page.setViewport({ width: 360, height: 740 });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 360), 'fits 360 pixels');
  await page.screenshot({ path: shot('kelvara-page-phone'), fullPage: true });

  // Dark: the page follows the system's colour scheme.
  await page.setViewport({ width: 900, height: 1100 });
  const background = () => page.evaluate(() => getComputedStyle(document.documentElement).backgroundColor);
  const light = await background();
  if (firefox) {
    const dark = await launchFirefox(browserPath, profile, 'dark');
    try {
      const darkPage = await dark.newPage();
      await darkPage.setViewport({ width: 900, height: 1100 });
      await darkPage.goto(pageUrl, { waitUntil: 'load' });
      await darkPage.waitForSelector('html[data-ready="true"]', { timeout: 10000 });
      assert.notEqual(await darkPage.evaluate(() => getComputedStyle(document.documentElement).backgroundColor),
                      light, 'dark scheme');
      await darkPage.screenshot({ path: shot('kelvara-page-dark'), fullPage: true });
    } finally {
      await dark.close();
    }
  } else {
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    assert.notEqual(await background(), light, 'dark scheme');
    await page.screenshot({ path: shot('kelvara-page-dark'), fullPage: true });
  }

  assert.deepEqual(foreign, [], `requests other than the page itself: ${foreign.join(' ')}`);
} catch (error) {
  failures.push(error.stack ?? String(error));
}
await finish(browser, profile, failures, 'page test passed');
