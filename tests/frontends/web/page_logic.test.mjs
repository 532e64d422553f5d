// The page's own logic under node, from the modules the page is built of
// (frontends/web/page/): its clock that stands still while the tab is
// hidden, the rule that tells a tap from a double tap, where a key goes (a
// focused button, the browser, the intro), the shift state's bits as the
// intro's keyboard reads them, the text screen of code page 437, the
// layout at every shape, a moment's link, and the picture's PNG.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { describe, test } from 'node:test';
import zlib from 'node:zlib';
import { pageClock } from '../../../frontends/web/page/clock.mjs';
import { keyRoute, modifiers } from '../../../frontends/web/page/keys.mjs';
import {
  Bar, Side, layout,
} from '../../../frontends/web/page/layout.mjs';
import { linkTo, momentIn } from '../../../frontends/web/page/moment.mjs';
import {
  pictureName, picturePng,
} from '../../../frontends/web/page/png.mjs';
import { DoubleTapMs, tapRule } from '../../../frontends/web/page/taps.mjs';
import {
  Columns, Glyphs, Rows, textScreen,
} from '../../../frontends/web/page/text.mjs';
import { capturedPng } from './captured.mjs';

// A wall clock that moves only when told.
function wall(start = 1000) {
  const clock = { t: start, now: () => clock.t };
  return clock;
}

describe('the page\'s clock', () => {
  test('runs with the wall clock while the tab shows', () => {
    const w = wall();
    const clock = pageClock(w.now, false);
    const start = clock.now();
    w.t += 250;
    assert.equal(clock.now() - start, 250);
    assert.equal(clock.hidden(), false);
  });

  test('stands still while hidden and goes on where it stood', () => {
    const w = wall();
    const clock = pageClock(w.now, false);
    w.t = 1100;
    clock.hide();
    w.t = 5000;
    assert.equal(clock.now(), 1100);
    assert.equal(clock.hidden(), true);
    clock.show();
    assert.equal(clock.now(), 1100);
    w.t = 5040;
    assert.equal(clock.now(), 1140);
  });

  test('every hidden stretch counts once, however many there are', () => {
    const w = wall(0);
    const clock = pageClock(w.now, false);
    // Shown 0-100, hidden 100-300, shown 300-500, hidden 500-600 (with a
    // second hide and show at no change), shown from 600.
    const steps = [[100, 'hide'], [300, 'show'], [500, 'hide'], [550, 'hide'],
      [600, 'show'], [650, 'show']];
    for (const [t, what] of steps) {
      w.t = t;
      clock[what]();
    }
    w.t = 1000;
    assert.equal(clock.now(), 1000 - 200 - 100);
    // While hidden a third time: the moment it went, less the two stretches.
    w.t = 1200;
    clock.hide();
    w.t = 9000;
    assert.equal(clock.now(), 1200 - 300);
  });

  test('a tab hidden from the start stands still until it shows', () => {
    const w = wall(700);
    const clock = pageClock(w.now, true);
    w.t = 2000;
    assert.equal(clock.now(), 700);
    clock.show();
    w.t = 2010;
    assert.equal(clock.now(), 710);
  });
});

// The tap rule over a timer of the test's own: `run(ms)` lets that much
// time pass.
function taps() {
  let now = 0;
  let timers = [];
  const seen = [];
  const rule = tapRule(() => seen.push(`tap@${now}`),
    () => seen.push(`double@${now}`),
    (callback, ms) => {
      const timer = { at: now + ms, callback };
      timers.push(timer);
      return timer;
    },
    (timer) => { timers = timers.filter((t) => t !== timer); });
  const run = (ms) => {
    const end = now + ms;
    for (;;) {
      const due = timers.filter((t) => t.at <= end).sort((a, b) => a.at - b.at)[0];
      if (!due) break;
      timers = timers.filter((t) => t !== due);
      now = due.at;
      due.callback();
    }
    now = end;
  };
  return { rule, run, seen, pending: () => timers.length };
}

describe('a tap and a double tap', () => {
  test('a lone tap is a tap once no second can follow', () => {
    const t = taps();
    t.rule.press();
    t.run(DoubleTapMs - 1);
    assert.deepEqual(t.seen, []);
    t.run(1);
    assert.deepEqual(t.seen, [`tap@${DoubleTapMs}`]);
  });

  test('two quick taps are a double tap at once, and no tap', () => {
    const t = taps();
    t.rule.press();
    t.run(DoubleTapMs - 1);
    t.rule.press();
    assert.deepEqual(t.seen, [`double@${DoubleTapMs - 1}`]);
    t.run(10 * DoubleTapMs);
    assert.deepEqual(t.seen, [`double@${DoubleTapMs - 1}`]);
  });

  test('after a tap, and after a double tap, the next tap is a first one',
    () => {
      const t = taps();
      t.rule.press();
      t.run(DoubleTapMs + 50);
      t.rule.press();
      t.run(DoubleTapMs + 50);
      t.rule.press();
      t.rule.press();
      t.rule.press();
      t.run(DoubleTapMs);
      assert.deepEqual(t.seen, [`tap@${DoubleTapMs}`,
        `tap@${2 * DoubleTapMs + 50}`, `double@${2 * DoubleTapMs + 100}`,
        `tap@${3 * DoubleTapMs + 100}`]);
    });

  test('reset forgets a first tap: no tap comes, the next is a first one',
    () => {
      const t = taps();
      t.rule.press();
      t.rule.reset();
      assert.equal(t.pending(), 0);
      t.run(DoubleTapMs / 2);
      t.rule.press();
      t.run(DoubleTapMs);
      assert.deepEqual(t.seen, [`tap@${DoubleTapMs * 1.5}`]);
    });
});

// A keyboard event as the page sees one.
function keyEvent({
  code = 'KeyA', key = 'a', shift = false, ctrl = false, alt = false,
  meta = false, caps = false, num = false, target = null,
} = {}) {
  return {
    code, key, shiftKey: shift, ctrlKey: ctrl, altKey: alt, metaKey: meta,
    target,
    getModifierState: (name) => ({ CapsLock: caps, NumLock: num })[name] ?? false,
  };
}

describe('where a key goes', () => {
  test('Tab is the browser\'s, its shortcuts and function keys both\'s, '
    + 'the rest the intro\'s', () => {
    const cases = [
      [{ code: 'Tab', key: 'Tab' }, 'focus'],
      [{ code: 'Tab', key: 'Tab', shift: true }, 'focus'],
      [{ code: 'Tab', key: 'Tab', ctrl: true }, 'focus'],
      [{ code: 'KeyR', key: 'r', ctrl: true }, 'both'],
      [{ code: 'KeyD', key: 'd', alt: true }, 'both'],
      [{ code: 'KeyQ', key: 'q', meta: true }, 'both'],
      [{ code: 'AltLeft', key: 'Alt', alt: true }, 'both'],
      [{ code: 'F5', key: 'F5' }, 'both'],
      [{ code: 'F11', key: 'F11' }, 'both'],
      [{ code: 'Space', key: ' ' }, 'intro'],
      [{ code: 'Enter', key: 'Enter' }, 'intro'],
      [{ code: 'Escape', key: 'Escape' }, 'intro'],
      [{ code: 'ShiftLeft', key: 'Shift', shift: true }, 'intro'],
      [{ code: 'KeyF', key: 'F', shift: true }, 'intro'],
      [{ code: 'ArrowLeft', key: 'ArrowLeft' }, 'intro'],
      [{ code: 'Digit5', key: '5' }, 'intro'],
    ];
    for (const [e, expected] of cases)
      assert.equal(keyRoute(keyEvent(e)), expected, JSON.stringify(e));
  });

  test('Enter and Space are a focused button\'s, other keys are not', () => {
    const button = { tagName: 'BUTTON' };
    const canvas = { tagName: 'CANVAS' };
    const cases = [
      [{ code: 'Enter', key: 'Enter', target: button }, 'button'],
      [{ code: 'NumpadEnter', key: 'Enter', target: button }, 'button'],
      [{ code: 'Space', key: ' ', target: button }, 'button'],
      [{ code: 'KeyA', key: 'a', target: button }, 'intro'],
      [{ code: 'Escape', key: 'Escape', target: button }, 'intro'],
      [{ code: 'Tab', key: 'Tab', target: button }, 'focus'],
      [{ code: 'Enter', key: 'Enter', target: canvas }, 'intro'],
      [{ code: 'Space', key: ' ', target: null }, 'intro'],
    ];
    for (const [e, expected] of cases) {
      assert.equal(keyRoute(keyEvent(e)), expected,
        `${e.code} on ${e.target?.tagName}`);
    }
  });

  test('the shift state\'s bits: Shift 1, Ctrl 2, Alt 4, Caps Lock 8, '
    + 'Num Lock 16', () => {
    const cases = [
      [{}, 0],
      [{ shift: true }, 1],
      [{ ctrl: true }, 2],
      [{ alt: true }, 4],
      [{ caps: true }, 8],
      [{ num: true }, 16],
      [{ meta: true }, 0],
      [{ shift: true, caps: true }, 9],
      [{ ctrl: true, alt: true, num: true }, 22],
      [{ shift: true, ctrl: true, alt: true, caps: true, num: true }, 31],
    ];
    for (const [e, expected] of cases)
      assert.equal(modifiers(keyEvent(e)), expected, JSON.stringify(e));
  });
});

// Bytes as the program writes them, one character a byte.
const bytes = (...values) => String.fromCharCode(...values);

describe('the text screen', () => {
  test('code page 437: 256 glyphs, the ones a DOS screen shows', () => {
    assert.equal(Glyphs.length, 256);
    // 0x00 and 0xFF (a no-break space) show as blanks.
    const cases = [[0x00, ' '], [0x01, '☺'], [0x41, 'A'], [0x7f, '⌂'], [0x80, 'Ç'],
      [0x9b, '¢'], [0xb0, '░'], [0xc4, '─'], [0xdb, '█'], [0xe1, 'ß'],
      [0xe3, 'π'], [0xf8, '°'], [0xfe, '■'], [0xff, ' ']];
    for (const [b, glyph] of cases) {
      assert.equal(Glyphs[b], glyph, `0x${b.toString(16)}`);
      assert.equal(textScreen(bytes(b)), glyph);
    }
  });

  test('the console\'s control codes: CR, LF, backspace, tab, bell', () => {
    const cases = [
      ['CR LF ends a line', bytes(0x48, 0x69, 13, 10, 0x21), 'Hi\n!'],
      ['CR alone goes back over the line', 'abc\rX', 'Xbc'],
      ['LF alone keeps the column', 'ab\ncd', 'ab\n  cd'],
      ['backspace moves back, writes nothing', 'ab\bc', 'ac'],
      ['backspace stops at the first column', '\b\bx', 'x'],
      ['tab goes to the next eighth column', 'a\tb', 'a       b'],
      ['a tab at a tab stop goes a whole stop', '12345678\tb',
        '12345678        b'],
      ['the bell is silent', 'a\x07b', 'ab'],
    ];
    for (const [what, input, expected] of cases)
      assert.equal(textScreen(input), expected, what);
  });

  test('a line wraps at 80 columns; the screen scrolls after 25 lines', () => {
    assert.equal(Columns, 80);
    assert.equal(Rows, 25);
    const long = 'x'.repeat(Columns) + 'y';
    assert.equal(textScreen(long), `${'x'.repeat(Columns)}\ny`);
    const lines = Array.from({ length: 30 }, (_, i) => `line ${i}`);
    const shown = textScreen(lines.join('\r\n')).split('\n');
    assert.equal(shown.length, Rows);
    assert.deepEqual(shown, lines.slice(30 - Rows));
  });
});

describe('the layout', () => {
  test('the picture at 4:3, as large as the band beside or below it lets, '
    + 'the band where the window has room for it', () => {
    const cases = [
      // width, height, band, the picture's width
      [1280, 720, 'side', 960],  // 16:9: the height, the band on the right
      [1680, 720, 'side', 960],  // 21:9
      [1024, 768, 'below', (768 - Bar) * 4 / 3],  // 4:3: a row below it
      [390, 844, 'around', 390],  // a phone upright: the line above
      [844, 390, 'side', 520],  // and on its side
      [1000, 500, 'side', 2000 / 3],
      [1100, 700, 'below', (700 - Bar) * 4 / 3],
      [800, 600, 'below', (600 - Bar) * 4 / 3],
    ];
    for (const [width, height, band, w] of cases) {
      const box = layout(width, height);
      const what = `${width} x ${height}`;
      assert.equal(box.band, band, what);
      assert.ok(Math.abs(box.w - w) < 1e-9, `${what}: ${box.w}`);
      assert.ok(Math.abs(box.h - box.w * 3 / 4) < 1e-9, what);
      assert.ok(Math.abs(box.x - (width - box.w) / 2) < 1e-9, what);
      // The band's room: beside it on the right, or below it.
      if (band === 'side') assert.ok(width - box.x - box.w >= Side, what);
      else assert.ok(height - box.y - box.h >= Bar, what);
      if (band === 'around') assert.ok(box.y >= Bar, what);
    }
  });

  test('a line that needs more room below takes it from the picture', () => {
    const box = layout(800, 600, 80);
    assert.equal(box.band, 'below');
    assert.ok(Math.abs(box.h - (600 - 80)) < 1e-9);
    assert.equal(box.y, 0);
  });
});

describe('a link to a moment', () => {
  test('the moment in #t=, as written; none elsewhere', () => {
    assert.equal(momentIn('#t=1402'), '1402');
    assert.equal(momentIn('#t=20s'), '20s');
    assert.equal(momentIn('#t=1.5s&x=1'), '1.5s');
    assert.equal(momentIn('#t=%32%30s'), '20s');
    for (const none of ['', '#', '#x=20s', '#T=20s'])
      assert.equal(momentIn(none), null, none);
  });

  test('the link of a retrace: the address with #t= in place of any '
    + 'fragment', () => {
    assert.equal(linkTo('http://127.0.0.1:8086/', 1402),
      'http://127.0.0.1:8086/#t=1402');
    assert.equal(linkTo('file:///a/index.html#t=20s', 1500),
      'file:///a/index.html#t=1500');
    assert.equal(linkTo('http://h/p?q=1#x', -1), 'http://h/p?q=1#t=0');
  });
});

// The capture's 320 x 200 PNG: its colour indexes and palette (libpng
// leaves an indexed image's rows unfiltered).
function indexes(png) {
  let palette = null;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'PLTE') palette = new Uint8Array(body);
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = new Uint8Array(64000);
  for (let y = 0; y < 200; ++y) {
    assert.equal(raw[321 * y], 0, `row ${y} filtered`);
    pixels.set(raw.subarray(321 * y + 1, 321 * (y + 1)), 320 * y);
  }
  return { pixels, palette };
}

describe('the picture saved', () => {
  // Debian's node-pako, which the page carries.
  const pako = createRequire(import.meta.url)('/usr/share/nodejs/pako');

  test('is morv-intro-capture --png N --aspect, byte for byte', () => {
    // The zoom, and the baked logo with the scroller.
    for (const n of [40, 480]) {
      const { pixels, palette } = indexes(capturedPng(n));
      const file = Buffer.from(picturePng(pixels, palette, pako.deflate));
      assert.ok(file.equals(capturedPng(n, ['--aspect'])), `retrace ${n}`);
    }
  });

  test('is named by its retrace, six digits at least', () => {
    assert.equal(pictureName(0), 'morv-intro-000000.png');
    assert.equal(pictureName(1402), 'morv-intro-001402.png');
    assert.equal(pictureName(12345678), 'morv-intro-12345678.png');
  });
});
