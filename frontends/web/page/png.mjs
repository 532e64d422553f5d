// The picture shown as a file, as the window's PrintScreen and
// morv-intro-capture --png N --aspect write it: 1,600 x 1,200, each pixel
// 5 x 6, 8-bit indexed with the DAC's colours as its palette, square
// pixels. The chunks and their order, and the image data compressed with
// zlib's defaults in IDAT chunks of 8,192 bytes, are libpng's, so the file
// is the same bytes; `deflate` is zlib's deflate with its defaults (pako's
// in the page, which gives the same bytes as zlib).

export var Width = 1600;
export var Height = 1200;
var BlockWidth = 5;
var BlockHeight = 6;
var IdatBytes = 8192;

var crcTable = null;
function crc32(bytes, from, to) {
  if (crcTable === null) {
    crcTable = new Int32Array(256);
    for (var n = 0; n < 256; ++n) {
      var c = n;
      for (var k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      crcTable[n] = c;
    }
  }
  var crc = -1;
  for (var i = from; i < to; ++i)
    crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
  return (crc ^ -1) >>> 0;
}

// The name a picture of retrace `retrace` is saved under.
export function pictureName(retrace) {
  var digits = String(retrace);
  while (digits.length < 6) digits = '0' + digits;
  return 'morv-intro-' + digits + '.png';
}

// A PNG file as libpng writes one with its defaults, as a Uint8Array:
// `width` x `height`, 8 bits a channel, indexed with `palette` (256 RGB
// triples), or RGB where it is null; `drawRow(y, line)` fills each row's
// bytes (one a pixel, or three); square pixels; the image data, each row
// unfiltered, by `deflate`.
export function pngFile(width, height, palette, drawRow, deflate) {
  var row = 1 + width * (palette ? 1 : 3);
  var raw = new Uint8Array(row * height);
  for (var y = 0; y < height; ++y)
    drawRow(y, raw.subarray(row * y + 1, row * (y + 1)));
  var data = deflate(raw);
  var chunks = [];
  function chunk(type, body) {
    var bytes = new Uint8Array(12 + body.length);
    var view = new DataView(bytes.buffer);
    view.setUint32(0, body.length);
    for (var i = 0; i < 4; ++i) bytes[4 + i] = type.charCodeAt(i);
    bytes.set(body, 8);
    view.setUint32(8 + body.length, crc32(bytes, 4, 8 + body.length));
    chunks.push(bytes);
  }
  var header = new Uint8Array(13);
  var headerView = new DataView(header.buffer);
  headerView.setUint32(0, width);
  headerView.setUint32(4, height);
  // 8 bits, indexed or RGB, no interlace.
  header.set([8, palette ? 3 : 2, 0, 0, 0], 8);
  chunk('IHDR', header);
  if (palette) chunk('PLTE', palette.subarray(0, 768));
  // One unit across for one down: square pixels, no unit.
  chunk('pHYs', new Uint8Array([0, 0, 0, 1, 0, 0, 0, 1, 0]));
  for (var at = 0; at < data.length; at += IdatBytes)
    chunk('IDAT', data.subarray(at, Math.min(data.length, at + IdatBytes)));
  chunk('IEND', new Uint8Array(0));
  var size = 8 + chunks.reduce(function (sum, c) { return sum + c.length; }, 0);
  var file = new Uint8Array(size);
  file.set([137, 80, 78, 71, 13, 10, 26, 10], 0);
  var offset = 8;
  for (var j = 0; j < chunks.length; ++j) {
    file.set(chunks[j], offset);
    offset += chunks[j].length;
  }
  return file;
}

// The picture of 320 x 200 colour indexes `pixels` with `palette`, each
// pixel 5 x 6.
export function picturePng(pixels, palette, deflate) {
  return pngFile(Width, Height, palette, function (y, line) {
    var source = 320 * Math.floor(y / BlockHeight);
    for (var x = 0; x < Width; ++x)
      line[x] = pixels[source + Math.floor(x / BlockWidth)];
  }, deflate);
}
