'use strict';
// The engine: kelvara-page.wasm, a WebAssembly reactor embedded in the page
// (gzip in base64), and the little it needs from its host. Its one entry
// takes a request object and gives back the answer object, both as JSON
// through the module's memory:
//   const engine = await KelvaraEngine.load(base64Text);
//   engine.answer({ analysis: 'table', cells: ['45', '15', '20', '30'] })
// The page's scripts (kelvara.js and the sections') call nothing else;
// node can load this file too, for a test of the module outside a browser.
const KelvaraEngine = (() => {
  const ENOSYS = 52;

  // The few WASI calls the C++ library may make in a reactor that neither
  // reads nor writes files: no clock, no random numbers, no environment.
  function wasiImports(module, memory) {
    const imports = {};
    for (const entry of WebAssembly.Module.imports(module)) {
      if (entry.module !== 'wasi_snapshot_preview1' || entry.kind !== 'function') continue;
      let fn = () => ENOSYS;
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

  function fromBase64(text) {
    if (Uint8Array.fromBase64) return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The module from the page's text, base64 of the gzip stream: compiled
  // while it is unpacked where the browser can, else once it is.
  async function compile(base64Text) {
    const packed = fromBase64(base64Text.trim());
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('gzip'));
    const response = new Response(stream, { headers: { 'Content-Type': 'application/wasm' } });
    if (WebAssembly.compileStreaming) return WebAssembly.compileStreaming(response);
    return WebAssembly.compile(await response.arrayBuffer());
  }

  // The engine of the compiled `module`: { answer(request) -> answer }.
  async function instantiate(module) {
    let instance = null;
    instance = await WebAssembly.instantiate(module, wasiImports(module, () => instance.exports.memory));
    const api = instance.exports;
    api._initialize?.();
    const encoder = new TextEncoder();
    const decoder = new TextDecoder();
    // A request object in, as JSON through the module's memory; the
    // answer, parsed, out.
    function answer(request) {
      const encoded = encoder.encode(JSON.stringify(request));
      const input = api.kelvara_alloc(encoded.length);
      if (input === 0) throw new Error('out of memory');
      new Uint8Array(api.memory.buffer, input, encoded.length).set(encoded);
      const output = api.kelvara_answer(input, encoded.length);
      api.kelvara_free(input);
      if (output === 0) throw new Error('out of memory');
      const memory = new Uint8Array(api.memory.buffer);
      const text = decoder.decode(memory.subarray(output, memory.indexOf(0, output)));
      api.kelvara_free(output);
      return JSON.parse(text);
    }
    return { answer };
  }

  // The engine from the page's text, with a performance mark when the
  // module is compiled.
  async function load(base64Text) {
    const module = await compile(base64Text);
    performance.mark('kelvara-compiled');
    return instantiate(module);
  }

  return { load, instantiate };
})();
if (typeof module !== 'undefined') module.exports = KelvaraEngine;
