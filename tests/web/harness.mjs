// What the browser tests share: the built folder served by a plain static
// server of their own, headless Chromium driven by playwright-core, and
// intro-capture's pictures and output to compare the page with.
//
// Settings come from the environment (ctest sets them):
//   INTRO_WEB_DIR   the built folder (build/web)
//   INTRO_CAPTURE   intro-capture of the host build
//   INTRO_CHROMIUM  the browser to drive; else `chromium` on PATH
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { PNG } from 'pngjs';

function setting(name, what) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} must name ${what}`);
  return value;
}
export const webDir = setting('INTRO_WEB_DIR', 'the built folder');
export const capturePath = () => setting('INTRO_CAPTURE', 'intro-capture');

// The VGA's retraces a second: 25.175 MHz over 359,200 dot clocks.
export const RetraceHz = 25175000 / 359200;

function findOnPath(name) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, name);
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  return null;
}

export function chromiumPath() {
  const found = process.env.INTRO_CHROMIUM || findOnPath('chromium');
  if (!found) throw new Error('no chromium on PATH (or set INTRO_CHROMIUM)');
  return found;
}

const children = new Set();
process.on('exit', () => {
  for (const child of children) process.kill(child.pid, 'SIGKILL');
});

// Python's http.server on a free port of 127.0.0.1: a static server that
// knows nothing of the intro. Resolves to { url, stop }.
export function startServer(dir = webDir) {
  const child = spawn('python3', ['-u', '-m', 'http.server', '0',
    '--bind', '127.0.0.1', '--directory', dir],
  { stdio: ['ignore', 'pipe', 'ignore'] });
  children.add(child);
  const stop = () => {
    if (children.delete(child) && child.exitCode === null)
      process.kill(child.pid, 'SIGTERM');
  };
  return new Promise((resolve, reject) => {
    let seen = '';
    child.stdout.on('data', (chunk) => {
      seen += chunk;
      const port = /port (\d+)/.exec(seen);
      if (port) resolve({ url: `http://127.0.0.1:${port[1]}/`, stop });
    });
    child.on('exit', (code) => {
      children.delete(child);
      reject(new Error(`the static server ended with ${code}: ${seen}`));
    });
  });
}

// Headless Chromium with nothing that would reach for the network.
export async function launchBrowser() {
  return chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--force-color-profile=srgb'],
  });
}

// A page of its own context, with every console error and uncaught
// exception kept in `page.errors`.
export async function openPage(browser, options = {}) {
  const context = await browser.newContext({
    viewport: { width: 800, height: 600 }, ...options,
  });
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (m) => {
    if (m.type() === 'error') page.errors.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => page.errors.push(`page: ${e.message}`));
  page.on('requestfailed', (r) => page.errors.push(`request: ${r.url()}`));
  return page;
}

// Waits until the canvas shows retrace `n` or a later one.
export function waitForRetrace(page, n, timeout = 30000) {
  return page.waitForFunction((r) => window.intro.retrace >= r, n,
    { timeout, polling: 'raf' });
}

function scratchDir() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'intro-web-'));
}

// intro-capture's picture of retrace `n` of a run without keys, as
// 320 x 200 RGBA bytes.
export function capturedPicture(n) {
  const dir = scratchDir();
  try {
    try {
      execFileSync(capturePath(), ['--out', dir, '--png', String(n),
        '--max-retraces', String(n + 1)], { stdio: 'ignore' });
    } catch (e) {
      if (e.status !== 3) throw e;  // 3: stopped at --max-retraces
    }
    const name = `retrace-${String(n).padStart(6, '0')}.png`;
    const png = PNG.sync.read(fs.readFileSync(path.join(dir, name)));
    return Buffer.from(png.data);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// intro-capture's standard output for a run whose scroller a key ends.
export function capturedOutput() {
  return execFileSync(capturePath(), ['--key-at', '600']).toString('latin1');
}

// The palette's 256 colours as the page shows them, from the built-in
// palette intro-capture dumps: "r,g,b" strings.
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

export function decodePng(buffer) {
  return PNG.sync.read(buffer);
}
