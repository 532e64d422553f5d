// What the intro's C++ side asks of the page: sleeping, the clock, output,
// and drawing into the canvas. The page script fills in Module.host.
mergeInto(LibraryManager.library, {
  web_sleep__deps: ['$Asyncify'],
  web_sleep: function (moment) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.host.sleep(moment, wakeUp);
    });
  },
  web_wake: function () {
    Module.host.wake();
  },
  web_now: function () {
    return Module.host.now();
  },
  web_output: function (bytes, count) {
    Module.host.output(HEAPU8.slice(bytes, bytes + count));
  },
  web_planar: function (active) {
    Module.host.planar(active !== 0);
  },
  // Only the page draws. The heap never grows, so its buffer stays and one
  // ImageData over the pixels serves every picture.
  web_draw: function (rgba, retrace) {
    var canvas = Module.host.canvas;
    if (!canvas.image) {
      canvas.context = canvas.getContext('2d');
      canvas.image = new ImageData(
        new Uint8ClampedArray(HEAPU8.buffer, rgba, 320 * 200 * 4), 320, 200);
    }
    canvas.context.putImageData(canvas.image, 0, 0);
    Module.host.drawn(retrace);
  },
});
