'use strict';
// The page's behaviour: the cells' input rules, Calculate, Clear, Copy and
// Print, with the engine (kelvara-page.wasm, embedded above, gzip in base64) doing
// every calculation and writing every number.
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

  // ---- The engine --------------------------------------------------------

  // The few WASI calls the C++ library may make in a reactor that neither
  // reads nor writes files: no clock, no random numbers, no environment.
  function wasiImports(module, memory) {
    const imports = {};
    for (const entry of WebAssembly.Module.imports(module)) {
      if (entry.module !== 'wasi_snapshot_preview1' || entry.kind !== 'function') continue;
      let fn = () => 52;  // ENOSYS
      if (entry.name === 'proc_exit') {
        fn = (code) => { throw new Error(`engine exited with status ${code}`); };
      } else if (entry.name === 'environ_sizes_get' || entry.name === 'args_sizes_get') {
        fn = (count, size) => {
          const view = new DataView(memory().buffer);
          view.setUint32(count, 0, true);
          view.setUint32(size, 0, true);
          return 0;
        };
      } else if (entry.name === 'environ_get' || entry.name === 'args_get') {
        fn = () => 0;
      } else if (entry.name === 'fd_write') {
        // Only an abort message could come here; it goes to the console.
        fn = (fd, iovs, count, written) => {
          const view = new DataView(memory().buffer);
          let total = 0;
          let text = '';
          for (let i = 0; i < count; i++) {
            const base = view.getUint32(iovs + 8 * i, true);
            const length = view.getUint32(iovs + 8 * i + 4, true);
            text += new TextDecoder().decode(new Uint8Array(memory().buffer, base, length));
            total += length;
          }
          console.error(text);
          view.setUint32(written, total, true);
          return 0;
        };
      }
      (imports[entry.module] ??= {})[entry.name] = fn;
    }
    return imports;
  }

  async function loadEngine() {
    const text = $('engine-module').textContent.trim();
    let packed;
    if (Uint8Array.fromBase64) {
      packed = Uint8Array.fromBase64(text);
    } else {
      const binary = atob(text);
      packed = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; i++) packed[i] = binary.charCodeAt(i);
    }
    // The module is stored gzip-compressed.
    const unpacked = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    const bytes = await new Response(unpacked).arrayBuffer();
    performance.mark('kelvara-decoded');
    const module = await WebAssembly.compile(bytes);
    performance.mark('kelvara-compiled');
    let instance = null;
    instance = await WebAssembly.instantiate(module, wasiImports(module, () => instance.exports.memory));
    const api = instance.exports;
    api._initialize?.();
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    // Texts in, through the engine's function `name` with the texts'
    // lengths and `extra` as its arguments, JSON out.
    const call = (name, texts, ...extra) => {
      const encoded = texts.map((t) => encoder.encode(t));
      const size = encoded.reduce((sum, e) => sum + e.length, 0);
      const input = api.kelvara_alloc(size);
      if (input === 0) throw new Error('out of memory');
      let offset = input;
      for (const e of encoded) {
        new Uint8Array(api.memory.buffer, offset, e.length).set(e);
        offset += e.length;
      }
      const output = api[name](input, ...encoded.map((e) => e.length), ...extra);
      api.kelvara_free(input);
      if (output === 0) throw new Error('out of memory');
      const memory = new Uint8Array(api.memory.buffer);
      const end = memory.indexOf(0, output);
      const json = decoder.decode(memory.subarray(output, end));
      api.kelvara_free(output);
      return JSON.parse(json);
    };
    return {
      // The four cell texts: {calculation, intervals}.
      calculate: (cellTexts) => call('kelvara_calculate', cellTexts),
      // The cell texts and the pre-test probability's (null: the table's
      // prevalence): the post-test section, or null without a report.
      postTest: (cellTexts, pretestText) =>
        call('kelvara_posttest', [...cellTexts, pretestText ?? ''], pretestText === null ? 0 : 1),
    };
  }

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

  // A table's rows, each cell's text as the engine wrote it.
  function tableRows(rows, columns) {
    return rows.map((row) => {
      const tr = document.createElement('tr');
      columns.forEach(([key, className], i) => {
        const element = document.createElement(i === 0 ? 'th' : 'td');
        if (i === 0) element.scope = 'row';
        if (className) element.className = className;
        element.textContent = row[key];
        tr.append(element);
      });
      return tr;
    });
  }

  function showIntervals(intervals) {
    const section = $('intervals');
    const body = $('interval-rows');
    if (!intervals || intervals.rows.length === 0) {
      section.hidden = true;
      body.replaceChildren();
      return;
    }
    $('intervals-title').textContent = intervals.heading;
    $('intervals-conditions').textContent = intervals.conditions;
    body.replaceChildren(...tableRows(intervals.rows, [
      ['label', ''], ['estimate', 'number'], ['lower', 'number'], ['upper', 'number'],
      ['method', ''], ['note', '']]));
    section.hidden = false;
  }

  // ---- Post-test probability --------------------------------------------

  let calculated = null;  // the cell texts of the last report shown
  let pretestTyped = false;  // the field holds the user's text, not the prevalence

  // The section of `post` (null: hidden). The field keeps what the user
  // types; otherwise it shows the pre-test probability the engine used.
  function showPostTest(post) {
    const section = $('posttest');
    if (!post) {
      section.hidden = true;
      $('posttest-rows').replaceChildren();
      $('nomogram').replaceChildren();
      return;
    }
    if (!pretestTyped) pretest.value = post.pretestText;
    $('pretest-error').textContent = post.error;
    pretest.setAttribute('aria-invalid', String(post.error !== ''));
    $('posttest-results').hidden = post.error !== '';
    if (post.error === '') {
      $('posttest-title').textContent = post.heading;
      $('posttest-conditions').textContent = post.conditions;
      $('posttest-rows').replaceChildren(...tableRows(post.rows, [
        ['label', ''], ['estimate', 'number'], ['lower', 'number'], ['upper', 'number'], ['note', '']]));
      const svg = new DOMParser().parseFromString(post.nomogram, 'image/svg+xml').documentElement;
      $('nomogram').replaceChildren(document.importNode(svg, true));
      $('nomogram-notes').textContent = post.notes;
    }
    section.hidden = false;
  }

  // The section follows the field at once, for the table of the report shown.
  pretest.addEventListener('input', () => {
    pretestTyped = true;
    if (engine && calculated) showPostTest(engine.postTest(calculated, pretest.value));
  });

  let engine = null;  // set once the engine is ready

  function runCalculate() {
    if (!engine) return;
    const started = performance.now();
    const texts = cells.map((cell) => cell.value);
    const result = engine.calculate(texts);
    const engineTime = performance.now() - started;
    const calculation = result.calculation;
    showMessages(calculation.messages, calculation.stopped);
    if (calculation.stopped) {
      status.textContent = '';
      return;
    }
    totals.forEach((output, i) => { output.value = String(calculation.totals[totalKeys[i]]); });
    // Appended, as the window does: a second Calculate without a change in
    // between adds a second report after the first.
    report.textContent += calculation.report;
    showIntervals(result.intervals);
    status.textContent = `Report written: N = ${calculation.totals.total}.`;
    const postStarted = performance.now();
    const post = engine.postTest(texts, pretestTyped ? pretest.value : null);
    const postTime = performance.now() - postStarted;
    calculated = texts;
    showPostTest(post);
    document.documentElement.dataset.engineMs = engineTime.toFixed(3);
    document.documentElement.dataset.postTestMs = postTime.toFixed(3);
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

  $('copy').addEventListener('click', async () => {
    const text = report.textContent;
    if (text === '') {
      status.textContent = 'Nothing to copy.';
      return;
    }
    try {
      await navigator.clipboard.writeText(text);
    } catch {
      const range = document.createRange();
      range.selectNodeContents(report);
      const selection = window.getSelection();
      selection.removeAllRanges();
      selection.addRange(range);
      document.execCommand('copy');
      selection.removeAllRanges();
    }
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

  performance.mark('kelvara-script');
  loadEngine().then((loaded) => {
    engine = loaded;
    calculateButton.disabled = false;
    performance.mark('kelvara-ready');
    document.documentElement.dataset.ready = 'true';
    // One calculation while the user is still typing, so that the browser
    // has compiled the engine's code fully before the first Calculate.
    (window.requestIdleCallback ?? setTimeout)(() => {
      const table = ['45', '15', '20', '30'];
      loaded.calculate(table);
      loaded.postTest(table, null);
    });
  }, (error) => {
    showMessages([`The calculator could not start in this browser: ${error.message}`], true);
  });
})();
