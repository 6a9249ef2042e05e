'use strict';
// The "Pool studies" section: the studies as CSV rows, typed, pasted from a
// spreadsheet (tab-separated) or read from a CSV file chosen here (read in
// the browser; nothing leaves the computer), the model, and the engine's
// pooling: its result tables, notes, bad rows with their messages, the
// forest and SROC plots, and with a pre-test probability the post-test
// section from the pooled likelihood ratios. It follows each edit a moment after the typing
// stops, and the intervals' choice.
(() => {
  const $ = (id) => document.getElementById(id);
  const page = window.KelvaraPage;
  const rows = $('pool-rows');
  const model = $('pool-model');
  const pretest = $('pool-pretest');
  const message = $('pool-message');
  const badRows = $('pool-bad');
  const results = $('pool-results');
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
    $('pool-tables').replaceChildren(...answer.tables.map(page.resultBlock));
    $('pool-notes').replaceChildren(...answer.notes.map(listItem));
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
    const request = { analysis: 'pool', csv: rows.value, model: model.value, level, method };
    if (pretest.value.trim() !== '') request.pretest = pretest.value;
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
  pretest.addEventListener('input', updateSoon);
  page.onChoiceChanged(update);
  page.onReady((loaded) => {
    engine = loaded;
    update();
  });
})();
