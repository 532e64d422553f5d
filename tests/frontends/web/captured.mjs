// What the page is compared with: morv-intro-capture's pictures, its output and
// its palette, and the VGA's pace.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { readPng } from '../../../tools/web/png.mjs';
import { capturePath } from './settings.mjs';

// The VGA's retraces a second: 25.175 MHz over 359,200 dot clocks.
export const RetraceHz = 25175000 / 359200;

function scratchDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'intro-web-'));
}

// The file morv-intro-capture writes for retrace `n` of a run without keys
// with --png N and `more` options (--aspect), as bytes.
export function capturedPng(n, more = []) {
  const dir = scratchDir();
  try {
    try {
      execFileSync(capturePath(), ['--out', dir, '--png', String(n),
        '--max-retraces', String(n + 1), ...more], { stdio: 'ignore' });
    } catch (e) {
      if (e.status !== 3) throw e;  // 3: stopped at --max-retraces
    }
    return fs.readFileSync(
      path.join(dir, `retrace-${String(n).padStart(6, '0')}.png`));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// morv-intro-capture's picture of retrace `n` of a run without keys, as
// 320 x 200 RGBA bytes.
export function capturedPicture(n) {
  return Buffer.from(readPng(capturedPng(n)).data);
}

// morv-intro-capture's standard output for a run whose scroller a key ends.
export function capturedOutput() {
  return execFileSync(capturePath(), ['--key-at', '600']).toString('latin1');
}

// The palette's 256 colours as the page shows them, from the built-in
// palette morv-intro-capture dumps: "r,g,b" strings.
export function paletteColours() {
  const dir = scratchDir();
  try {
    execFileSync(capturePath(), ['--dump-resources', dir]);
    const dac = fs.readFileSync(path.join(dir, 'BuiltInPalette.pal'));
    const widen = (v) => Math.round((v & 63) * 255 / 63);
    const colours = new Set();
    for (let i = 0; i < 768; i += 3)
      colours.add(`${widen(dac[i])},${widen(dac[i + 1])},${widen(dac[i + 2])}`);
    return colours;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
