// The platform interface's conformance checks in the browser build: the
// emulated PC compiled with emscripten, as the intro is for the page, run
// under node. Every check passes: one line with the count, CR LF ended as
// the program writes it, and exit code 0.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { test } from 'node:test';
import { conformancePath, nodeArgs } from './settings.mjs';

test('the conformance checks pass on the browser build\'s emulated PC', () => {
  const run = spawnSync(process.execPath, [...nodeArgs, conformancePath()],
    { encoding: 'latin1' });
  if (run.error) throw run.error;
  assert.match(run.stdout, /^platform conformance: [0-9]+ checks passed\r\n$/);
  assert.equal(run.stderr, '');
  assert.equal(run.status, 0);
});
