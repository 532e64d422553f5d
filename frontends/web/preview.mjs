// The preview a shared link shows (the build runs it):
//
//   node preview.mjs PNG OUT
//
// the 320 x 200 picture of morv-intro-capture --png (indexed, 8 bits) at
// 4:3, 840 x 630, each pixel the nearest of the picture's, in the middle of
// 1,200 x 630 of black, written by the page's own PNG writer.
import fs from 'node:fs';
import zlib from 'node:zlib';
import { pngFile } from './page/png.mjs';

function fail(message) {
  process.stderr.write(`preview: ${message}\n`);
  process.exit(1);
}

// The pixels of an 8-bit indexed PNG as libpng writes one (its rows
// unfiltered, as it leaves an indexed image's): { width, height, palette,
// pixels }.
function readIndexedPng(bytes) {
  let width = 0, height = 0, palette = null;
  const data = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 3) fail('not an 8-bit indexed PNG');
    } else if (type === 'PLTE') palette = body;
    else if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; ++y) {
    if (raw[y * (width + 1)] !== 0) fail(`row ${y} is filtered`);
    pixels.set(raw.subarray(y * (width + 1) + 1, (y + 1) * (width + 1)),
      y * width);
  }
  return { width, height, palette, pixels };
}

// The preview picture: `png` at 4:3, 840 x 630, on black, 1,200 x 630.
function preview(png) {
  const picture = readIndexedPng(fs.readFileSync(png));
  const width = 1200, height = 630, w = 840, x0 = (width - w) / 2;
  return Buffer.from(pngFile(width, height, null, (y, line) => {
    const row = Math.floor(y * picture.height / height) * picture.width;
    for (let x = 0; x < w; ++x) {
      const index = picture.pixels[row + Math.floor(x * picture.width / w)];
      line.set(picture.palette.subarray(3 * index, 3 * index + 3),
        3 * (x0 + x));
    }
  }, (raw) => zlib.deflateSync(raw, { level: 9 })));
}

const args = process.argv.slice(2);
if (args.length !== 2) fail('usage: preview.mjs PNG OUT');
fs.writeFileSync(`${args[1]}.tmp`, preview(args[0]));
fs.renameSync(`${args[1]}.tmp`, args[1]);
