// The page around the intro: it starts the run once the page has loaded,
// draws the newest picture at every animation frame, passes keys and taps
// on, pauses while the tab is hidden, and shows the text screen at the end.
// window.intro tells tests and tools where the run is.
'use strict';

(function () {
  var canvas = document.getElementById('screen');
  var text = document.getElementById('text');
  var again = document.getElementById('again');
  var stage = document.getElementById('stage');

  var state = { retrace: -1, done: false, exitCode: null, output: '' };
  window.intro = state;

  // The page's clock stands still while the tab is hidden: the intro then
  // neither runs nor has anything to catch up when the tab shows again.
  var hiddenSince = document.hidden ? performance.now() : null;
  var hiddenTotal = 0;
  function now() {
    var t = hiddenSince !== null ? hiddenSince : performance.now();
    return t - hiddenTotal;
  }

  // The intro's one sleep at a time: when it is due on the page's clock,
  // and the Asyncify continuation that ends it.
  var sleeper = null;
  var woken = false;  // a wake with no sleep under way, for the next one
  function arm() {
    if (sleeper === null || hiddenSince !== null) return;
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

  // The text screen of a PC after a mode set: 80 columns by 25 lines,
  // written as DOS writes to the console (carriage return, line feed,
  // backspace, tab; bell silent; other bytes as code page 437 glyphs).
  var Glyphs =
    ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼' +
    ' !"#$%&\'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_' +
    '`abcdefghijklmnopqrstuvwxyz{|}~⌂' +
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ';
  var Columns = 80, Rows = 25;
  var textFrom = 0;  // where the output since the last mode set begins

  function textScreen(bytes) {
    var lines = [[]], column = 0;
    function newLine() {
      lines.push([]);
      if (lines.length > Rows) lines.shift();
    }
    function put(glyph) {
      var line = lines[lines.length - 1];
      while (line.length < column) line.push(' ');
      line[column] = glyph;
      if (++column === Columns) { column = 0; newLine(); }
    }
    for (var i = 0; i < bytes.length; ++i) {
      var b = bytes.charCodeAt(i);
      if (b === 13) column = 0;
      else if (b === 10) newLine();
      else if (b === 8) { if (column > 0) --column; }
      else if (b === 7) continue;
      else if (b === 9) { do put(' '); while (column % 8 !== 0); }
      else put(Glyphs[b]);
    }
    return lines.map(function (l) { return l.join(''); }).join('\n');
  }

  function fitText() {
    // 25 lines fill the box's height; the font is as large as lets 80
    // columns fit its width.
    var box = text.getBoundingClientRect();
    if (box.height === 0) return;
    text.style.fontSize = '100px';
    var probe = document.createElement('span');
    probe.textContent = 'M'.repeat(Columns);
    text.appendChild(probe);
    var width = probe.getBoundingClientRect().width;
    text.removeChild(probe);
    var size = Math.min(100 * box.width / width, box.height / Rows / 1.1);
    text.style.fontSize = size + 'px';
    text.style.lineHeight = box.height / Rows + 'px';
  }

  function showText() {
    text.textContent = textScreen(state.output.slice(textFrom));
    text.hidden = false;
    canvas.style.visibility = 'hidden';
    fitText();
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
    text.hidden = true;
    again.hidden = true;
    canvas.style.visibility = '';
    canvas.getContext('2d').clearRect(0, 0, 320, 200);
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

  // ---- keys: the intro's, except what the browser itself needs
  function modifiers(e) {
    return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) |
      (e.getModifierState('CapsLock') ? 8 : 0) |
      (e.getModifierState('NumLock') ? 16 : 0);
  }
  function forBrowser(e) {
    return e.ctrlKey || e.metaKey || e.altKey || e.code === 'Tab' ||
      /^F\d+$/.test(e.code);
  }
  function key(e, down) {
    if (state.done || !ready) return;
    if (!e.repeat) {
      // The key's name goes through a buffer of the intro's own: a ccall
      // would take this call for the end of the intro's sleep.
      var name = Module._WebKeyName(), length = Math.min(e.code.length, 31);
      for (var i = 0; i < length; ++i)
        Module.HEAPU8[name + i] = e.code.charCodeAt(i) & 0x7f;
      Module.HEAPU8[name + length] = 0;
      if (Module._WebKey(modifiers(e), down ? 1 : 0)) return;
    }
    if (!forBrowser(e)) e.preventDefault();
  }
  window.addEventListener('keydown', function (e) { key(e, true); });
  window.addEventListener('keyup', function (e) { key(e, false); });
  window.addEventListener('blur', function () {
    if (ready) Module._WebKeysLost();
  });

  // ---- fullscreen
  function toggleFullscreen() {
    var done = document.fullscreenElement ? document.exitFullscreen()
      : stage.requestFullscreen ? stage.requestFullscreen() : null;
    if (done) done.catch(function () {});  // refused: the page stays as it is
  }
  document.getElementById('fullscreen').addEventListener('click',
    toggleFullscreen);
  text.addEventListener('dblclick', toggleFullscreen);

  // A click or a tap on the picture is the space bar, once it is clear
  // that no second one follows: two in quick succession toggle fullscreen
  // instead.
  var DoubleMs = 300;
  var tap = null;
  canvas.addEventListener('pointerdown', function (e) {
    if (e.button !== 0 || state.done) return;
    if (tap !== null) {
      clearTimeout(tap);
      tap = null;
      toggleFullscreen();
      return;
    }
    tap = setTimeout(function () {
      tap = null;
      if (!state.done) Module._WebTap();
    }, DoubleMs);
  });
  again.addEventListener('click', play);
  window.addEventListener('resize', function () {
    if (!text.hidden) fitText();
  });

  // ---- a hidden tab: no timers, no frames; the clock stands still
  document.addEventListener('visibilitychange', function () {
    if (document.hidden) {
      if (hiddenSince === null) hiddenSince = performance.now();
      if (sleeper !== null) clearTimeout(sleeper.timer);
    } else if (hiddenSince !== null) {
      hiddenTotal += performance.now() - hiddenSince;
      hiddenSince = null;
      arm();
    }
  });

  Module.onRuntimeInitialized = function () {
    ready = true;
    play();
  };
  createIntro(Module);
})();
