// The page as one file (the release's morv-intro-VERSION.html), as its user
// meets it: alone in a folder, opened from disk in headless Chromium. It
// loads nothing but itself, shows exactly morv-intro-capture's pictures and ends
// on a key with the closing text, as the served page does.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { launchBrowser } from '../../../tools/web/browser.mjs';
import {
  expectCapturedPictures, expectClosingText, withPage,
} from './page_checks.mjs';
import { pageFilePath, webDir } from './settings.mjs';

let browser;
let scratch;

before(async () => {
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-page-file-'));
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// What a visitor downloads: the page as one file, and build/web/'s files
// each as a web server sends them gzipped, under 64 KB in all.
test('the page as one file and build/web/ each stay under 64 KB gzipped',
  () => {
    const gzipped = (file) =>
      zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
    const limit = 64 * 1024;
    const single = gzipped(pageFilePath());
    assert.ok(single < limit, `the page as one file: ${single} bytes`);
    const folder = fs.readdirSync(webDir)
      .reduce((sum, name) => sum + gzipped(path.join(webDir, name)), 0);
    assert.ok(folder < limit, `build/web/: ${folder} bytes`);
  });

test('alone in a folder and opened as a file, it plays the capture\'s '
  + 'pictures and ends on a key with the closing text', async () => {
  const file = path.join(scratch, 'morv-intro.html');
  fs.copyFileSync(pageFilePath(), file);
  assert.deepEqual(fs.readdirSync(scratch), ['morv-intro.html']);
  await withPage(browser, {}, async (page) => {
    const asked = [];
    page.on('request', (r) => {
      if (!r.url().startsWith('data:')) asked.push(r.url());
    });
    const url = pathToFileURL(file).href;
    await page.goto(url);
    // The zoom, the baked logo and the scroller.
    await expectCapturedPictures(page, [40, 170, 420]);
    await page.keyboard.press('Space');
    await expectClosingText(page);
    assert.deepEqual(asked, [url], 'what the page loaded');
    assert.deepEqual(page.errors, []);
  });
});
