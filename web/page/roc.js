'use strict';
// The "ROC analysis" section: the patients as CSV rows (a header line, the
// reference standard and one column per test), typed, pasted from a
// spreadsheet or read from a CSV file chosen here (read in the browser;
// nothing leaves the computer); the reference column, its positive label,
// the tests and their directions chosen from lists, and a column of groups;
// the engine's area table, optimal cut-offs, bands and pictures, and with
// two or more tests (or groups) the comparison of the areas; and a cut-off
// per test, chosen from the criteria or typed, whose 2 x 2 table "Use this
// cut-off" puts into the page's grid, and with cut-offs for two tests their
// eight counts that "Compare these two tests" puts into the section of two
// tests. It follows each edit a moment after the typing stops, and the
// intervals' choice.
(() => {
  const $ = (id) => document.getElementById(id);
  const page = window.KelvaraPage;
  const rows = $('roc-rows');
  const reference = $('roc-reference');
  const positive = $('roc-positive');
  const groupColumn = $('roc-group');
  const testList = $('roc-test-list');
  const shownTest = $('roc-test');
  const cutoffField = $('roc-cutoff');
  const message = $('roc-message');
  const results = $('roc-results');
  const waitMs = 250;
  // Criteria shown in the table at most: beyond, every k-th, the optimal ones
  // always among them (a cut-off between them can be typed).
  const maxCriteriaRows = 1000;
  // Patients up to which the criteria are asked for: beyond, the answer
  // would grow by a criterion per distinct value, and the cut-off is one of
  // the optimal ones.
  const maxCriteriaPatients = 20000;
  let engine = null;
  let timer = 0;
  let shown = null;  // the answer shown, and the test of its cut-off
  let askedCutoffs = new Map();  // the cut-offs of its request, by test

  const element = (tag, text = '', attributes = {}) => {
    const made = document.createElement(tag);
    made.textContent = text;
    for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
    return made;
  };

  // ---- The lists ------------------------------------------------------------
  // The engine reads the file; the lists need only the header's names and the
  // labels of the reference column, read here from the text as the engine's
  // CSV rules have them (comma-separated, a field in double quotes with ""
  // for a quote, blanks around a field not part of it).
  function fields(line) {
    const found = [];
    const pattern = /\s*(?:"((?:[^"]|"")*)"|([^,]*))\s*(?:,|$)/y;
    while (pattern.lastIndex < line.length || found.length === 0) {
      const start = pattern.lastIndex;
      const match = pattern.exec(line);
      if (!match || pattern.lastIndex === start) break;
      found.push((match[1] === undefined ? match[2] : match[1].replaceAll('""', '"')).trim());
    }
    if (/,\s*$/.test(line)) found.push('');
    return found;
  }
  const lines = (text) => text.replace(/^\uFEFF/, '').split(/\r?\n/).filter((line) => line.trim() !== '');
  const isId = (name) => name.toLowerCase() === 'id';

  // The distinct values of column `index` below the header (three at most:
  // a third is an error the engine names).
  function labels(all, index) {
    const seen = [];
    for (const line of all.slice(1)) {
      const value = fields(line)[index];
      if (value !== undefined && value !== '' && !seen.includes(value)) seen.push(value);
      if (seen.length > 2) break;
    }
    return seen;
  }

  const option = (value, text = value) => element('option', text, { value });
  // The select's options replaced, its choice kept where it still is one.
  function fillSelect(select, options, fallback) {
    const before = select.value;
    select.replaceChildren(...options);
    const values = options.map((o) => o.value);
    select.value = values.includes(before) ? before : fallback;
  }

  // The tests' lines: a box to analyse the column and its direction, kept
  // by name while the header changes, as is the test's cut-off (the text
  // typed or chosen for it; "" for none).
  const testChoices = new Map();
  function testLine(name, index) {
    const choice = testChoices.get(name) ?? { analysed: true, lower: false, cutoff: '' };
    testChoices.set(name, choice);
    const line = element('div', '', { class: 'roc-test-line' });
    const box = element('input', '', { type: 'checkbox', id: `roc-test-box-${index}` });
    box.checked = choice.analysed;
    box.dataset.test = name;
    const label = element('label', name, { for: box.id });
    const direction = element('select', '', { 'aria-label': `Direction of ${name}` });
    direction.append(option('higher', 'higher values suggest the disorder'),
                     option('lower', 'lower values suggest the disorder'));
    direction.value = choice.lower ? 'lower' : 'higher';
    direction.dataset.test = name;
    box.addEventListener('change', () => { choice.analysed = box.checked; update(); });
    direction.addEventListener('change', () => { choice.lower = direction.value === 'lower'; update(); });
    line.append(box, label, direction);
    return line;
  }

  let header = '';
  // The text's lines, split again only when it changes.
  let split = { text: '', lines: [] };
  // The lists from the text; the groups may be any column but the reference
  // and an id, and the tests are the columns that are neither of these nor
  // the groups. Returns the tests to analyse and the number of rows.
  function fillLists() {
    if (split.text !== rows.value) split = { text: rows.value, lines: lines(rows.value) };
    const all = split.lines;
    const names = all.length === 0 ? [] : fields(all[0]);
    const key = JSON.stringify(names);
    if (key !== header) {
      header = key;
      fillSelect(reference, names.map((name) => option(name)), names.find((name) => !isId(name)) ?? '');
      testChoices.forEach((_, name) => { if (!names.includes(name)) testChoices.delete(name); });
    }
    // Two labels other than 1 and 0 are a choice; with a third the engine
    // names the line, for the labels as they were read so far.
    const found = labels(all, names.indexOf(reference.value));
    const oneZero = found.every((label) => label === '0' || label === '1');
    const oneAndZero = option('', '1 (and 0 without)');
    fillSelect(positive, oneZero ? [oneAndZero] : [...(found.length > 2 ? [oneAndZero] : []),
                                                   ...found.map((label) => option(label))],
               oneZero || found.length > 2 ? '' : found[0]);
    const columns = names.filter((name) => name !== reference.value && !isId(name));
    fillSelect(groupColumn, [option('', 'none'), ...columns.map((name) => option(name))], '');
    const tests = columns.filter((name) => name !== groupColumn.value);
    if (testList.dataset.names !== JSON.stringify(tests)) {
      testList.dataset.names = JSON.stringify(tests);
      testList.replaceChildren(...tests.map(testLine));
    }
    $('roc-tests').hidden = tests.length === 0;
    return { tests: tests.filter((name) => testChoices.get(name).analysed), patients: Math.max(0, all.length - 1) };
  }

  // ---- The request and its answer ----------------------------------------------

  // A decimal number as typed (blanks around it allowed), or null.
  const decimal = (text) => (/^[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?$/.test(text.trim()) &&
                             Number.isFinite(Number(text)) ? Number(text) : null);
  // A percentage as typed ("20", "20%"), as the engine reads a probability.
  const percent = (text) => (text.trim().endsWith('%') ? text.trim() : `${text.trim()}%`);

  // The cut-offs typed or chosen for the tests analysed, by test.
  const cutoffsOf = (tests) => new Map(tests.filter((name) => decimal(testChoices.get(name).cutoff) !== null)
    .map((name) => [name, testChoices.get(name).cutoff.trim()]));

  function request(tests, patients, cutoffs) {
    const { level, method } = page.choice();
    const made = {
      analysis: 'roc', csv: rows.value, reference: reference.value, tests, level, method,
      aucInterval: $('roc-interval').value, criteria: patients <= maxCriteriaPatients,
      direction: tests.filter((name) => testChoices.get(name).lower).map((name) => `${name}=lower`),
    };
    if (positive.value !== '') made.positive = positive.value;
    if (groupColumn.value !== '') made.group = groupColumn.value;
    const prevalence = $('roc-prevalence').value.trim();
    if (prevalence !== '') {
      made.prevalence = prevalence;
      made.costRatio = $('roc-cost-ratio').value.trim();
    }
    // The test of the bands and pictures; each test's cut-off, drawn in its pictures.
    const test = tests.includes(shownTest.value) ? shownTest.value : tests[0];
    made.pictureTest = test;
    made.cutoff = [...cutoffs].map(([name, cutoff]) => `${name}=${cutoff}`);
    const bands = $('roc-bands').value.trim();
    if (bands !== '') made.bands = `${test}=${bands}`;
    const pretest = $('roc-pretest').value.trim();
    if (pretest !== '') made.pretest = percent(pretest);
    return made;
  }

  const listItem = (text) => element('li', text);

  function show(answer) {
    message.textContent = answer?.error ?? '';
    const analysed = answer !== null && answer.error === undefined;
    results.hidden = !analysed;
    shown = analysed ? answer : null;
    if (!analysed) return;
    const names = answer.tests.map((test) => test.name);
    fillSelect(shownTest, names.map((name) => option(name)), names[0]);
    // The tables of every test, each test's beginning with its area, headed
    // by its name when there are several; then those comparing the tests.
    const blocks = [];
    let testIndex = 0;
    let comparing = false;
    const whole = (n) => n.toLocaleString('en-US');
    for (const table of answer.tables) {
      if (!comparing && !['auc', 'cutoffs', 'bands'].includes(table.key)) {
        comparing = true;
        blocks.push(element('h3', 'Comparisons', { class: 'roc-test-name' }));
      }
      if (table.key === 'auc') {
        const test = answer.tests[testIndex++];
        if (answer.tests.length > 1) blocks.push(element('h3', test.name, { class: 'roc-test-name' }));
        blocks.push(element('p', `Patients: ${whole(test.diseased)} with the disorder, ` +
                                 `${whole(test.nonDiseased)} without, ${whole(test.missing)} missing`,
                            { class: 'roc-patients' }));
      }
      blocks.push(page.resultBlock(table));
    }
    $('roc-tables').replaceChildren(...blocks);
    $('roc-notes').replaceChildren(...answer.tests.flatMap((test) =>
      test.notes.map((note) => listItem(answer.tests.length > 1 ? `${test.name}: ${note}` : note))));
    // Every test's curve in one picture (the test shown has its dot diagram
    // and criterion plot in showTest).
    showPicture('roc-curve', answer.curveSvg);
    showTest();
    showPair();
  }

  // ---- The cut-off -------------------------------------------------------------

  const chosenTest = () => shown?.tests.find((test) => test.name === shownTest.value) ?? null;
  // As the engine's tables write a criterion.
  const criterionText = (test, cutoff) => `${test.direction === 'lower' ? '<=' : '>='} ${cutoff}`;
  const fixed = (value) => (value === null ? '' : value.toFixed(4));

  // The 2 x 2 table at a typed cut-off: that of the strictest criterion that
  // still calls a patient with this value positive (the criteria run from
  // the most lenient to the strictest); above (or below) every value nobody
  // is positive.
  // Without the criteria, only an optimal cut-off has its table (null for
  // any other).
  function countsAt(test, cutoff) {
    if (test.criteria === undefined) {
      const optimal = [...test.youden, test.closestToTopLeft, ...test.closestToTopLeft.ties,
                       ...(test.costOptimal ? [test.costOptimal, ...test.costOptimal.ties] : [])];
      return optimal.find((cut) => cut.cutoff === cutoff)?.counts ?? null;
    }
    const at = test.criteria.find((c) => (test.direction === 'lower' ? c.cutoff <= cutoff : c.cutoff >= cutoff));
    return at ? at.counts : [0, 0, test.diseased, test.nonDiseased];
  }

  // The cut-off of the field; empty, Youden's (the most sensitive of ties).
  function chosenCutoff(test) {
    const typed = cutoffField.value.trim();
    if (typed === '') return { value: test.youden[0].cutoff, how: "Youden's cut-off" };
    const value = decimal(typed);
    return value === null ? null : { value, how: 'Cut-off' };
  }

  function showCutoff(test) {
    const chosen = chosenCutoff(test);
    const counts = chosen && countsAt(test, chosen.value);
    $('roc-cutoff-message').textContent = chosen === null
      ? `The cut-off is not a number: "${cutoffField.value.trim()}"`
      : counts === null ? `With more than ${maxCriteriaPatients.toLocaleString('en-US')} patients the cut-off ` +
                          'is one of the optimal ones above.' : '';
    $('roc-cutoff-results').hidden = !counts;
    for (const row of $('roc-criteria').tBodies[0]?.rows ?? []) {
      row.classList.toggle('chosen', chosen !== null && Number(row.dataset.cutoff) === chosen.value);
    }
    if (!counts) return;
    const [a, b, c, d] = counts;
    $('roc-cutoff-counts').textContent =
      `${chosen.how} ${criterionText(test, chosen.value)}: a = ${a}, b = ${b}, c = ${c}, d = ${d} ` +
      `(sensitivity ${fixed(a / (a + c))}, specificity ${fixed(d / (b + d))}).`;
    $('roc-use').dataset.counts = JSON.stringify([a, b, c, d]);
  }

  // The criteria of a test, a row each: choosing one takes its cut-off.
  function criteriaTable(test) {
    const table = $('roc-criteria');
    const head = element('tr');
    for (const title of ['Criterion', 'a', 'b', 'c', 'd', 'Sensitivity', 'Specificity', 'LR(+)', 'LR(-)', 'J']) {
      head.append(element('th', title, { scope: 'col', class: title === 'Criterion' ? '' : 'number' }));
    }
    const step = Math.ceil(test.criteria.length / maxCriteriaRows);
    const optimal = new Set(test.youden.map((cut) => cut.cutoff));
    const body = test.criteria.filter((c, i) => i % step === 0 || optimal.has(c.cutoff)).map((criterion) => {
      const row = element('tr');
      row.dataset.cutoff = String(criterion.cutoff);
      const choose = element('button', criterionText(test, criterion.cutoff), { type: 'button', class: 'criterion' });
      choose.addEventListener('click', () => {
        cutoffField.value = String(criterion.cutoff);
        keepCutoff();
        showCutoff(test);
        updateSoon();
      });
      const cell = element('th', '', { scope: 'row' });
      cell.append(choose);
      row.append(cell, ...criterion.counts.map((n) => element('td', String(n), { class: 'number' })),
                 ...[criterion.sensitivity.estimate, criterion.specificity.estimate, criterion.lrPositive.estimate,
                     criterion.lrNegative.estimate, criterion.j]
                   .map((value) => element('td', value === null ? 'n/a' : fixed(value), { class: 'number' })));
      return row;
    });
    // A criterion chosen from the keyboard keeps the focus as the table is made again.
    const focused = document.activeElement?.closest?.('#roc-criteria tr')?.dataset.cutoff;
    table.replaceChildren(element('thead'), element('tbody'));
    table.tHead.append(head);
    table.tBodies[0].append(...body);
    body.find((row) => row.dataset.cutoff === focused)?.querySelector('button').focus({ preventScroll: true });
    $('roc-criteria-hint').textContent = step === 1
      ? 'Choose a criterion to take its cut-off.'
      : `Every ${step}th of the ${test.criteria.length} criteria and Youden's: choose one to take its cut-off, ` +
        'or type any other.';
  }

  // What the criteria table shows depends on these alone: a new answer for
  // another cut-off, bands or level keeps the table (and the row in use).
  const criteriaKey = (test) => JSON.stringify([
    test.name, test.direction, test.diseased, test.nonDiseased,
    test.criteria.reduce((sum, c, i) => sum + (i + 1) * (c.counts[0] + 3 * c.counts[1] + 7 * c.cutoff), 0)]);
  let criteriaShown = '';

  // The cut-off, bands and criteria of the test chosen.
  const showPicture = (id, svg) =>
    $(id).replaceChildren(...(typeof svg === 'string' ? [page.svgElement(svg)] : []));

  function showTest() {
    const test = chosenTest();
    if (!test) return;
    const typed = testChoices.get(test.name)?.cutoff ?? '';
    if (cutoffField.value !== typed) cutoffField.value = typed;
    const index = shown.tests.indexOf(test);
    showPicture('roc-dot', shown.dotSvg?.[index]);
    showPicture('roc-criterion', shown.criterionSvg?.[index]);
    $('roc-criteria-block').hidden = test.criteria === undefined;
    const key = test.criteria === undefined ? '' : criteriaKey(test);
    if (key !== criteriaShown) {
      criteriaShown = key;
      if (test.criteria !== undefined) criteriaTable(test);
      else $('roc-criteria').replaceChildren();
    }
    showCutoff(test);
  }

  // The cut-off typed or chosen for the test shown, kept with that test.
  function keepCutoff() {
    const choice = testChoices.get(shownTest.value);
    if (choice) choice.cutoff = cutoffField.value;
  }

  // ---- Two tests at their cut-offs ----------------------------------------------

  // The tests of the answer shown with a cut-off in its request, each as
  // "name >= cut-off".
  const cutoffTexts = () => new Map(shown.tests.filter((test) => askedCutoffs.has(test.name))
    .map((test) => [test.name, `${test.name} ${criterionText(test, askedCutoffs.get(test.name))}`]));

  // Which tests have a cut-off, and with two the button that compares them.
  function showPair() {
    const texts = cutoffTexts();
    const pair = shown.cutoffPairs;
    const listed = [...texts.values()].join(', ');
    $('roc-pair-text').textContent =
      pair ? `Cut-offs chosen: ${texts.get(pair.test1)} (test 1) and ${texts.get(pair.test2)} (test 2).`
        : texts.size === 1 && shown.tests.length > 1
          ? `Cut-off chosen: ${listed}. Choose one for a second test to compare the two tests at their cut-offs.`
          : texts.size > 2 ? `Cut-offs chosen: ${listed}. Clear all but two to compare two tests at their cut-offs.`
            : '';
    $('roc-compare').hidden = !pair;
  }

  // The eight counts of the two tests at their cut-offs into the section of
  // two tests, which paired.js fills, calculates and shows.
  function compareTwo() {
    update();
    const pair = shown?.cutoffPairs;
    if (!pair) return;
    const texts = cutoffTexts();
    $('paired').dispatchEvent(new CustomEvent('kelvara-counts', {
      detail: { counts: pair.counts,
                source: `From the ROC analysis: test 1 is ${texts.get(pair.test1)}, test 2 is ${texts.get(pair.test2)}.` },
    }));
  }

  // ---- Following the edits -------------------------------------------------------

  // Nothing typed yet: nothing to analyse and nothing to say.
  function update() {
    clearTimeout(timer);
    if (!engine) return;
    if (rows.value.trim() === '') {
      fillLists();
      show(null);
      return;
    }
    const { tests, patients } = fillLists();
    askedCutoffs = cutoffsOf(tests);
    show(tests.length === 0 ? { error: 'Choose a test to analyse.' }
      : engine.answer(request(tests, patients, askedCutoffs)));
  }
  const updateSoon = () => {
    clearTimeout(timer);
    timer = setTimeout(update, waitMs);
  };

  rows.addEventListener('input', updateSoon);
  page.takeCsvRows(rows, $('roc-file'), (soon) => (soon ? updateSoon() : update()));
  for (const id of ['roc-reference', 'roc-positive', 'roc-group', 'roc-interval', 'roc-test']) {
    $(id).addEventListener('change', update);
  }
  for (const id of ['roc-prevalence', 'roc-cost-ratio', 'roc-bands', 'roc-pretest']) $(id).addEventListener('input', updateSoon);
  // The cut-off's table follows at once; the pictures a moment later.
  cutoffField.addEventListener('input', () => {
    keepCutoff();
    const test = chosenTest();
    if (test) showCutoff(test);
    updateSoon();
  });
  $('roc-use').addEventListener('click', () => {
    const counts = JSON.parse($('roc-use').dataset.counts ?? 'null');
    const used = counts !== null && page.calculateTable(counts);
    $('roc-cutoff-message').textContent = used || counts === null
      ? '' : 'The counts do not fit the grid, whose cells take six digits.';
  });
  $('roc-compare').addEventListener('click', compareTwo);
  page.onChoiceChanged(update);
  page.onReady((loaded) => {
    engine = loaded;
    update();
  });
})();
