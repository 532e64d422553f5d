// The browser build's runner (a wasm of the same intro modules and emulated
// PC as the page's, with morv-intro-capture's core), run under node on the
// virtual clock, writes the same frames.tsv, standard output, standard error
// and exit code as morv-intro-capture for the same options, runs that no option
// can end included, and for the kept runs of tests/capture/fixtures the kept
// frames.tsv, standard output and exit code.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { capturePath, nodeArgs, runnerPath } from './settings.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'intro-web-capture-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));

// The wasm as morv-intro-capture under node (tools/web/capture.mjs).
const webRunner = [process.execPath, ...nodeArgs,
  path.join(here, '..', '..', '..', 'tools', 'web', 'capture.mjs'), runnerPath()];

// A run of either program into a directory of its own.
function run(command, args, name) {
  const out = path.join(scratch, name);
  const result = spawnSync(command[0], [...command.slice(1), '--out', out,
    ...args], { maxBuffer: 1 << 24, timeout: 120000 });
  if (result.error) throw result.error;
  return {
    code: result.status,
    stdout: result.stdout,
    stderr: result.stderr.toString(),
    frames: fs.readFileSync(path.join(out, 'frames.tsv')),
  };
}

const runs = [
  ['a key ends the whole run', '--key-at 3000'],
  ['a key at once', '--key-at 0'],
  ['a key at a time in seconds', '--key-at 12.8s:27'],
  ['a key typed ahead', '--type-ahead 32'],
  ['an 80286 answered Y, a key with its own code', '--cpu 286 --type-ahead 89 --key-at 400:27'],
  ['a heap too small for the fonts', '--heap 12160 --key-at 500'],
  ['an 8086 answered n', '--cpu 8086 --type-ahead 110'],
  ['a monochrome display', '--display mono'],
  ['stopped after a number of retraces', '--max-retraces 250'],
  ['no option ends it: stopped at the scroller\'s look for a key', ''],
  ['no option ends it: the question answered, then the scroller',
   '--cpu 286 --type-ahead 89'],
  ['no option ends it: the question unanswered', '--cpu 8086'],
];

for (const [what, options] of runs) {
  test(`${what}: ${options}`, () => {
    const args = options ? options.split(' ') : [];
    const name = options.replace(/[^a-z0-9]+/gi, '_') || 'bare';
    const web = run(webRunner, args, `${name}.web`);
    const native = run([capturePath()], args, `${name}.native`);
    assert.equal(web.code, native.code, 'exit code');
    assert.ok(web.stdout.equals(native.stdout), 'standard output');
    assert.equal(web.stderr, native.stderr, 'standard error');
    assert.ok(web.frames.equals(native.frames), 'frames.tsv');
  });
}

// The kept runs: a name and morv-intro-capture's options a line, as
// tests/capture/frame_fixtures.sh reads them.
const fixtures = path.join(here, '..', '..', 'capture', 'fixtures');
const kept = fs.readFileSync(path.join(fixtures, 'runs.txt'), 'latin1')
  .split('\n').filter((line) => line && !line.startsWith('#'))
  .map((line) => line.split(' '));

for (const [name, ...args] of kept) {
  test(`the kept run ${name}: ${args.join(' ')}`, () => {
    const web = run(webRunner, args, `${name}.kept`);
    const keptFile = (file) => fs.readFileSync(path.join(fixtures, name, file));
    assert.equal(`${web.code}\n`, keptFile('code').toString(), 'exit code');
    assert.ok(web.stdout.equals(keptFile('stdout')), 'standard output');
    assert.ok(web.frames.equals(keptFile('frames.tsv')), 'frames.tsv');
  });
}
