// What the page's tests read off the page in Chromium, and check against
// morv-intro-capture: the canvas and the retrace it shows, the pictures, a run
// that goes on, and the end of a run (its output and the text screen); the
// page's line, and the first picture it shows; the server and the browser of
// a file's tests, and a page of a test's own.
import assert from 'node:assert/strict';
import { after, before } from 'node:test';
import {
  launchBrowser, openPage, startServer, waitForRetrace,
} from '../../../tools/web/browser.mjs';
import { capturedOutput, capturedPicture } from './captured.mjs';

// The static server of the built folder and Chromium, started before the
// tests of the file that calls this and stopped after them: `server` and
// `browser` once started.
export function servedAndLaunched() {
  const started = { server: null, browser: null };
  before(async () => {
    started.server = await startServer();
    started.browser = await launchBrowser();
  });
  after(async () => {
    if (started.browser) await started.browser.close();
    if (started.server) started.server.stop();
  });
  return started;
}

// Runs `body` with a page of its own context in `browser` (openPage's
// `options`), and closes that context however `body` ends.
export async function withPage(browser, options, body) {
  const page = await openPage(browser, options);
  try {
    await body(page);
  } finally {
    await page.context().close();
  }
}

// The page's line's opacity as shown.
export function aboutOpacity(page) {
  return page.evaluate(() =>
    getComputedStyle(document.getElementById('about')).opacity);
}

// Records, from before the page's script runs, the first retrace the page
// says it shows and the canvas's pixels at that moment (window.firstShown).
export function recordFirstShown(page) {
  return page.addInitScript(() => {
    let state;
    Object.defineProperty(window, 'intro', {
      configurable: true,
      get: () => state,
      set: (value) => {
        state = value;
        let retrace = value.retrace;
        Object.defineProperty(value, 'retrace', {
          enumerable: true,
          get: () => retrace,
          set: (r) => {
            if (r >= 0 && !window.firstShown) {
              const canvas = document.getElementById('screen');
              window.firstShown = { retrace: r, pixels: Array.from(canvas
                .getContext('2d').getImageData(0, 0, 320, 200).data) };
            }
            retrace = r;
          },
        });
      },
    });
  });
}

// The canvas's backing store and the retrace it shows, read in one task so
// that the two belong together.
export function readCanvas(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const pixels = canvas.getContext('2d').getImageData(0, 0, 320, 200).data;
    return { retrace: window.intro.retrace, pixels: Array.from(pixels) };
  });
}

// The text screen after `output`, when it is short lines of plain text: the
// output with each CR LF as a line break.
export function textScreen(output) {
  return output.replaceAll('\r\n', '\n');
}

// The canvas holds the capture's picture of the retrace it names; `what`
// says when, in a failure. Returns that retrace.
export async function expectCapturedPicture(page, what = '') {
  const shown = await readCanvas(page);
  assert.ok(Buffer.from(shown.pixels).equals(capturedPicture(shown.retrace)),
    `retrace ${shown.retrace}${what}: the canvas differs from the capture`);
  return shown.retrace;
}

// The canvas holds the capture's picture of the retrace it names, once at
// or past each of `retraces`.
export async function expectCapturedPictures(page, retraces) {
  for (const at of retraces) {
    await waitForRetrace(page, at);
    assert.ok(await expectCapturedPicture(page) >= at);
  }
}

// No keystroke has reached the intro: it still runs, long enough after
// for one to have ended the scroller and its fade.
export async function expectStillRunning(page, what) {
  await page.waitForTimeout(1500);
  assert.equal(await page.evaluate(() => window.intro.done), false, what);
}

// The run has ended (a key or a tap ended the scroller): exit code 0, the
// capture's output, and the text screen showing it.
export async function expectClosingText(page) {
  await page.waitForFunction(() => window.intro.done, null, { timeout: 10000 });
  const state = await page.evaluate(() => window.intro);
  assert.equal(state.exitCode, 0);
  const expected = capturedOutput();
  assert.equal(state.output, expected);
  const text = page.locator('#text');
  assert.ok(await text.isVisible());
  assert.equal(await text.textContent(), textScreen(expected));
}
