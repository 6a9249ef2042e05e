// Times the page kelvara.html in the system's Chromium, opened from disk:
// from the start of navigation to interactive (the engine compiled and ready:
// the page's "kelvara-ready" mark), one Calculate (the engine's call for the
// report and intervals, its call for the post-test section with the
// nomogram, and the whole click to report, section and nomogram shown), and
// the file's size. Run by hand:
//   node bench/web/page_bench.mjs [build/wasm/web/kelvara.html] [runs]
// puppeteer-core comes from tests/web/node_modules (scripts/ensure-deps.sh test).
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = resolve(fileURLToPath(import.meta.url), '../../..');
const require = createRequire(join(root, 'tests/web/package.json'));
const { default: puppeteer } = await import(pathToFileURL(require.resolve('puppeteer-core')).href);

const page_ = resolve(process.argv[2] ?? join(root, 'build/wasm/web/kelvara.html'));
const runs = Number(process.argv[3] ?? 20);
const median = (list) => [...list].sort((x, y) => x - y)[Math.floor(list.length / 2)];

const profile = mkdtempSync(join(tmpdir(), 'kelvara-bench-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium', headless: false, pipe: true,
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
         '--disable-background-networking', '--disable-component-update', '--disable-sync',
         `--user-data-dir=${profile}`],
});
const open = [], engine = [], post = [], click = [], again = [];
try {
  for (let i = 0; i < runs; i++) {
    const page = await browser.newPage();
    await page.goto(pathToFileURL(page_).href, { waitUntil: 'load' });
    await page.waitForSelector('html[data-ready="true"]');
    open.push(await page.evaluate(() => performance.getEntriesByName('kelvara-ready')[0].startTime));
    for (const [id, text] of [['#cell-a', '45'], ['#cell-b', '15'], ['#cell-c', '20'], ['#cell-d', '30']]) {
      await page.type(id, text);
    }
    click.push(await page.evaluate(() => {
      const started = performance.now();
      document.getElementById('calculate').click();  // synchronous: the report is there on return
      return performance.now() - started;
    }));
    engine.push(Number(await page.evaluate(() => document.documentElement.dataset.engineMs)));
    post.push(Number(await page.evaluate(() => document.documentElement.dataset.postTestMs)));
    await page.click('#calculate');
    again.push(Number(await page.evaluate(() => document.documentElement.dataset.engineMs)));
    await page.close();
  }
} finally {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
}
const ms = (v) => `${v.toFixed(3)} ms`;
console.log(`file ${page_}: ${statSync(page_).size} bytes`);
console.log(`median of ${runs}: open to interactive ${ms(median(open))} (target < 100 ms), ` +
            `engine call ${ms(median(engine))} (target < 1 ms; the next one ${ms(median(again))}), ` +
            `post-test call ${ms(median(post))}, ` +
            `Calculate click to report ${ms(median(click))}`);
console.log(`worst: open ${ms(Math.max(...open))}, engine ${ms(Math.max(...engine))}, ` +
            `post-test ${ms(Math.max(...post))}, click ${ms(Math.max(...click))}`);
