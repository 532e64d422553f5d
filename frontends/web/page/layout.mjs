// Where the page's parts go: the picture (and the text screen, in the same
// box) at 4:3, as large as fits with the band of the line and the buttons
// off it, beside it (`side`: the band on its right), below it (`below`),
// or, where there is room above and below it (a phone held upright), the
// line above and the buttons below (`around`). Whichever leaves the larger
// picture.

// The least room the band takes: its width beside the picture, its height
// below it.
export var Side = 150;
export var Bar = 48;

// The picture's box { x, y, w, h } in a window of `width` x `height` CSS
// pixels, and the band's place; `bar`, when given, is the height the band
// below the picture needs (more than Bar where its line wraps).
export function layout(width, height, bar) {
  var below = bar || Bar;
  var besideW = Math.max(0, Math.min(width - 2 * Side, height * 4 / 3));
  var belowW = Math.max(0, Math.min(width, (height - below) * 4 / 3));
  var w = Math.max(besideW, belowW);
  var h = w * 3 / 4;
  var box = { x: (width - w) / 2, y: (height - h) / 2, w: w, h: h };
  if (besideW >= belowW) box.band = 'side';
  else if (height - h >= 2 * below) box.band = 'around';
  else {
    box.band = 'below';
    box.y = Math.max(0, Math.min(box.y, height - below - h));
  }
  return box;
}
