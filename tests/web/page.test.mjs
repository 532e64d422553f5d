// The page in headless Chromium, served by a plain static server: what a
// person sees is what intro-capture records, at the VGA's pace, and the
// page's own parts (keys, taps, the text screen, the 4:3 box) work.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import {
  launchBrowser, openPage, startServer, waitForRetrace,
} from '../../tools/web/browser.mjs';
import { readPng } from '../../tools/web/png.mjs';
import {
  RetraceHz, capturedOutput, capturedPicture, paletteColours,
} from './captured.mjs';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
});

// The canvas's backing store and the retrace it shows, read in one task so
// that the two belong together.
function readCanvas(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    return { retrace: window.intro.retrace, pixels: Array.from(pixels) };
  });
}

// The text screen after `output`, when it is short lines of plain text: the
// output with each CR LF as a line break.
function textScreen(output) {
  return output.replaceAll('\r\n', '\n');
}

describe('the page plays the intro', () => {
  let page;
  before(async () => {
    page = await openPage(browser);
    await page.goto(server.url);
  });
  after(() => page.context().close());

  test('loads and shows pictures without a console error', async () => {
    await waitForRetrace(page, 10);
    assert.deepEqual(page.errors, []);
    const size = await page.evaluate(() => {
      const c = document.getElementById('screen');
      return [c.width, c.height];
    });
    assert.deepEqual(size, [320, 200]);
  });

  test('the canvas holds the capture\'s picture of the retrace it names',
    async () => {
      // The zoom, the baked logo and the scroller.
      for (const at of [40, 170, 420]) {
        await waitForRetrace(page, at);
        const shown = await readCanvas(page);
        assert.ok(shown.retrace >= at);
        const expected = capturedPicture(shown.retrace);
        assert.ok(Buffer.from(shown.pixels).equals(expected),
          `retrace ${shown.retrace}: the canvas differs from the capture`);
      }
    });

  test('retraces come at 70.086 a second by the wall clock', async () => {
    // Every animation frame's (time, retrace) for 5 s; the slope of the
    // least-squares line is the rate, free of one frame's jitter.
    const points = await page.evaluate(() => new Promise((resolve) => {
      const seen = [];
      const start = performance.now();
      function frame(now) {
        seen.push([now, window.intro.retrace]);
        if (now - start < 5000) requestAnimationFrame(frame);
        else resolve(seen);
      }
      requestAnimationFrame(frame);
    }));
    const n = points.length;
    const mt = points.reduce((s, p) => s + p[0], 0) / n;
    const mr = points.reduce((s, p) => s + p[1], 0) / n;
    let num = 0;
    let den = 0;
    for (const [t, r] of points) {
      num += (t - mt) * (r - mr);
      den += (t - mt) * (t - mt);
    }
    const rate = (num / den) * 1000;
    assert.ok(Math.abs(rate / RetraceHz - 1) < 0.01,
      `${rate.toFixed(3)} retraces a second`);
  });

  test('the picture is sharp: the screen shows only palette colours',
    async () => {
      const palette = paletteColours();
      const box = await page.locator('#screen').boundingBox();
      // The buttons lie over a corner of the picture.
      const buttons = await page.locator('#controls').boundingBox();
      const onButtons = (x, y) => x >= buttons.x - 1 && y >= buttons.y - 1 &&
        x <= buttons.x + buttons.width && y <= buttons.y + buttons.height;
      const shot = readPng(await page.screenshot());
      let inside = 0;
      const strays = new Set();
      for (let y = Math.ceil(box.y); y < Math.floor(box.y + box.height); ++y) {
        for (let x = Math.ceil(box.x); x < Math.floor(box.x + box.width); ++x) {
          if (onButtons(x, y)) continue;
          const i = 4 * (y * shot.width + x);
          const colour = `${shot.data[i]},${shot.data[i + 1]},${shot.data[i + 2]}`;
          if (!palette.has(colour)) strays.add(colour);
          ++inside;
        }
      }
      assert.ok(inside > 300000, `${inside} pixels inside the picture`);
      assert.deepEqual([...strays].slice(0, 5), []);
    });

  test('the picture stays 4:3, as large as fits, after resizes', async () => {
    for (const [width, height] of [[1000, 500], [500, 1000], [1280, 960]]) {
      await page.setViewportSize({ width, height });
      const box = await page.locator('#screen').boundingBox();
      const fit = Math.min(width, (height * 4) / 3);
      assert.ok(Math.abs(box.width - fit) < 1, `${width} x ${height}: width`);
      assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01,
        `${width} x ${height}: ${box.width} x ${box.height}`);
      assert.ok(Math.abs(box.x - (width - box.width) / 2) < 1, 'centred');
    }
  });

  test('the button and a double-click toggle fullscreen; a double-click is '
    + 'no keystroke', async () => {
    const fullscreen = () => page.evaluate(() =>
      document.fullscreenElement?.id ?? null);
    await page.locator('#fullscreen').click();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.equal(await fullscreen(), 'stage');
    await page.dblclick('#screen');
    await page.waitForFunction(() => document.fullscreenElement === null);
    // Long enough for a keystroke to have ended the scroller and its fade.
    await page.waitForTimeout(1500);
    assert.equal(await page.evaluate(() => window.intro.done), false);
  });

  test('a hidden tab stands still and goes on where it was', async () => {
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const retrace = () => page.evaluate(() => window.intro.retrace);
    await setHidden(true);
    try {
      const hiddenAt = await retrace();
      // A run that had fallen behind the clock (a loaded machine) still
      // shows the pictures that were due when the tab went away; then it
      // stands still. A hidden tab at full pace would be 100 retraces on.
      await page.waitForTimeout(1000);
      const stillAt = await retrace();
      assert.ok(stillAt - hiddenAt <= 10, `${hiddenAt} then ${stillAt}`);
      await page.waitForTimeout(1000);
      assert.equal(await retrace(), stillAt);
    } finally {
      await setHidden(false);
    }
    const shownAt = await retrace();
    await page.waitForTimeout(500);
    const after = await retrace();
    // Half a second later: half a second of retraces, not a catch-up.
    assert.ok(after - shownAt > 20 && after - shownAt < 50,
      `${shownAt} then ${after}`);
  });

  test('a key ends the scroller and the text screen shows the closing text',
    async () => {
      await page.keyboard.press('Space');
      await page.waitForFunction(() => window.intro.done, null,
        { timeout: 10000 });
      const state = await page.evaluate(() => window.intro);
      assert.equal(state.exitCode, 0);
      const expected = capturedOutput();
      assert.equal(state.output, expected);
      const text = page.locator('#text');
      assert.ok(await text.isVisible());
      assert.equal(await text.textContent(), textScreen(expected));
      assert.ok(await page.locator('#again').isVisible());
      assert.deepEqual(page.errors, []);
    });

  test('play again starts the intro anew', async () => {
    await page.locator('#again').click();
    await page.waitForFunction(() => !window.intro.done &&
      window.intro.retrace >= 0 && window.intro.retrace < 200);
    assert.ok(await page.locator('#text').isHidden());
    const shown = await readCanvas(page);
    assert.ok(Buffer.from(shown.pixels).equals(capturedPicture(shown.retrace)),
      `retrace ${shown.retrace} of the second run`);
  });
});

test('a tap on the picture ends the scroller', async () => {
  const page = await openPage(browser, { hasTouch: true, isMobile: true,
    viewport: { width: 390, height: 844 } });
  try {
    await page.goto(server.url);
    await waitForRetrace(page, 300);
    await page.tap('#screen');
    await page.waitForFunction(() => window.intro.done, null,
      { timeout: 10000 });
    const state = await page.evaluate(() => window.intro);
    assert.equal(state.exitCode, 0);
    assert.equal(state.output, capturedOutput());
    assert.ok(await page.locator('#text').isVisible());
    assert.deepEqual(page.errors, []);
  } finally {
    await page.context().close();
  }
});

// Shift pressed and let go alone is a keystroke, as in the window, once the
// page has kept the focus for the grace: the focus going at once (a
// desktop's Alt+Tab) leaves none, and one that stays ends the scroller.
// Each press, release and blur is dispatched in one task, so the page's
// clock cannot pass the grace in between.
test('a Shift alone is a key only when the focus stays its grace',
  async () => {
    const page = await openPage(browser);
    const shift = (blur) => page.evaluate((then) => {
      const key = (type, shiftKey) => window.dispatchEvent(new KeyboardEvent(
        type, { code: 'ShiftLeft', key: 'Shift', shiftKey }));
      key('keydown', true);
      key('keyup', false);
      if (then) window.dispatchEvent(new Event('blur'));
    }, blur);
    try {
      await page.goto(server.url);
      await waitForRetrace(page, 300);
      await shift(true);
      // Long enough for a keystroke to have ended the scroller and its fade.
      await page.waitForTimeout(1500);
      assert.equal(await page.evaluate(() => window.intro.done), false);
      await shift(false);
      await page.waitForFunction(() => window.intro.done, null,
        { timeout: 10000 });
      const state = await page.evaluate(() => window.intro);
      assert.equal(state.exitCode, 0);
      assert.equal(state.output, capturedOutput());
      assert.deepEqual(page.errors, []);
    } finally {
      await page.context().close();
    }
  });
