// The page around the intro: it unpacks the wasm that intro.js carries and
// starts the run, draws the newest picture at every animation frame,
// passes keys and taps on, pauses while the tab is hidden, and shows the
// text screen at the end. window.intro tells tests and tools where the run
// is. The build makes one classic script of it and the modules it imports
// (tools/web/page-build.mjs); node's tests import those modules as they are.
import { pageClock } from './page/clock.mjs';
import { keyRoute, modifiers } from './page/keys.mjs';
import { tapRule } from './page/taps.mjs';
import { Columns, Rows, textScreen } from './page/text.mjs';

var canvas = document.getElementById('screen');
var text = document.getElementById('text');
var again = document.getElementById('again');
var fullscreen = document.getElementById('fullscreen');
var stage = document.getElementById('stage');

var state = { retrace: -1, done: false, exitCode: null, output: '' };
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

function play() {
  state.retrace = -1;
  state.done = false;
  state.exitCode = null;
  state.output = '';
  textFrom = 0;
  taps.reset();
  text.hidden = true;
  again.hidden = true;
  canvas.style.visibility = '';
  canvas.getContext('2d').clearRect(0, 0, 320, 200);
  stage.classList.add('running');
  requestAnimationFrame(frame);
  Module.ccall('WebPlay', 'number', [], [], { async: true }).then(
    function (code) {
      state.exitCode = code;
      state.done = true;
      showText();
      again.hidden = false;
      again.focus();
    });
}

// ---- keys: the intro's, but a focused button's own, Tab, and what the
// browser acts on too (keys.mjs)
function key(e, down) {
  if (state.done || !ready) return;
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
  if (!text.hidden) fitText();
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
again.addEventListener('click', play);
window.addEventListener('resize', function () {
  if (!text.hidden) fitText();
});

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
  play();
};
// A browser that cannot unpack it says so where the page says what it is.
function cannotStart(error) {
  document.getElementById('about').textContent =
    'This browser cannot start the intro: ' + error;
  throw error;
}
new Promise(function (done) { done(unpackWasm()); }).then(function (wasm) {
  Module.wasmBinary = wasm;
  createIntro(Module);
}, cannotStart);
