// The page in headless Chromium, served by a plain static server and
// opened from disk: what a person sees is what morv-intro-capture records, at
// the VGA's pace, and the page's own parts (keys, taps, the buttons, the
// text screen, the 4:3 box, what it says of itself) work.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { openPage, waitForRetrace } from '../../../tools/web/browser.mjs';
import { readPng } from '../../../tools/web/png.mjs';
import {
  RetraceHz, capturedPicture, paletteColours,
} from './captured.mjs';
import {
  aboutOpacity, expectCapturedPicture, expectCapturedPictures, expectClosingText,
  expectStillRunning, servedAndLaunched, withPage,
} from './page_checks.mjs';
import { webDir } from './settings.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const started = servedAndLaunched();

// The boxes of the picture, of the page's line and of the buttons shown,
// in CSS pixels, once the page has laid itself out for the window's size
// (at the next animation frame, as a person sees it).
function boxes(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => {
      const box = (e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      };
      const buttons = [...document.querySelectorAll('button')]
        .filter((b) => !b.hidden).map((b) => ({ id: b.id, ...box(b) }));
      resolve({ picture: box(document.getElementById('screen')),
        about: box(document.getElementById('about')), buttons });
    });
  }));
}

// The id of the element in fullscreen, or null.
function fullscreenId(page) {
  return page.evaluate(() => document.fullscreenElement?.id ?? null);
}

// Whether two boxes share any pixel.
function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width &&
    a.y < b.y + b.height && b.y < a.y + a.height;
}

describe('the page plays the intro', () => {
  let page;
  before(async () => {
    page = await openPage(started.browser);
    // Counts the page's timers that run while the tab says it is hidden.
    await page.addInitScript(() => {
      window.timersWhileHidden = 0;
      const setTimer = window.setTimeout;
      window.setTimeout = (callback, ...rest) => setTimer(() => {
        if (document.hidden) ++window.timersWhileHidden;
        callback();
      }, ...rest);
    });
    await page.goto(started.server.url);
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
      await expectCapturedPictures(page, [40, 170, 420]);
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
      // Nothing lies over the picture: every pixel inside counts.
      const shot = readPng(await page.screenshot());
      let inside = 0;
      const strays = new Set();
      for (let y = Math.ceil(box.y); y < Math.floor(box.y + box.height); ++y) {
        for (let x = Math.ceil(box.x); x < Math.floor(box.x + box.width); ++x) {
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
    // Where the window leaves a band beside or below the picture for the
    // button, the picture fills the window's width or height; at 4:3 it
    // gives up no more than the button's row below it: it reaches down to
    // the row's margin.
    const sizes = [[1000, 500, 'band'], [500, 1000, 'band'],
      [1280, 960, 'row'], [1024, 768, 'row'], [800, 600, 'row'],
      [1100, 700, 'row']];
    for (const [width, height, room] of sizes) {
      await page.setViewportSize({ width, height });
      const { picture: box, buttons } = await boxes(page);
      const what = `${width} x ${height}: ${box.width} x ${box.height}`;
      const fit = Math.min(width, (height * 4) / 3);
      if (room === 'band') {
        assert.ok(Math.abs(box.width - fit) < 1, `${what}: width`);
      } else {
        const row = Math.min(...buttons.map((b) => b.y));
        assert.ok(box.width >= fit - 1 || box.y + box.height >= row - 12,
          `${what}: smaller than fits`);
      }
      assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, what);
      assert.ok(Math.abs(box.x - (width - box.width) / 2) < 1, 'centred');
      assert.ok(box.y >= 0 && box.y + box.height <= height + 0.5, what);
      for (const button of buttons)
        assert.ok(!overlap(box, button), `${what}: #${button.id} on it`);
    }
    await page.setViewportSize({ width: 800, height: 600 });
  });

  test('Ctrl+C and Alt+Enter are the front end\'s, no keystroke', async () => {
    // In the window they break off and toggle fullscreen; the page leaves
    // them to the browser. Read with Ctrl and Alt the other way round, each
    // would be a keystroke (Alt+C, Ctrl+Enter) and end the scroller.
    await waitForRetrace(page, 300);
    await page.keyboard.press('Control+KeyC');
    await page.keyboard.press('Alt+Enter');
    await expectStillRunning(page, 'after Ctrl+C and Alt+Enter');
  });

  test('the button and a double-click toggle fullscreen; a double-click is '
    + 'no keystroke', async () => {
    // The label follows once the page has heard of the change.
    const label = (text) => page.waitForFunction((t) =>
      document.getElementById('fullscreen').textContent === t, text);
    await label('Fullscreen');
    await page.locator('#fullscreen').click();
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.equal(await fullscreenId(page), 'stage');
    await label('Exit fullscreen');
    // In fullscreen too, the button lies beside the picture.
    const { picture, buttons } = await boxes(page);
    for (const button of buttons)
      assert.ok(!overlap(picture, button), `#${button.id} on the picture`);
    await page.dblclick('#screen');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await label('Fullscreen');
    await expectStillRunning(page, 'after the double-click');
  });

  test('a hidden tab stands still and goes on where it was', async () => {
    const setHidden = (hidden) => page.evaluate((h) => {
      Object.defineProperty(document, 'hidden', { value: h, configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const retrace = () => page.evaluate(() => window.intro.retrace);
    await setHidden(true);
    try {
      // No timer of the page's runs while it is hidden: the intro's sleep
      // under way is cleared, not left to wake it.
      assert.equal(await page.evaluate(() => window.timersWhileHidden), 0);
      await page.waitForTimeout(300);
      assert.equal(await page.evaluate(() => window.timersWhileHidden), 0,
        'a timer ran while the tab was hidden');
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
      await expectClosingText(page);
      // The space bar's keystroke, left unread as on a PC.
      assert.deepEqual(await page.evaluate(() => window.intro.keys),
        [[32, 0x39]]);
      assert.ok(await page.locator('#again').isVisible());
      assert.deepEqual(page.errors, []);
    });

  test('play again starts the intro anew', async () => {
    await page.locator('#again').click();
    await page.waitForFunction(() => !window.intro.done &&
      window.intro.retrace >= 0 && window.intro.retrace < 200);
    assert.ok(await page.locator('#text').isHidden());
    await expectCapturedPicture(page, ' of the second run');
  });
});

// The page at every shape: the line and the buttons lie in the band
// beside or below the picture (or, on a phone held upright, the line above
// it), never on it, and all of them on the screen; in the zoom, before the
// line fades.
test('at 16:9, 4:3, 21:9 and on a phone either way the line and the '
  + 'buttons lie off the picture', async () => {
  const shapes = [
    ['16:9', { viewport: { width: 1280, height: 720 } }],
    ['4:3', { viewport: { width: 1024, height: 768 } }],
    ['21:9', { viewport: { width: 1680, height: 720 } }],
    ['a phone upright', { ...phone(), viewport: { width: 390, height: 844 } }],
    ['a phone on its side',
      { ...phone(), viewport: { width: 844, height: 390 } }],
  ];
  for (const [shape, options] of shapes) {
    await withPage(started.browser, options, async (page) => {
      await page.goto(started.server.url);
      await waitForRetrace(page, 10);
      const { width, height } = options.viewport;
      const { picture, about, buttons } = await boxes(page);
      assert.ok(Math.abs(picture.width / picture.height - 4 / 3) < 0.01,
        shape);
      assert.ok(buttons.length >= 3, `${shape}: ${buttons.length} buttons`);
      for (const part of [{ id: 'about', ...about }, ...buttons]) {
        assert.ok(!overlap(picture, part), `${shape}: #${part.id} on it`);
        assert.ok(part.x >= 0 && part.y >= 0 && part.x + part.width <= width
          && part.y + part.height <= height, `${shape}: #${part.id} off it`);
      }
      // The line says all it says: nothing of it cut off.
      assert.ok(await page.evaluate(() => {
        const a = document.getElementById('about');
        return a.scrollHeight <= a.clientHeight + 1 &&
          a.scrollWidth <= a.clientWidth + 1;
      }), `${shape}: the line is cut`);
      assert.deepEqual(page.errors, []);
    });
  }
});

// The line fades from 4 s to 5 s after the start, and stays faded.
test('the line fades once the intro runs and stays faded', () =>
  withPage(started.browser, { viewport: { width: 1280, height: 720 } },
    async (page) => {
      await page.goto(started.server.url);
      await waitForRetrace(page, 10);
      assert.equal(await aboutOpacity(page), '1');
      await page.waitForFunction(() => window.intro.retrace > 6 * 70);
      assert.equal(await aboutOpacity(page), '0');
      await page.waitForTimeout(1500);
      assert.equal(await aboutOpacity(page), '0');
    }));

// A phone held upright.
const phone = () => ({ hasTouch: true, isMobile: true,
  viewport: { width: 390, height: 844 } });

test('a tap on the picture ends the scroller', () =>
  withPage(started.browser, phone(), async (page) => {
    await page.goto(started.server.url);
    await waitForRetrace(page, 300);
    await page.tap('#screen');
    await expectClosingText(page);
    // The tap is the space bar: its keystroke is left unread.
    assert.deepEqual(await page.evaluate(() => window.intro.keys),
      [[32, 0x39]]);
    assert.deepEqual(page.errors, []);
  }));

// Shift pressed and let go alone is a keystroke, as in the window, once the
// page has kept the focus for the grace: the focus going at once (a
// desktop's Alt+Tab) leaves none, and one that stays ends the scroller.
// Each press, release and blur is dispatched in one task, so the page's
// clock cannot pass the grace in between.
test('a Shift alone is a key only when the focus stays its grace', () =>
  withPage(started.browser, {}, async (page) => {
    const shift = (blur) => page.evaluate((then) => {
      const key = (type, shiftKey) => window.dispatchEvent(new KeyboardEvent(
        type, { code: 'ShiftLeft', key: 'Shift', shiftKey }));
      key('keydown', true);
      key('keyup', false);
      if (then) window.dispatchEvent(new Event('blur'));
    }, blur);
    await page.goto(started.server.url);
    await waitForRetrace(page, 300);
    await shift(true);
    await expectStillRunning(page, 'after a Shift and the focus gone');
    await shift(false);
    await expectClosingText(page);
    assert.deepEqual(page.errors, []);
  }));

// Pause holds the intro as a PC's does: no retrace for 1.5 s, nor after a
// Shift pressed alone (past its grace); a letter ends the hold and is no
// keystroke: the scroller goes on at its pace, not in a burst, and shows
// the capture's pictures, those of a run without the hold.
test('Pause holds the intro until a letter, which is no keystroke', () =>
  withPage(started.browser, {}, async (page) => {
    const retrace = () => page.evaluate(() => window.intro.retrace);
    await page.goto(started.server.url);
    await waitForRetrace(page, 300);
    await page.keyboard.press('Pause');
    // The picture due at the press may still be drawn.
    await page.waitForTimeout(100);
    const heldAt = await retrace();
    await page.waitForTimeout(1500);
    assert.equal(await retrace(), heldAt, 'a retrace came while held');
    await page.keyboard.press('Shift');
    await page.waitForTimeout(700);
    assert.equal(await retrace(), heldAt, 'Shift alone ended the hold');
    await page.keyboard.press('KeyK');
    const goneOn = Date.now();
    await waitForRetrace(page, heldAt + 1);
    await page.waitForTimeout(500);
    const after = await retrace();
    const seconds = (Date.now() - goneOn) / 1000;
    // At most the retraces of the time since, and a frame or two more.
    assert.ok(after - heldAt <= seconds * RetraceHz + 3,
      `${heldAt} then ${after} in ${seconds} s`);
    await expectCapturedPicture(page, ' after the hold');
    // The letter reached no one: the scroller goes on.
    await expectStillRunning(page, 'after the letter that ended the hold');
    await page.keyboard.press('Space');
    await expectClosingText(page);
    assert.deepEqual(page.errors, []);
  }));

// What a shared link shows of the page, and what the page says of itself.
// Built without SITE, the preview picture is named beside the page; its
// metadata are Open Graph's properties (property=, as link previews read
// them), none of them under name=.
test('the page names itself, says what ends the scroller, and carries a '
  + 'link\'s metadata and preview', () => withPage(started.browser, {}, async (page) => {
  await page.goto(started.server.url);
  assert.equal(await page.title(), 'MORV! \'94');
  const meta = await page.evaluate(() => {
    const all = (attribute) => Object.fromEntries(
      [...document.querySelectorAll(`meta[${attribute}]`)].map((m) =>
        [m.getAttribute(attribute), m.content]));
    return { name: all('name'), property: all('property') };
  });
  const version = execFileSync(path.join(here, '..', '..', '..', 'tools',
    'version.sh')).toString().trim();
  assert.equal(meta.name.version, version);
  assert.deepEqual(Object.keys(meta.name).filter((n) => n.startsWith('og:')),
    []);
  const og = meta.property;
  assert.equal(og['og:title'], 'MORV! \'94');
  assert.equal(og['og:type'], 'website');
  assert.match(meta.name.description, /DOS VGA intro of 1994/);
  assert.match(og['og:description'], /DOS VGA intro of 1994/);
  assert.equal(meta.name['twitter:card'], 'summary_large_image');
  assert.equal(og['og:image'], 'morv-intro.png');
  assert.equal(og['og:url'], undefined);
  assert.equal(og['og:image:width'], '1200');
  assert.equal(og['og:image:height'], '630');
  assert.match(og['og:image:alt'], /baked logo/);
  // The preview: 1,200 x 630, the capture's picture of the baked logo
  // (retrace 480) at 4:3 in the middle, 840 x 630, each pixel the nearest
  // one of the picture's; black on either side.
  const png = readPng(fs.readFileSync(path.join(webDir, og['og:image'])));
  assert.deepEqual([png.width, png.height], [1200, 630]);
  const picture = capturedPicture(480);
  let differ = 0;
  for (let y = 0; y < 630; ++y) {
    for (let x = 0; x < 1200; ++x) {
      const i = 4 * (1200 * y + x);
      const inside = x >= 180 && x < 1020;
      const j = 4 * (320 * Math.floor(y * 200 / 630) +
        Math.floor((x - 180) * 320 / 840));
      const expected = inside ? picture.subarray(j, j + 4)
        : Buffer.from([0, 0, 0, 255]);
      if (!png.data.subarray(i, i + 4).equals(expected)) ++differ;
    }
  }
  assert.equal(differ, 0, 'pixels that differ');
  const about = page.locator('#about');
  assert.ok(await about.isVisible());
  assert.match(await about.textContent(),
    /MORV! '94[^]*press any key or tap to end the scroller/);
  assert.deepEqual(page.errors, []);
}));

// Keys on the buttons, in the scroller, where any key of the intro's would
// end it: a key that reaches the intro shows as the run ending.
test('Tab goes to the buttons and off the page, Enter and Space press '
  + 'them, and none of them reaches the intro', () =>
  withPage(started.browser, {}, async (page) => {
    const focused = () => page.evaluate(() => document.activeElement?.id || '');
    await page.goto(started.server.url);
    await waitForRetrace(page, 300);
    // The buttons in the order they are shown: Picture, Link, Fullscreen.
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'picture');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'link');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'fullscreen');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    assert.equal(await fullscreenId(page), 'stage');
    await page.keyboard.press('Space');
    await page.waitForFunction(() => document.fullscreenElement === null);
    await expectStillRunning(page, 'after Tab, Enter and Space on the button');
    // Past the last button the focus leaves the page; Shift+Tab brings it
    // back, and the Shift held for it is no key alone.
    await page.keyboard.press('Tab');
    assert.equal(await focused(), '');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(), 'fullscreen');
    await expectStillRunning(page, 'after Tab and Shift+Tab');
    // Enter where no button has the focus is the intro's.
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Enter');
    await expectClosingText(page);
    // At the end: Play again has the focus, Tab goes on to Fullscreen (the
    // picture and the link are gone with it), and Enter on Play again
    // starts the intro anew.
    assert.equal(await focused(), 'again');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'fullscreen');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !window.intro.done &&
      window.intro.retrace >= 0);
    assert.deepEqual(page.errors, []);
  }));

// A phone held upright: the page's line in the band above the picture, the
// button in the band below, a tap for the scroller, the closing text
// readable; and after Play again a tap is again the space bar.
test('on a phone in portrait: the line and the button in the bands, the '
  + 'closing text at 12 px or more, and a tap after Play again',
() => withPage(started.browser, phone(), async (page) => {
  const layout = () => page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    };
    return { picture: box('screen'), about: box('about'),
      fullscreen: box('fullscreen'), text: box('text') };
  });
  await page.goto(started.server.url);
  await waitForRetrace(page, 300);
  const shown = await layout();
  assert.ok(shown.about.y + shown.about.height <= shown.picture.y,
    'the line above the picture');
  assert.ok(shown.fullscreen.y >= shown.picture.y + shown.picture.height,
    'the button below the picture');
  // It stays, past the time the line fades elsewhere.
  await page.waitForFunction(() => window.intro.retrace > 6 * 70);
  assert.equal(await aboutOpacity(page), '1');
  await page.tap('#screen');
  await expectClosingText(page);
  const text = await page.evaluate(() => {
    const t = document.getElementById('text');
    const style = getComputedStyle(t);
    return { fontSize: parseFloat(style.fontSize),
      lineHeight: parseFloat(style.lineHeight),
      clientHeight: t.clientHeight, scrollHeight: t.scrollHeight,
      clientWidth: t.clientWidth, scrollWidth: t.scrollWidth,
      overflowX: style.overflowX, whiteSpace: style.whiteSpace };
  });
  assert.ok(text.fontSize >= 12, `${text.fontSize} px`);
  assert.equal(text.whiteSpace, 'pre');
  // 25 lines of that height, all of them in the box; what is wider than
  // the screen scrolls sideways.
  assert.ok(text.lineHeight >= text.fontSize);
  assert.ok(text.clientHeight >= 25 * text.lineHeight - 0.5,
    `${text.clientHeight} px for 25 lines of ${text.lineHeight}`);
  assert.ok(text.scrollHeight <= text.clientHeight, 'nothing cut below');
  if (text.scrollWidth > text.clientWidth)
    assert.match(text.overflowX, /auto|scroll/);
  const end = await layout();
  assert.ok(end.text.y >= end.about.y + end.about.height, 'below the line');
  assert.ok(end.text.y + end.text.height <= phone().viewport.height,
    'on the screen');
  assert.ok(!overlap(end.text, end.fullscreen), 'the button off the text');
  await page.tap('#again');
  await waitForRetrace(page, 300);
  await page.tap('#screen');
  await expectClosingText(page);
  assert.equal(await page.evaluate(() => document.fullscreenElement), null);
  assert.deepEqual(page.errors, []);
}));

// Opened from disk, as a double-click on build/web/index.html opens it.
test('opened as a file it plays the capture\'s pictures and a key ends it',
  () => withPage(started.browser, {}, async (page) => {
    await page.goto(pathToFileURL(path.join(webDir, 'index.html')).href);
    await expectCapturedPictures(page, [40, 420]);
    await page.keyboard.press('Space');
    await expectClosingText(page);
    assert.deepEqual(page.errors, []);
  }));
