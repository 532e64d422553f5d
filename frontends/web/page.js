// The page around the intro: it unpacks the wasm that intro.js carries and
// starts the run (at the moment its address names, #t=MOMENT), draws the
// newest picture at every animation frame, passes keys and taps on, saves
// the picture and gives the link of the moment shown, pauses while the tab
// is hidden, lays itself out at every shape, and shows the text screen at
// the end. window.intro tells tests and tools where the run is. The build
// makes one classic script of it and the modules it imports
// (tools/web/page-build.mjs); node's tests import those modules as they are.
import { pageClock } from './page/clock.mjs';
import { keyRoute, modifiers } from './page/keys.mjs';
import { layout } from './page/layout.mjs';
import { linkTo, momentIn } from './page/moment.mjs';
import { pictureName, picturePng } from './page/png.mjs';
import { tapRule } from './page/taps.mjs';
import { Columns, Rows, textScreen } from './page/text.mjs';

var canvas = document.getElementById('screen');
var text = document.getElementById('text');
var again = document.getElementById('again');
var fullscreen = document.getElementById('fullscreen');
var pictureButton = document.getElementById('picture');
var linkButton = document.getElementById('link');
var stage = document.getElementById('stage');
var band = document.getElementById('band');
var about = document.getElementById('about');

// ---- the layout: the picture's box, and the band beside or below it
function place() {
  var width = window.innerWidth, height = window.innerHeight;
  var box = layout(width, height);
  var set = function (b) {
    stage.dataset.band = b.band;
    stage.style.setProperty('--x', b.x + 'px');
    stage.style.setProperty('--y', b.y + 'px');
    stage.style.setProperty('--w', b.w + 'px');
    stage.style.setProperty('--h', b.h + 'px');
  };
  set(box);
  // A line that wraps in the band below takes the room it needs from the
  // picture.
  if (box.band === 'below' && band.scrollHeight > height - box.y - box.h)
    set(layout(width, height, band.scrollHeight));
  if (!text.hidden) fitText();
}
place();

// keys: the keystrokes the program left unread in the keyboard buffer, as
// [character code, scan code] (the first four), null until it has ended.
var state = {
  retrace: -1, done: false, exitCode: null, output: '', keys: null,
};
window.intro = state;

// The page's clock, standing still while the tab is hidden.
var clock = pageClock(function () { return performance.now(); },
  document.hidden);
var now = clock.now;

// The intro's one sleep at a time: when it is due on the page's clock,
// and the Asyncify continuation that ends it.
var sleeper = null;
var woken = false;  // a wake with no sleep under way, for the next one
function arm() {
  if (sleeper === null || clock.hidden()) return;
  var s = sleeper;
  clearTimeout(s.timer);
  s.timer = setTimeout(function () { finish(s); }, Math.max(0, s.due - now()));
}
function finish(s) {
  if (sleeper !== s) return;
  clearTimeout(s.timer);
  sleeper = null;
  s.wakeUp();
}

// ---- the text screen at the end
var textFrom = 0;  // where the output since the last mode set begins
// The smallest font the text screen is shown in, in CSS pixels; on a
// narrow screen its 80 columns scroll sideways instead.
var MinTextPx = 12;

function fitText() {
  // 25 lines fill the 4:3 box's height; the font is as large as lets 80
  // columns fit its width, and no smaller than MinTextPx: then the lines
  // keep that font's height, the box grows to hold 25 of them (centred on
  // the page) and scrolls sideways.
  text.style.cssText = '';
  var box = text.getBoundingClientRect();
  if (box.height === 0) return;
  text.style.fontSize = '100px';
  var probe = document.createElement('span');
  probe.textContent = 'M'.repeat(Columns);
  text.appendChild(probe);
  var width = probe.getBoundingClientRect().width;
  text.removeChild(probe);
  var size = Math.min(100 * box.width / width, box.height / Rows / 1.1);
  var line = box.height / Rows;
  if (size < MinTextPx) {
    size = MinTextPx;
    line = Math.ceil(MinTextPx * 1.2);
  }
  text.style.fontSize = size + 'px';
  text.style.lineHeight = line + 'px';
  if (line * Rows > box.height) {
    text.style.overflowX = 'auto';
    text.style.height = line * Rows + 'px';
    // A scroll bar that takes room takes it from the lines.
    var height = line * Rows + text.offsetHeight - text.clientHeight;
    text.style.height = height + 'px';
    text.style.top = Math.max(0, (window.innerHeight - height) / 2) + 'px';
  }
}

function showText() {
  text.textContent = textScreen(state.output.slice(textFrom));
  text.hidden = false;
  canvas.style.visibility = 'hidden';
  fitText();
}

// ---- the wasm, which intro.js carries gzipped in base64 (introWasm): a
// page opened from disk may load a script, but fetch nothing.
function unpackWasm() {
  var packed = atob(introWasm);
  var bytes = new Uint8Array(packed.length);
  for (var i = 0; i < packed.length; ++i) bytes[i] = packed.charCodeAt(i);
  var stream = new Blob([bytes]).stream()
    .pipeThrough(new DecompressionStream('gzip'));
  return new Response(stream).arrayBuffer();
}

var ready = false;
var Module = {
  host: {
    canvas: canvas,
    now: now,
    sleep: function (moment, wakeUp) {
      // A wake that came before the sleep ends it at once, as does a
      // moment that has come (a timer would wait a few milliseconds).
      if (woken || moment <= now()) {
        woken = false;
        wakeUp();
        return;
      }
      sleeper = { due: moment, wakeUp: wakeUp, timer: 0 };
      arm();
    },
    wake: function () {
      var s = sleeper;
      if (s === null) {
        woken = true;
        return;
      }
      // Not inside the call that asked: the intro goes on once that call
      // into it has returned.
      queueMicrotask(function () { finish(s); });
    },
    output: function (bytes) {
      state.output += String.fromCharCode.apply(null, bytes);
    },
    planar: function (active) {
      textFrom = state.output.length;
      if (!active) showText();
    },
    drawn: function (retrace) { state.retrace = retrace; },
  },
};

function frame() {
  Module._WebFrame();
  if (!state.done) requestAnimationFrame(frame);
}

// The retrace the page's address names (#t=MOMENT), 0 for none; a moment
// that is none is said in the line.
function startingMoment() {
  var moment = momentIn(location.hash);
  if (moment === null) return 0;
  var buffer = Module._WebMomentText(), length = Math.min(moment.length, 63);
  for (var i = 0; i < length; ++i)
    Module.HEAPU8[buffer + i] = moment.charCodeAt(i) & 0x7f;
  Module.HEAPU8[buffer + length] = 0;
  var retrace = Module._WebMoment();
  if (retrace >= 0) return retrace;
  note('No such moment: ' + moment + ' (a retrace, 1402, or seconds, 20s)');
  return 0;
}

// Says `words` in the line, which then stays.
function note(words) {
  about.textContent = words;
  about.classList.add('note');
}

function play(startAt) {
  state.retrace = -1;
  state.done = false;
  state.exitCode = null;
  state.output = '';
  state.keys = null;
  textFrom = 0;
  taps.reset();
  text.hidden = true;
  again.hidden = true;
  pictureButton.hidden = false;
  linkButton.hidden = false;
  canvas.style.visibility = '';
  canvas.getContext('2d').clearRect(0, 0, 320, 200);
  stage.classList.add('running');
  requestAnimationFrame(frame);
  Module.ccall('WebPlay', 'number', ['number'], [startAt], { async: true })
    .then(function (code) {
      state.keys = [];
      for (var i = 0; i < Math.min(4, Module._WebKeysLeft()); ++i) {
        var key = Module._WebKeyLeft(i);
        state.keys.push([key & 0xff, key >> 8]);
      }
      state.exitCode = code;
      state.done = true;
      showText();
      pictureButton.hidden = true;
      linkButton.hidden = true;
      again.hidden = false;
      place();
      again.focus();
    });
}

// ---- the picture shown, saved as the window's PrintScreen saves it
function savePicture() {
  if (state.done || !ready) return;
  // The newest picture first: the one saved is the one the canvas shows.
  Module._WebFrame();
  if (state.retrace < 0) return;
  var pixels = Module.HEAPU8.subarray(Module._WebShownPixels());
  var palette = Module.HEAPU8.subarray(Module._WebShownPalette());
  var file = picturePng(pixels, palette, pako.deflate);
  var url = URL.createObjectURL(new Blob([file], { type: 'image/png' }));
  var a = document.createElement('a');
  a.href = url;
  a.download = pictureName(state.retrace);
  a.click();
  setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
}

// ---- the link of the moment shown: copied, or shown where copying is
// refused
function giveLink() {
  if (state.done) return;
  var link = linkTo(location.href, state.retrace);
  var shown = function () { note('The link of this moment: ' + link); };
  var copying = navigator.clipboard && navigator.clipboard.writeText(link);
  if (!copying) shown();
  else copying.then(function () { note('Link copied: ' + link); }, shown);
}
pictureButton.addEventListener('click', savePicture);
linkButton.addEventListener('click', giveLink);
// Another moment given in the address: the page starts anew there.
window.addEventListener('hashchange', function () { location.reload(); });

// ---- keys: the intro's, but a focused button's own, Tab, and what the
// browser acts on too (keys.mjs)
function key(e, down) {
  if (state.done || !ready) return;
  // Alt+P saves the picture, Alt+L gives the link: keys the browsers leave
  // alone, which reach no one else. A modifier held for them is no key
  // alone.
  if (e.altKey && !e.ctrlKey && !e.metaKey &&
      (e.code === 'KeyP' || e.code === 'KeyL')) {
    e.preventDefault();
    Module._WebKeysLost();
    if (down && !e.repeat) (e.code === 'KeyP' ? savePicture : giveLink)();
    return;
  }
  var route = keyRoute(e);
  if (route === 'button') return;
  if (route === 'focus') {
    // The focus moves within the page: no key held before counts as held
    // any more, nor a Shift before it as pressed alone.
    if (down) Module._WebKeysLost();
    return;
  }
  if (!e.repeat) {
    // The key's name goes through a buffer of the intro's own: a ccall
    // would take this call for the end of the intro's sleep.
    var name = Module._WebKeyName(), length = Math.min(e.code.length, 31);
    for (var i = 0; i < length; ++i)
      Module.HEAPU8[name + i] = e.code.charCodeAt(i) & 0x7f;
    Module.HEAPU8[name + length] = 0;
    // 1: a key the front end does not pass on, which the browser keeps.
    if (Module._WebKey(modifiers(e), down ? 1 : 0)) return;
  }
  if (route === 'intro') e.preventDefault();
}
window.addEventListener('keydown', function (e) { key(e, true); });
window.addEventListener('keyup', function (e) { key(e, false); });
window.addEventListener('blur', function () {
  if (ready) Module._WebKeysLost();
});

// ---- fullscreen: the button says which way it goes
function toggleFullscreen() {
  var done = document.fullscreenElement ? document.exitFullscreen()
    : stage.requestFullscreen ? stage.requestFullscreen() : null;
  if (done) done.catch(function () {});  // refused: the page stays as it is
}
fullscreen.addEventListener('click', toggleFullscreen);
document.addEventListener('fullscreenchange', function () {
  fullscreen.textContent = document.fullscreenElement ? 'Exit fullscreen'
    : 'Fullscreen';
  place();
});
text.addEventListener('dblclick', toggleFullscreen);

// A click or a tap on the picture is the space bar; two in quick
// succession toggle fullscreen instead (taps.mjs).
var taps = tapRule(function () {
  if (!state.done) Module._WebTap();
}, toggleFullscreen, function (callback, ms) {
  return setTimeout(callback, ms);
}, function (timer) {
  clearTimeout(timer);
});
canvas.addEventListener('pointerdown', function (e) {
  if (e.button === 0 && !state.done) taps.press();
});
// Play again: from the start, the address no longer naming a moment.
again.addEventListener('click', function () {
  if (momentIn(location.hash) !== null)
    history.replaceState(null, '', location.pathname + location.search);
  about.classList.remove('note');
  play(0);
});
window.addEventListener('resize', place);

// ---- a hidden tab: no timers, no frames; the clock stands still
document.addEventListener('visibilitychange', function () {
  if (document.hidden) {
    clock.hide();
    if (sleeper !== null) clearTimeout(sleeper.timer);
  } else if (clock.hidden()) {
    clock.show();
    arm();
  }
});

Module.onRuntimeInitialized = function () {
  ready = true;
  play(startingMoment());
};
// A browser that cannot unpack it says so where the page says what it is.
function cannotStart(error) {
  note('This browser cannot start the intro: ' + error);
  throw error;
}
// Once intro.js, which comes after this script (the page as one file
// compresses best so), has run too.
function start() {
  new Promise(function (done) { done(unpackWasm()); }).then(function (wasm) {
    Module.wasmBinary = wasm;
    createIntro(Module);
  }, cannotStart);
}
if (document.readyState === 'loading')
  document.addEventListener('DOMContentLoaded', start);
else start();
