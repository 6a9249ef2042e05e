'use strict';
// The page's behaviour: the cells' input rules, Calculate, Clear, Copy and
// Print, the intervals' level and method, with the engine (engine.js, above,
// and the module it loads) doing every calculation and writing every number;
// and what the other sections' scripts share (KelvaraPage, at the end).
(() => {
  const maxCharacters = 6;
  const $ = (id) => document.getElementById(id);
  const cells = ['a', 'b', 'c', 'd'].map((name) => $(`cell-${name}`));
  const totals = ['row1', 'row2', 'col1', 'col2', 'n'].map((name) => $(`total-${name}`));
  const totalKeys = ['row1', 'row2', 'col1', 'col2', 'total'];
  const report = $('report');
  const messages = $('messages');
  const status = $('status');
  const calculateButton = $('calculate');
  const pretest = $('pretest');

  // ---- Cells ------------------------------------------------------------

  let audio = null;
  // A refused key: a short beep, as the desktop gives, and a flash of the cell.
  function refuse(cell) {
    try {
      audio ??= new AudioContext();
      const tone = audio.createOscillator();
      const gain = audio.createGain();
      gain.gain.value = 0.05;
      tone.frequency.value = 880;
      tone.connect(gain).connect(audio.destination);
      tone.start();
      tone.stop(audio.currentTime + 0.06);
    } catch {
      // no sound available: the flash alone
    }
    cell.classList.remove('refused');
    void cell.offsetWidth;  // restart the flash
    cell.classList.add('refused');
    setTimeout(() => cell.classList.remove('refused'), 300);
  }

  // The key filter of the window's cells: a digit, or a key that types
  // nothing or a control character, goes through; any other typed text is
  // refused. A key pressed with Ctrl (or Ctrl and Shift) is a shortcut.
  function refusesText(text) {
    if (text.length === 0) return false;
    if (text >= '0' && text <= '9' && text.length === 1) return false;
    const code = text.charCodeAt(0);
    return !(code < 32 || code === 127);
  }

  function keyText(event) {
    const shortcut = (event.ctrlKey || event.metaKey) && !event.altKey;
    if (shortcut) return '';
    return event.key.length === 1 || [...event.key].length === 1 ? event.key : '';
  }

  // Every change of a cell empties the report, as in the window; the totals
  // stay until the next Calculate or Clear.
  function cellChanged() {
    report.textContent = '';
    showIntervals(null);
    showPostTest(null);
    calculated = null;
    status.textContent = '';
  }

  // A paste goes in as the window's cell takes it: unchecked, replacing the
  // selection, cut to what fits the six characters. A page's cell cannot
  // hold a line break, so the text from the first one on is left out; the
  // number the cell reads stays the same, as reading stops there anyway.
  function paste(cell, event) {
    event.preventDefault();
    const clip = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    const start = cell.selectionStart ?? cell.value.length;
    const end = cell.selectionEnd ?? start;
    if (clip === '' && start === end) return;
    const kept = cell.value.slice(0, start) + cell.value.slice(end);
    const room = Math.max(0, maxCharacters - kept.length);
    const inserted = clip.slice(0, room);
    let value = kept.slice(0, start) + inserted + kept.slice(start);
    let caret = start + inserted.length;
    const lineBreak = value.search(/[\r\n]/);
    if (lineBreak >= 0) {
      value = value.slice(0, lineBreak);
      caret = Math.min(caret, lineBreak);
    }
    if (value !== cell.value) {
      cell.value = value;
      cellChanged();
    }
    cell.setSelectionRange(caret, caret);
  }

  for (const cell of cells) {
    cell.addEventListener('keydown', (event) => {
      if (event.isComposing) return;
      if (refusesText(keyText(event))) {
        event.preventDefault();
        refuse(cell);
      }
    });
    // Typing that bypasses key events (phone keyboards) meets the same rule.
    cell.addEventListener('beforeinput', (event) => {
      if (event.inputType === 'insertText' && event.data && [...event.data].some(refusesText)) {
        event.preventDefault();
        refuse(cell);
      }
    });
    cell.addEventListener('paste', (event) => paste(cell, event));
    cell.addEventListener('input', cellChanged);
  }

  // ---- Results ----------------------------------------------------------

  function showMessages(list, stopped) {
    messages.replaceChildren(...list.map((text) => {
      const p = document.createElement('p');
      p.textContent = text;
      return p;
    }));
    messages.classList.toggle('stopped', stopped);
  }

  // A result table of the answer into the section's heading, conditions,
  // column titles and rows: every text as the engine wrote it. A number
  // cell is {text, value}, or null when empty.
  // A row's member for each column title: a row has every member, the
  // table shows the columns it lists.
  const columnKeys = { Statistic: 'label', Estimate: 'estimate', Lower: 'lower', Upper: 'upper',
                       Method: 'method', Note: 'note' };
  function tableLines(table) {
    const keys = table.columns.map((title) => columnKeys[title]);
    const isNumber = keys.map((key) => ['estimate', 'lower', 'upper'].includes(key));
    const head = document.createElement('tr');
    head.append(...table.columns.map((title, i) => {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = title;
      if (isNumber[i]) th.className = 'number';
      return th;
    }));
    const rows = table.rows.map((cells) => {
      const tr = document.createElement('tr');
      keys.map((key) => cells[key]).forEach((cell, i) => {
        const element = document.createElement(i === 0 ? 'th' : 'td');
        if (i === 0) element.scope = 'row';
        if (isNumber[i]) element.className = 'number';
        element.textContent = typeof cell === 'string' ? cell : cell?.text ?? '';
        tr.append(element);
      });
      return tr;
    });
    return { head, rows };
  }

  function fillTable(table, ids) {
    $(ids.title).textContent = table.heading;
    $(ids.conditions).textContent = table.conditions;
    const { head, rows } = tableLines(table);
    $(ids.head).replaceChildren(head);
    $(ids.rows).replaceChildren(...rows);
  }

  // A result table as a block of its own, for the sections below: its
  // heading, its conditions line and the table, which scrolls in its box.
  let tableCount = 0;
  function resultBlock(table) {
    const block = document.createElement('div');
    block.className = 'result';
    const title = document.createElement('h3');
    title.id = `result-table-${++tableCount}`;
    title.textContent = table.heading;
    const conditions = document.createElement('p');
    conditions.textContent = table.conditions;
    const scroll = document.createElement('div');
    scroll.className = 'scroll';
    scroll.tabIndex = 0;
    scroll.setAttribute('role', 'region');
    scroll.setAttribute('aria-labelledby', title.id);
    const element = document.createElement('table');
    const { head, rows } = tableLines(table);
    element.createTHead().append(head);
    element.createTBody().append(...rows);
    scroll.append(element);
    block.append(title, conditions, scroll);
    return block;
  }

  // An SVG drawing of an answer, as an element of the page.
  const svgElement = (text) =>
    document.importNode(new DOMParser().parseFromString(text, 'image/svg+xml').documentElement, true);

  const tableOf = (answer, key) => answer?.tables?.find((table) => table.key === key) ?? null;

  function showIntervals(table) {
    const section = $('intervals');
    if (!table || table.rows.length === 0) {
      section.hidden = true;
      $('interval-rows').replaceChildren();
      return;
    }
    fillTable(table, { title: 'intervals-title', conditions: 'intervals-conditions',
                       head: 'interval-head', rows: 'interval-rows' });
    section.hidden = false;
  }

  // ---- Post-test probability --------------------------------------------

  let calculated = null;  // the cell texts of the last report shown
  let pretestTyped = false;  // the field holds the user's text, not the prevalence

  // The post-test section of an answer (null: hidden). The field keeps what
  // the user types; otherwise it shows the pre-test probability the engine used.
  function showPostTest(answer) {
    const section = $('posttest');
    if (!answer || answer.pretestText === undefined) {
      section.hidden = true;
      $('posttest-rows').replaceChildren();
      $('nomogram').replaceChildren();
      return;
    }
    if (!pretestTyped) pretest.value = answer.pretestText;
    const error = answer.pretestError;
    $('pretest-error').textContent = error;
    pretest.setAttribute('aria-invalid', String(error !== ''));
    const table = tableOf(answer, 'posttest');
    $('posttest-results').hidden = !table;
    if (table) {
      fillTable(table, { title: 'posttest-title', conditions: 'posttest-conditions',
                         head: 'posttest-head', rows: 'posttest-rows' });
      $('nomogram').replaceChildren(svgElement(answer.nomogram));
      $('nomogram-notes').textContent = answer.nomogramNotes;
    }
    section.hidden = false;
  }

  // ---- Level and method ---------------------------------------------------

  // The level as the request takes it: the listed fraction, or the other
  // field's percentage. Nothing is kept in the browser: a new page starts
  // at 95% and Wilson's interval.
  const levelList = $('ci-level');
  const otherLevel = $('ci-level-other');
  const methodList = $('ci-method');
  const levelError = $('ci-level-error');
  const levelChoice = () =>
    levelList.value === 'other' ? `${otherLevel.value.trim().replace(/%$/, '')}%` : levelList.value;

  let engine = null;  // set once the engine is ready

  // The answer for the cell texts with the chosen level and method: the
  // intervals when `withIntervals`, the post-test section for the field's
  // text or the table's prevalence. When the other level's field holds no
  // level, the answer has no intervals and no post-test section, and the
  // field says why.
  function ask(texts, withIntervals) {
    const request = {
      analysis: 'table', cells: texts, intervals: withIntervals,
      level: levelChoice(), method: methodList.value,
      pretest: pretestTyped ? pretest.value : 'prevalence',
    };
    let answer = engine.answer(request);
    let error = '';
    if (answer.error !== undefined) {
      error = answer.error;
      answer = engine.answer({ analysis: 'table', cells: texts });
    }
    levelError.textContent = error;
    otherLevel.setAttribute('aria-invalid', String(error !== ''));
    return answer;
  }

  // The sections follow the choice at once, for the table of the report shown
  // and in the sections below.
  const choiceListeners = [];
  function choiceChanged() {
    if (!engine) return;
    for (const listener of choiceListeners) listener();
    if (!calculated) return;
    const answer = ask(calculated, true);
    showIntervals(tableOf(answer, 'intervals'));
    showPostTest(answer);
  }

  // "Other" keeps the level until its field changes it, as in the window:
  // the field starts at the level shown so far.
  let listedLevel = levelList.selectedOptions[0];
  levelList.addEventListener('change', () => {
    const other = levelList.value === 'other';
    otherLevel.disabled = !other;
    if (other) {
      if (otherLevel.value === '') otherLevel.value = listedLevel.textContent.replace(/%$/, '');
      otherLevel.focus();
      otherLevel.select();
    } else {
      listedLevel = levelList.selectedOptions[0];
      levelError.textContent = '';
      otherLevel.removeAttribute('aria-invalid');
    }
    choiceChanged();
  });
  otherLevel.addEventListener('input', choiceChanged);
  methodList.addEventListener('change', choiceChanged);

  // The post-test section follows the field at once.
  pretest.addEventListener('input', () => {
    pretestTyped = true;
    if (engine && calculated) showPostTest(ask(calculated, false));
  });

  function runCalculate() {
    if (!engine) return;
    const started = performance.now();
    const texts = cells.map((cell) => cell.value);
    const answer = ask(texts, true);
    const engineTime = performance.now() - started;
    showMessages(answer.messages, answer.stopped);
    if (answer.stopped) {
      status.textContent = '';
      return;
    }
    totals.forEach((output, i) => { output.value = String(answer.totals[totalKeys[i]]); });
    // Appended, as the window does: a second Calculate without a change in
    // between adds a second report after the first.
    report.textContent += answer.report;
    showIntervals(tableOf(answer, 'intervals'));
    status.textContent = `Report written: N = ${answer.totals.total}.`;
    calculated = texts;
    showPostTest(answer);
    document.documentElement.dataset.engineMs = engineTime.toFixed(3);
  }

  $('table-form').addEventListener('submit', (event) => {
    event.preventDefault();
    runCalculate();
  });

  $('clear').addEventListener('click', () => {
    for (const cell of cells) cell.value = '';
    for (const output of totals) output.value = '';
    report.textContent = '';
    showIntervals(null);
    showPostTest(null);
    calculated = null;
    pretestTyped = false;
    pretest.value = '';
    showMessages([], false);
    status.textContent = '';
    cells[0].focus();
  });

  // Copies the text of `element`: through the clipboard's interface, or
  // where the browser refuses it, as a selection of the element.
  async function copyElementText(element) {
    try {
      await navigator.clipboard.writeText(element.textContent);
    } catch {
      const range = document.createRange();
      range.selectNodeContents(element);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      document.execCommand('copy');
      selection.removeAllRanges();
    }
  }

  $('copy').addEventListener('click', async () => {
    if (report.textContent === '') {
      status.textContent = 'Nothing to copy.';
      return;
    }
    await copyElementText(report);
    status.textContent = 'Report copied.';
  });

  $('print').addEventListener('click', () => {
    if (report.textContent === '') {
      status.textContent = 'Nothing to print.';
      return;
    }
    window.print();
  });

  const help = $('help');
  const helpButton = $('help-button');
  help.addEventListener('toggle', () => helpButton.setAttribute('aria-expanded', String(help.open)));
  helpButton.addEventListener('click', () => {
    help.open = !help.open;
    if (help.open) {
      help.scrollIntoView({ block: 'start' });
      help.querySelector('summary').focus();
    }
  });

  // ---- Navigation ----------------------------------------------------------

  // One link per analysis at the page's top. The address's fragment names
  // the analysis shown below the grid and its report, which stay where they
  // are: #roc, #pool ..., or an element inside one (#pool-forest); with no
  // fragment, or one naming nothing, the 2 x 2 table's own sections. A
  // bookmark or a link opens the analysis it names, and Back returns to the
  // one before.
  const analysisLinks = [...document.querySelectorAll('#analyses a')];
  const analyses = analysisLinks.map((link) => $(link.hash.slice(1)));
  const pageTitle = document.title;
  function fragmentTarget() {
    let name = location.hash.slice(1);
    try {
      name = decodeURIComponent(name);
    } catch {
      // a broken escape names nothing
    }
    return name === '' ? null : document.getElementById(name);
  }
  function showAnalysis(scroll) {
    const target = fragmentTarget();
    let shown = analyses.findIndex((analysis) => target !== null && analysis.contains(target));
    // A fragment outside the analyses (the help) leaves the one shown as it is.
    if (shown < 0 && target !== null) shown = analyses.findIndex((analysis) => !analysis.hidden);
    if (shown < 0) shown = 0;
    analyses.forEach((analysis, i) => { analysis.hidden = i !== shown; });
    analysisLinks.forEach((link, i) => {
      if (i === shown) link.setAttribute('aria-current', 'page'); else link.removeAttribute('aria-current');
    });
    document.title = shown === 0 ? pageTitle : `${pageTitle}: ${analysisLinks[shown].textContent}`;
    if (!scroll) return;
    // The table's sections lie under its grid: the grid is what to see.
    if (shown === 0 && target === analyses[0]) window.scrollTo(0, 0);
    else target?.scrollIntoView({ block: 'start' });
  }
  window.addEventListener('hashchange', () => showAnalysis(true));
  // The link of the analysis already shown goes to its start again.
  for (const link of analysisLinks) {
    link.addEventListener('click', (event) => {
      if (link.hash !== location.hash) return;
      event.preventDefault();
      showAnalysis(true);
    });
  }
  showAnalysis(fragmentTarget() !== null);

  // ---- CSV rows ------------------------------------------------------------

  // A field of a CSV row: quoted when it holds a comma, a quote or a blank
  // at either end, its quotes doubled.
  const csvField = (text) => (/[",]|^\s|\s$/.test(text) ? `"${text.replaceAll('"', '""')}"` : text);
  // Tab-separated lines (a spreadsheet's copy) as CSV rows; other text as it is.
  const asCsv = (text) => (text.includes('\t')
    ? text.split(/\r?\n/).map((line) => line.split('\t').map(csvField).join(',')).join('\n')
    : text);

  // A section's text area of CSV rows: a paste from a spreadsheet goes in as
  // CSV rows in place of the selection, and the file chosen with `chooser`
  // is read in the page (nothing leaves the computer) into the area. Then
  // `changed(soon)`: `soon` for a paste, which may be followed by more edits.
  function takeCsvRows(area, chooser, changed) {
    area.addEventListener('paste', (event) => {
      const clip = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
      if (!clip.includes('\t')) return;
      event.preventDefault();
      area.setRangeText(asCsv(clip), area.selectionStart, area.selectionEnd, 'end');
      changed(true);
    });
    chooser.addEventListener('change', async () => {
      const [file] = chooser.files;
      if (!file) return;
      area.value = asCsv(await file.text());
      changed(false);
    });
  }

  // A 2 x 2 table from another analysis (a cut-off's counts) put into the
  // grid and calculated, the grid brought into view: false, and nothing
  // changed, when a count does not fit a cell.
  function calculateTable(counts) {
    const texts = counts.map(String);
    if (!engine || texts.some((text) => !/^\d+$/.test(text) || text.length > maxCharacters)) return false;
    cells.forEach((cell, i) => { cell.value = texts[i]; });
    cellChanged();
    runCalculate();
    $('table-form').scrollIntoView({ block: 'start' });
    return true;
  }

  // What the sections below (paired.js, plan.js, pool.js, roc.js, after
  // this script) share with this one: the engine once it is ready, the
  // intervals' choice and its changes, result tables, drawings, Copy, and
  // the grid.
  const readyListeners = [];
  window.KelvaraPage = {
    // `listener(engine)` once the engine is ready; `listener()` again at
    // every change of the intervals' level or method.
    onReady(listener) {
      if (engine) listener(engine); else readyListeners.push(listener);
    },
    onChoiceChanged(listener) { choiceListeners.push(listener); },
    // The level and method as a request takes them.
    choice: () => ({ level: levelChoice(), method: methodList.value }),
    resultBlock,
    svgElement,
    copyElementText,
    calculateTable,
    takeCsvRows,
  };

  // The grid takes typing from here on; Calculate waits for the engine,
  // which is unpacked and compiled once the page's text is all read.
  performance.mark('kelvara-typing');
  const start = () => KelvaraEngine.load($('engine-module').textContent).then((loaded) => {
    engine = loaded;
    calculateButton.disabled = false;
    performance.mark('kelvara-ready');
    for (const listener of readyListeners.splice(0)) listener(loaded);
    document.documentElement.dataset.ready = 'true';
    // One calculation while the user is still typing, so that the browser
    // has compiled the engine's code fully before the first Calculate.
    (window.requestIdleCallback ?? setTimeout)(() => {
      loaded.answer({ analysis: 'table', cells: ['45', '15', '20', '30'], intervals: true,
                      pretest: 'prevalence' });
    });
  }, (error) => {
    showMessages([`The calculator could not start in this browser: ${error.message}`], true);
  });
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start, { once: true });
  } else {
    start();
  }
})();
