// A screenshot of the page in headless Chromium, for the README: the built
// folder served by a static server of its own, a wide window, the scroller
// running.
//
//   INTRO_WEB_DIR=build/web node tools/web-screenshot.mjs OUT.png
import {
  launchBrowser, openPage, startServer, waitForRetrace,
} from './web/browser.mjs';

const out = process.argv[2];
if (!out) {
  console.error('usage: node tools/web-screenshot.mjs OUT.png');
  process.exit(64);
}
const server = await startServer();
const browser = await launchBrowser();
try {
  const page = await openPage(browser, { viewport: { width: 960, height: 600 } });
  await page.goto(server.url);
  await waitForRetrace(page, 480);
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  server.stop();
}
