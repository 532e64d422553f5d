// The page at a moment of the run, in headless Chromium served by a plain
// static server: opened with #t=MOMENT it starts there with the capture's
// picture of that retrace, it gives the link of the moment it shows, and
// it saves the picture it shows as morv-intro-capture --png N --aspect
// writes it.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { test } from 'node:test';
import { waitForRetrace } from '../../../tools/web/browser.mjs';
import { capturedPicture, capturedPng } from './captured.mjs';
import {
  aboutOpacity, expectCapturedPictures, expectStillRunning, recordFirstShown,
  servedAndLaunched, withPage,
} from './page_checks.mjs';

const started = servedAndLaunched();

// Opened at a moment (#t=1402, or #t=20s, the first retrace due at or after
// 20 s): the first picture the page shows is the capture's of retrace 1402,
// and the retraces count on from there, the capture's pictures.
test('a link to a moment starts there: the capture\'s picture of that '
  + 'retrace first, then the ones after it', async () => {
  const first = capturedPicture(1402);
  for (const moment of ['1402', '20s']) {
    await withPage(started.browser, {}, async (page) => {
      await recordFirstShown(page);
      await page.goto(`${started.server.url}#t=${moment}`);
      await page.waitForFunction(() => window.firstShown, null,
        { timeout: 30000 });
      const shown = await page.evaluate(() => window.firstShown);
      assert.equal(shown.retrace, 1402, moment);
      assert.ok(Buffer.from(shown.pixels).equals(first),
        `#t=${moment}: the first picture differs from the capture's`);
      await expectCapturedPictures(page, [1402 + 70]);
      assert.deepEqual(page.errors, []);
    });
  }
});

test('a moment that is none is said, and the intro plays from the start',
  () => withPage(started.browser, {}, async (page) => {
    await recordFirstShown(page);
    await page.goto(`${started.server.url}#t=soon`);
    await page.waitForFunction(() => window.firstShown);
    assert.equal(await page.evaluate(() => window.firstShown.retrace), 0);
    assert.match(await page.locator('#about').textContent(),
      /No such moment: soon/);
    assert.deepEqual(page.errors, []);
  }));

// The link of the moment shown: the button, and Alt+L, copy it; where the
// browser refuses the clipboard the line shows it. Either way the intro
// plays on.
test('the link of the moment shown is copied, or shown where copying is '
  + 'refused', () => withPage(started.browser, {}, async (page) => {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.goto(started.server.url);
  await waitForRetrace(page, 300);
  const copied = async (press) => {
    const before = await page.evaluate(() => window.intro.retrace);
    await press();
    await page.waitForFunction(() =>
      /Link copied/.test(document.getElementById('about').textContent));
    const link = await page.evaluate(() => navigator.clipboard.readText());
    const at = /^http:\/\/127\.0\.0\.1:\d+\/#t=(\d+)$/.exec(link);
    assert.ok(at, link);
    assert.ok(at[1] >= before && at[1] <= before + 35, `${before}: ${link}`);
    assert.match(await page.locator('#about').textContent(),
      new RegExp(`#t=${at[1]}`));
  };
  await copied(() => page.locator('#link').click());
  await copied(() => page.keyboard.press('Alt+KeyL'));
  await expectStillRunning(page, 'after the link');
  // Copying refused: the line shows the link, and keeps it.
  await page.evaluate(() => {
    navigator.clipboard.writeText = () => Promise.reject(new Error('no'));
  });
  await page.locator('#link').click();
  await page.waitForFunction(() => /The link of this moment: http:\/\/\S+#t=\d+/
    .test(document.getElementById('about').textContent));
  await page.waitForTimeout(1500);
  assert.equal(await aboutOpacity(page), '1');
  assert.deepEqual(page.errors, []);
}));

// The picture shown, saved by the button and by Alt+P: named by its
// retrace, the bytes morv-intro-capture --png N --aspect writes for it.
// The intro plays on.
test('a picture saved from the page is the capture\'s PNG of its retrace',
  () => withPage(started.browser, { acceptDownloads: true }, async (page) => {
    await page.goto(started.server.url);
    const saved = async (press) => {
      const [download] = await Promise.all([page.waitForEvent('download'),
        press()]);
      const name = download.suggestedFilename();
      const at = /^morv-intro-(\d{6})\.png$/.exec(name);
      assert.ok(at, name);
      const file = fs.readFileSync(await download.path());
      assert.ok(file.equals(capturedPng(Number(at[1]), ['--aspect'])),
        `${name} differs from the capture's`);
      return Number(at[1]);
    };
    await waitForRetrace(page, 100);
    const zoom = await saved(() => page.locator('#picture').click());
    assert.ok(zoom >= 100);
    await waitForRetrace(page, 500);
    assert.ok(await saved(() => page.keyboard.press('Alt+KeyP')) >= 500);
    await expectStillRunning(page, 'after the pictures');
    assert.deepEqual(page.errors, []);
  }));
