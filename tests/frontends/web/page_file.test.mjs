// The page as one file (the release's morv-intro-VERSION.html), as its user
// meets it: alone in a folder, opened from disk in headless Chromium. It
// loads nothing but itself, shows exactly morv-intro-capture's pictures and ends
// on a key with the closing text, as the served page does.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { launchBrowser } from '../../../tools/web/browser.mjs';
import {
  expectCapturedPictures, expectClosingText, withPage,
} from './page_checks.mjs';
import { pageFilePath, webDir } from './settings.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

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

// What a visitor downloads: the page as one file, and what the page in
// build/web/ loads (index.html, page.js, intro.js: not the preview
// picture, which only a link's preview fetches), each as a web server
// sends them gzipped, under 64 KB in all.
test('the page as one file and what build/web/ loads each stay under 64 KB '
  + 'gzipped', () => {
  const gzipped = (file) =>
    zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length;
  const limit = 64 * 1024;
  const single = gzipped(pageFilePath());
  assert.ok(single < limit, `the page as one file: ${single} bytes`);
  const loaded = fs.readdirSync(webDir).filter((name) => name !== 'morv-intro.png');
  assert.deepEqual(loaded.sort(), ['index.html', 'intro.js', 'page.js']);
  const folder = loaded
    .reduce((sum, name) => sum + gzipped(path.join(webDir, name)), 0);
  assert.ok(folder < limit, `build/web/: ${folder} bytes`);
});

// The metadata of build/web/index.html: each <meta> line.
function metaLines(html) {
  return html.match(/<meta [^>]*>/g);
}

// The page as one file says what index.html says of itself; only the
// preview picture's lines, which name a file beside it, are left out (and
// the card is a summary without its picture).
test('the page as one file carries index.html\'s metadata, all but the '
  + 'preview picture beside it', () => {
  const folder = metaLines(fs.readFileSync(path.join(webDir, 'index.html'),
    'utf8'));
  const single = metaLines(fs.readFileSync(pageFilePath(), 'utf8'));
  const expected = folder.filter((m) => !/og:image/.test(m)).map((m) =>
    m.replace('summary_large_image', 'summary'));
  assert.ok(expected.length >= 6);
  assert.deepEqual(single, expected);
});

// Built for an address (make web SITE=...), the preview's addresses are
// whole, and the page as one file keeps them as they are.
test('with whole addresses the page as one file keeps the preview\'s lines',
  () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-site-'));
    try {
      const html = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8')
        .replace('<meta property="og:image" content="morv-intro.png">',
          '<meta property="og:url" content="https://example.org/intro/">' +
          '<meta property="og:image" ' +
          'content="https://example.org/intro/morv-intro.png">');
      assert.match(html, /og:url[^>]*><meta property="og:image" content="https:/);
      fs.writeFileSync(path.join(dir, 'index.html'), html);
      for (const name of ['page.js', 'intro.js'])
        fs.copyFileSync(path.join(webDir, name), path.join(dir, name));
      const out = path.join(dir, 'single.html');
      execFileSync('node', [path.join(here, '..', '..', '..', 'tools', 'web',
        'page-build.mjs'), 'single', path.join(dir, 'index.html'), out]);
      assert.deepEqual(metaLines(fs.readFileSync(out, 'utf8')), metaLines(html));
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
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
