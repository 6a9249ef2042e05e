'use strict';
// The "Compare two tests" section: the two grids of the paired counts, with
// and without the disorder (test 1 across, test 2 down), and the engine's
// comparison of the tests as result tables and as a picture in ROC space,
// following each edit and the intervals' choice. Another section hands it
// counts with the event "kelvara-counts" on the section, whose detail is
// {counts: the eight in request order, source: a sentence saying where they
// come from}: they fill the grids, and the section is calculated and shown.
(() => {
  const $ = (id) => document.getElementById(id);
  const page = window.KelvaraPage;

  const element = (tag, text = '', attributes = {}) => {
    const made = document.createElement(tag);
    made.textContent = text;
    for (const [name, value] of Object.entries(attributes)) made.setAttribute(name, value);
    return made;
  };
  // A cell of a grid: the count `name` (s11 ...), labelled for a screen
  // reader by what it counts, with the short hint the page's grid shows.
  const cell = (name, group, words, hint) => {
    const td = element('td', '', { class: 'cell' });
    const input = element('input', '', {
      id: `paired-${name}`, class: 'count', type: 'text', inputmode: 'numeric', spellcheck: 'false',
      autocomplete: 'off', 'aria-label': `${name}: ${group}, ${words}`,
    });
    td.append(element('label', hint, { class: 'hint', for: input.id }), input);
    return td;
  };
  // The grid of one group, test 1 across and test 2 down: the first row is
  // test 2 positive (x11, x01), the second test 2 negative (x10, x00).
  function grid(prefix, group) {
    const table = element('table', '', { class: 'grid pair' });
    table.append(element('caption', group[0].toUpperCase() + group.slice(1)));
    const head = table.createTHead();
    const spacer = () => element('td', '', { colspan: '2' });
    head.insertRow().append(spacer(), element('th', 'Test 1', { scope: 'colgroup', colspan: '2', class: 'heading' }));
    head.insertRow().append(spacer(), element('th', 'Positive', { scope: 'col' }),
                            element('th', 'Negative', { scope: 'col' }));
    const body = table.createTBody();
    body.insertRow().append(
      element('th', 'Test 2', { scope: 'rowgroup', rowspan: '2', class: 'heading side' }),
      element('th', 'Positive', { scope: 'row' }),
      cell(`${prefix}11`, group, 'positive on both tests', 'Both positive'),
      cell(`${prefix}01`, group, 'positive on test 2 only', 'Test 2 only'));
    body.insertRow().append(
      element('th', 'Negative', { scope: 'row' }),
      cell(`${prefix}10`, group, 'positive on test 1 only', 'Test 1 only'),
      cell(`${prefix}00`, group, 'negative on both tests', 'Both negative'));
    return table;
  }
  $('paired-grids').append(grid('s', 'with the disorder'), grid('r', 'without the disorder'));

  // The counts in the order a request gives them.
  const cells = ['s11', 's10', 's01', 's00', 'r11', 'r10', 'r01', 'r00'].map((name) => $(`paired-${name}`));
  const message = $('paired-message');
  const results = $('paired-results');
  const roc = $('paired-roc');
  let engine = null;

  function show(answer) {
    message.textContent = answer?.error ?? '';
    const shown = answer !== null && answer.error === undefined;
    results.replaceChildren(...(shown ? answer.tables.map(page.resultBlock) : []));
    roc.replaceChildren(...(shown ? [page.svgElement(answer.roc)] : []));
    results.hidden = !shown;
    roc.hidden = !shown;
  }

  // While every cell is empty there is nothing to compare and nothing to say.
  function update() {
    if (!engine) return;
    const texts = cells.map((cell) => cell.value);
    if (texts.every((text) => text.trim() === '')) {
      show(null);
      return;
    }
    show(engine.answer({ analysis: 'paired', cells: texts, ...page.choice() }));
  }

  const source = $('paired-source');
  for (const cell of cells) {
    cell.addEventListener('input', () => {
      source.hidden = true;
      update();
    });
  }
  $('paired').addEventListener('kelvara-counts', (event) => {
    const { counts, source: from } = event.detail;
    cells.forEach((cell, i) => { cell.value = String(counts[i]); });
    source.textContent = from;
    source.hidden = false;
    update();
    location.hash = '#paired';
  });
  page.onChoiceChanged(update);
  page.onReady((loaded) => {
    engine = loaded;
    update();
  });
})();
