// The browsers the page tests drive, through puppeteer-core from
// tests/web/node_modules (scripts/ensure-deps.sh test installs it): the
// system's Chromium, or Firefox ESR through WebDriver BiDi; and a page that
// records every request that would leave it, and every script error.
import { rmSync } from 'node:fs';
import { basename, join } from 'node:path';

const puppeteer = await import('puppeteer-core').then((m) => m.default, () => {
  console.error('puppeteer-core is missing in tests/web/node_modules: run scripts/ensure-deps.sh test');
  process.exit(1);
});

export const isFirefox = (browserPath) => /firefox/.test(basename(browserPath));

// Firefox in the colour scheme `scheme` ('light' or 'dark'): its driver has
// no emulation of the scheme, so a browser is started with it.
export const launchFirefox = (browserPath, profile, scheme) => puppeteer.launch({
  browser: 'firefox', executablePath: browserPath, headless: true, userDataDir: join(profile, scheme),
  extraPrefsFirefox: {
    'layout.css.prefers-color-scheme.content-override': scheme === 'dark' ? 0 : 1,
    'network.captive-portal-service.enabled': false,
    'browser.safebrowsing.update.enabled': false,
  },
});

// The browser at `browserPath`, with its profile in the folder `profile`.
export const launchBrowser = (browserPath, profile) => (isFirefox(browserPath)
  ? launchFirefox(browserPath, profile, 'light')
  : puppeteer.launch({
    executablePath: browserPath,
    headless: false,  // the flag is among the arguments below
    pipe: true,       // the driver talks through a pipe, not a port
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--user-data-dir=${profile}`],
  }));

// A new page of `browser` that lets through the page at `pageUrl` alone:
// every other request is stopped and its URL put in the list returned; the
// page's errors go into `failures`.
export async function guardedPage(browser, pageUrl, firefox, failures) {
  const page = await browser.newPage();
  const foreign = [];
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    // Firefox reports the page's own data: URLs (its empty icon, a font of
    // the printed page) as requests too: they never leave the computer.
    if (request.url() === pageUrl || request.url().startsWith('data:')) {
      request.continue();
    } else {
      foreign.push(request.url());
      request.abort();
    }
  });
  if (!firefox) {
    // WebSockets pass by request interception; Chromium reports them here.
    // In both browsers the page's content security policy forbids them.
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    cdp.on('Network.webSocketCreated', (event) => foreign.push(event.url));
  }
  page.on('pageerror', (error) => failures.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') failures.push(`console error: ${message.text()}`);
  });
  return { page, foreign };
}

// The end of a test: the browser closed, its profile removed, and the
// failures told (the exit status 1) or `passed` said.
export async function finish(browser, profile, failures, passed) {
  await browser.close();
  rmSync(profile, { recursive: true, force: true });
  if (failures.length > 0) {
    console.error(failures.join('\n'));
    process.exit(1);
  }
  console.log(passed);
}
