'use strict';
// The "Pool studies" section: the studies as CSV rows, typed, pasted from a
// spreadsheet (tab-separated) or read from a CSV file chosen here (read in
// the browser; nothing leaves the computer), the model, and the engine's
// pooling: its result tables, notes, bad rows with their messages, the
// forest and SROC plots, and with a pre-test probability the post-test
// section from the pooled likelihood ratios. It follows each edit a moment after the typing
// stops, and the intervals' choice. A header line with one more column than
// id,a,b,c,d offers that column as a covariate: its kind, the baseline level
// (listed as the engine finds the levels), separate fits and a direct
// comparison are chosen here, and the engine's covariate tables shown.
(() => {
  const $ = (id) => document.getElementById(id);
  const page = window.KelvaraPage;
  const rows = $('pool-rows');
  const model = $('pool-model');
  const pretest = $('pool-pretest');
  const message = $('pool-message');
  const badRows = $('pool-bad');
  const results = $('pool-results');
  const covariate = $('pool-covariate');
  const kind = $('pool-kind');
  const baseline = $('pool-baseline');
  const separate = $('pool-separate');
  const comparative = $('pool-comparative');
  const cellNames = ['id', 'a', 'b', 'c', 'd'];
  const waitMs = 250;
  let engine = null;
  let timer = 0;

  // A field of a CSV row: quoted when it holds a comma, a quote or a blank
  // at either end, its quotes doubled.
  const csvField = (text) => (/[",]|^\s|\s$/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);
  // Tab-separated lines (a spreadsheet's copy) as CSV rows; other text as it is.
  const asCsv = (text) => (text.includes('\t')
    ? text.split(/\r?\n/).map((line) => line.split('\t').map(csvField).join(',')).join('\n')
    : text);

  const listItem = (text) => {
    const item = document.createElement('li');
    item.textContent = text;
    return item;
  };

  // The columns that may be the covariate: those of a header line (the
  // first line that is not blank, every field a name) with one field more
  // than id,a,b,c,d; the one not named so first, else the last.
  function covariateColumns(text) {
    const first = text.split(/\r?\n/).find((line) => line.trim() !== '');
    const names = (first ?? '').replace(/^\uFEFF/, '').split(',')
      .map((name) => name.trim().replace(/^"(.*)"$/, '$1'));
    if (names.length !== cellNames.length + 1 ||
        names.some((name) => name === '' || Number.isFinite(Number(name)))) return [];
    const others = names.filter((name) => !cellNames.includes(name.toLowerCase()));
    return others.length === 1 ? others : [...names].reverse();
  }

  const option = (value, text = value) => {
    const item = document.createElement('option');
    item.value = value;
    item.textContent = text;
    return item;
  };

  // The covariate's list follows the header; a new column starts with the
  // engine's reading of its kind and its first level as the baseline.
  function listCovariates() {
    const columns = covariateColumns(rows.value);
    const listed = [...covariate.options].slice(1).map((item) => item.value);
    if (columns.join('\n') === listed.join('\n')) return;
    const chosen = columns.includes(covariate.value) ? covariate.value : (columns[0] ?? '');
    covariate.replaceChildren(option('', 'none'), ...columns.map((name) => option(name)));
    covariate.value = chosen;
    resetCovariateChoices();
  }
  function resetCovariateChoices() {
    kind.value = 'continuous';
    baseline.replaceChildren();
    enableCovariateChoices();
  }
  function enableCovariateChoices() {
    const categorical = covariate.value !== '' && kind.value === 'categorical';
    kind.disabled = covariate.value === '';
    for (const field of [baseline, separate, comparative]) field.disabled = !categorical;
  }
  // What the engine made of the covariate: its kind, and its levels to
  // choose the baseline from.
  function showCovariate(answer) {
    if (!answer?.covariate) return;
    kind.value = answer.covariate.kind;
    const levels = answer.covariate.kind === 'categorical'
      ? answer.covariate.levels.map((level) => level.level) : [];
    const listed = [...baseline.options].map((item) => item.value);
    if (levels.join('\n') !== listed.join('\n')) {
      baseline.replaceChildren(...levels.map((level) => option(level)));
    }
    baseline.value = answer.covariate.baseline ?? '';
    enableCovariateChoices();
  }
  function addCovariate(request) {
    if (covariate.value === '') return;
    request.covariate = covariate.value;
    if (kind.value !== 'categorical') return;
    request.categorical = true;
    if (baseline.value !== '') request.baseline = baseline.value;
    if (separate.checked) request.separate = true;
    if (comparative.checked) request.comparative = true;
  }

  function show(answer) {
    message.textContent = answer?.error ?? '';
    const pretestError = answer?.pretestError ?? '';
    $('pool-pretest-error').textContent = pretestError;
    pretest.setAttribute('aria-invalid', String(pretestError !== ''));
    badRows.replaceChildren(...(answer?.badRows ?? []).map((bad) =>
      listItem(`Line ${bad.line}${bad.id === '' ? '' : ` (${bad.id})`}: ${bad.message}`)));
    const pooled = answer !== null && answer.error === undefined;
    results.hidden = !pooled;
    if (!pooled) return;
    showCovariate(answer);
    $('pool-tables').replaceChildren(...answer.tables.map(page.resultBlock));
    $('pool-notes').replaceChildren(...[...answer.notes, ...(answer.covariate?.notes ?? [])].map(listItem));
    for (const [member, id] of [['forest', 'pool-forest'], ['sroc', 'pool-sroc']]) {
      $(id).replaceChildren(...(answer[member] === undefined ? [] : [page.svgElement(answer[member])]));
    }
  }

  // Nothing typed yet: nothing to pool and nothing to say.
  function update() {
    clearTimeout(timer);
    if (!engine) return;
    if (rows.value.trim() === '') {
      show(null);
      return;
    }
    const { level, method } = page.choice();
    listCovariates();
    const request = { analysis: 'pool', csv: rows.value, model: model.value, level, method };
    if (pretest.value.trim() !== '') request.pretest = pretest.value;
    addCovariate(request);
    show(engine.answer(request));
  }
  const updateSoon = () => {
    clearTimeout(timer);
    timer = setTimeout(update, waitMs);
  };

  rows.addEventListener('input', updateSoon);
  // A paste goes in as CSV rows, in place of the selection.
  rows.addEventListener('paste', (event) => {
    const clip = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (!clip.includes('\t')) return;
    event.preventDefault();
    rows.setRangeText(asCsv(clip), rows.selectionStart, rows.selectionEnd, 'end');
    updateSoon();
  });
  $('pool-file').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    if (!file) return;
    rows.value = asCsv(await file.text());
    update();
  });
  model.addEventListener('change', update);
  covariate.addEventListener('change', () => {
    resetCovariateChoices();
    update();
  });
  kind.addEventListener('change', () => {
    enableCovariateChoices();
    update();
  });
  for (const field of [baseline, separate, comparative]) field.addEventListener('change', update);
  pretest.addEventListener('input', updateSoon);
  page.onChoiceChanged(update);
  page.onReady((loaded) => {
    engine = loaded;
    update();
  });
})();
