// Times the page kelvara.html in the system's Chromium, opened from disk:
// from the start of navigation to the grid taking typing (the page's
// "kelvara-typing" mark: its script has run, the cells follow their input
// rules) and to interactive (the engine unpacked, compiled and ready: the
// "kelvara-ready" mark), one Calculate (the engine's one call for report,
// intervals, post-test section and nomogram, and the whole click to all of
// them shown), a change of level (the call and the sections redrawn), and
// the file's size. In the same browser, turn about with the page, it opens
// a page of one line of text whose script marks "kelvara-ready" at once, and
// prints how many times as long the page takes to be interactive as that
// one does. Run by hand:
//   node bench/web/page_bench.mjs [build/wasm/web/kelvara.html] [runs]
// puppeteer-core comes from tests/web/node_modules (scripts/ensure-deps.sh test).
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(fileURLToPath(import.meta.url), '../../..');
const require = createRequire(join(root, 'tests/web/package.json'));
const { default: puppeteer } = await import(pathToFileURL(require.resolve('puppeteer-core')).href);

const pagePath = resolve(process.argv[2] ?? join(root, 'build/wasm/web/kelvara.html'));
const runs = Number(process.argv[3] ?? 20);
const median = (list) => [...list].sort((x, y) => x - y)[Math.floor(list.length / 2)];

const profile = mkdtempSync(join(tmpdir(), 'kelvara-bench-'));
const oneLine = join(profile, 'one-line.html');
writeFileSync(oneLine, '<!DOCTYPE html><html lang="en"><meta charset="utf-8"><title>One line</title>' +
                       "<p>One line of text.</p><script>performance.mark('kelvara-ready')</script></html>\n");
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: false, pipe: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         `--user-data-dir=${profile}`],
});

// Milliseconds from the start of navigation to the mark `name`.
const markTime = (page, name) =>
  page.evaluate((n) => performance.getEntriesByName(n)[0]?.startTime ?? NaN, name);

async function openOneLine() {
  const page = await browser.newPage();
  await page.goto(pathToFileURL(oneLine).href, { waitUntil: 'load' });
  const time = await markTime(page, 'kelvara-ready');
  await page.close();
  return time;
}

const open = [], typing = [], lineOpen = [], engine = [], click = [], again = [], level = [];
try {
  for (let i = 0; i < runs; i++) {
    // Turn about, so that neither page always finds the browser warmer.
    if (i % 2 === 1) lineOpen.push(await openOneLine());
    const page = await browser.newPage();
    await page.goto(pathToFileURL(pagePath).href, { waitUntil: 'load' });
    await page.waitForSelector('html[data-ready="true"]');
    open.push(await markTime(page, 'kelvara-ready'));
    typing.push(await markTime(page, 'kelvara-typing'));
    for (const [id, text] of [['#cell-a', '45'], ['#cell-b', '15'], ['#cell-c', '20'], ['#cell-d', '30']]) {
      await page.type(id, text);
    }
    click.push(await page.evaluate(() => {
      const started = performance.now();
      document.getElementById('calculate').click();  // synchronous: the report is there on return
      return performance.now() - started;
    }));
    engine.push(Number(await page.evaluate(() => document.documentElement.dataset.engineMs)));
    await page.click('#calculate');
    again.push(Number(await page.evaluate(() => document.documentElement.dataset.engineMs)));
    level.push(await page.evaluate(() => {
      const select = document.getElementById('ci-level');
      if (!select) return NaN;
      const started = performance.now();
      select.value = '0.99';
      select.dispatchEvent(new Event('change', { bubbles: true }));
      return performance.now() - started;
    }));
    await page.close();
    if (i % 2 === 0) lineOpen.push(await openOneLine());
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
const ms = (v) => `${v.toFixed(3)} ms`;
const size = statSync(pagePath).size;
console.log(`file ${pagePath}: ${size} bytes (${(size / 1024).toFixed(1)} KB; target < 300 KB)`);
console.log(`median of ${runs}: typing taken ${ms(median(typing))}, open to interactive ` +
            `${ms(median(open))}; the one-line page ${ms(median(lineOpen))}: ratio ` +
            `${(median(open) / median(lineOpen)).toFixed(2)} (target <= 2.5), typing ` +
            `${(median(typing) / median(lineOpen)).toFixed(2)}`);
console.log(`median of ${runs}: engine call ${ms(median(engine))} (target < 1 ms; the next one ` +
            `${ms(median(again))}), Calculate click to report ${ms(median(click))}, ` +
            `change of level ${ms(median(level))}`);
console.log(`worst: open ${ms(Math.max(...open))}, one-line ${ms(Math.max(...lineOpen))}, ` +
            `engine ${ms(Math.max(...engine))}, click ${ms(Math.max(...click))}`);
