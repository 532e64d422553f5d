// The browser build's runner (morv-intro-capture.js in its build folder: the
// same intro modules and emulated PC as the page's wasm, with
// morv-intro-capture's core instead of the page's) under node as morv-intro-capture,
// on the virtual clock: the command line goes to the wasm as it is, read there by
// morv-intro-capture's own parser, and the wasm makes frames.tsv's lines with
// morv-intro-capture's own code. This script only carries bytes: into the file
// the wasm names, to standard output and standard error, and the exit
// code; and it answers the wasm's CRC-32s with the crc-32 package. So the
// two can be compared byte for byte (tests/frontends/web/capture.test.mjs).
//
//   node capture.mjs RUNNER_JS [morv-intro-capture's options]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import CRC32 from 'crc-32';

const require = createRequire(import.meta.url);

const [runner, ...args] = process.argv.slice(2);
if (!runner) {
  process.stderr.write('usage: node capture.mjs RUNNER_JS [options]\n');
  process.exit(64);
}

// The one file the wasm writes, frames.tsv, once it has named it.
let frames = null;

const createIntro = require(path.resolve(runner));
const intro = await createIntro({
  host: {
    output: (bytes) => process.stdout.write(bytes),
    error: (bytes) => process.stderr.write(bytes),
    openFrames: (file) => {
      try {
        fs.mkdirSync(path.dirname(file), { recursive: true });
        frames = fs.openSync(file, 'w');
        return 0;
      } catch (e) {
        return e.code === 'ENOSPC' || e.code === 'EDQUOT' ? 2 : 1;
      }
    },
    writeFrames: (bytes) => {
      try {
        fs.writeSync(frames, bytes);
        return 0;
      } catch {
        return 1;
      }
    },
    crc32: (bytes, crc) => CRC32.buf(bytes, crc),
  },
});

// The command line as C's argv, in the wasm's memory.
const words = ['morv-intro-capture', ...args].map((word) => {
  const bytes = Buffer.from(`${word}\0`);
  const at = intro._malloc(bytes.length);
  intro.HEAPU8.set(bytes, at);
  return at;
});
const argv = intro._malloc(4 * words.length);
intro.HEAPU32.set(words, argv / 4);
process.exitCode = intro._WebCapture(words.length, argv);
if (frames !== null) fs.closeSync(frames);
