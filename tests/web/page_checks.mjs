// What the page's tests read off the page in Chromium, and check against
// intro-capture: the canvas and the retrace it shows, the pictures, and the
// end of a run (its output and the text screen).
import assert from 'node:assert/strict';
import { waitForRetrace } from '../../tools/web/browser.mjs';
import { capturedOutput, capturedPicture } from './captured.mjs';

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

// The canvas holds the capture's picture of the retrace it names, once at
// or past each of `retraces`.
export async function expectCapturedPictures(page, retraces) {
  for (const at of retraces) {
    await waitForRetrace(page, at);
    const shown = await readCanvas(page);
    assert.ok(shown.retrace >= at);
    assert.ok(Buffer.from(shown.pixels).equals(capturedPicture(shown.retrace)),
      `retrace ${shown.retrace}: the canvas differs from the capture`);
  }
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
