// The page as a person's browser gets it: the built folder served by a
// plain static server of its own, and headless Chromium driven by
// playwright-core.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';
import { webDir } from './settings.mjs';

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

function chromiumPath() {
  const found = process.env.INTRO_CHROMIUM || findOnPath('chromium');
  if (!found) throw new Error('no chromium on PATH (or set INTRO_CHROMIUM)');
  return found;
}

// The servers still running, stopped when node exits however the tests
// went. child.kill signals the child's pid and, unlike process.kill, does
// not throw when the child has died before its exit event.
const children = new Set();
process.on('exit', () => {
  for (const child of children) child.kill('SIGKILL');
});

// Python's http.server on a free port of 127.0.0.1: a static server that
// knows nothing of the intro. Resolves to { url, stop }.
export function startServer(dir = webDir) {
  const child = spawn('python3', ['-u', '-m', 'http.server', '0',
    '--bind', '127.0.0.1', '--directory', dir],
  { stdio: ['ignore', 'pipe', 'ignore'] });
  children.add(child);
  const stop = () => {
    if (children.delete(child)) child.kill('SIGTERM');
  };
  return new Promise((resolve, reject) => {
    // python3 could not be started: no exit event follows.
    child.on('error', (error) => {
      children.delete(child);
      reject(error);
    });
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
