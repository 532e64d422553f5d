// The browser build's wasm under node, on the virtual clock: takes
// intro-capture's options for the run (--out, --key-at, --type-ahead,
// --max-retraces, --cpu, --display, --heap) and writes frames.tsv, standard
// output, the line on standard error of a run the machine stopped and the
// exit code as intro-capture does, so that the two can be compared byte
// for byte.
//
//   node capture.mjs WEB_DIR [options]
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import CRC32 from 'crc-32';

const require = createRequire(import.meta.url);

function fail(message) {
  process.stderr.write(`capture.mjs: ${message}\n`);
  process.exit(64);
}

export function parseOptions(args) {
  // -1: not given, WebCapture keeps the machine's default.
  const run = { cpu: -1, display: -1, heap: -1, maxRetraces: -1,
                typeAhead: [], keys: [], out: null };
  const cpus = { 8086: 0, 286: 1, 386: 2 };
  const displays = { color: 0, mono: 1, none: 2 };
  for (let i = 0; i < args.length; ++i) {
    const name = args[i];
    const value = args[++i];
    if (value === undefined) fail(`${name}: missing value`);
    switch (name) {
      case '--out': run.out = value; break;
      case '--cpu': run.cpu = cpus[value]; break;
      case '--display': run.display = displays[value]; break;
      case '--heap': run.heap = Number(value); break;
      case '--max-retraces': run.maxRetraces = Number(value); break;
      case '--type-ahead': run.typeAhead.push(Number(value)); break;
      case '--key-at': {
        const [at, code = '32'] = value.split(':');
        run.keys.push(Number(at), Number(code));
        break;
      }
      default: fail(`unknown option: ${name}`);
    }
    if (run.cpu === undefined || run.display === undefined)
      fail(`${name}: bad value ${value}`);
  }
  return run;
}

function hex(crc) {
  return (crc >>> 0).toString(16).padStart(8, '0');
}

async function main() {
  const [webDir, ...args] = process.argv.slice(2);
  if (!webDir) fail('usage: node capture.mjs WEB_DIR [options]');
  const run = parseOptions(args);
  const lines = ['retrace\tstart\tpixels\tdac'];
  const createIntro = require(path.resolve(webDir, 'intro.js'));
  const intro = await createIntro({
    host: {
      output: (bytes) => process.stdout.write(bytes),
      sample: (retrace, start, pixels, dac) => {
        lines.push(`${retrace}\t${start}\t${hex(CRC32.buf(pixels))}\t` +
                   hex(CRC32.buf(dac)));
      },
    },
  });
  const heap = (values, bytes) => {
    const at = intro._malloc(Math.max(1, values.length * bytes));
    const view = bytes === 1 ? intro.HEAPU8 : intro.HEAPF64;
    view.set(values, at / bytes);
    return at;
  };
  const typed = heap(run.typeAhead, 1);
  const keys = heap(run.keys, 8);
  const code = intro._WebCapture(run.cpu, run.display, run.heap,
                                 run.maxRetraces, typed, run.typeAhead.length,
                                 keys, run.keys.length / 2);
  const line = intro.UTF8ToString(intro._WebStopLine());
  if (line) process.stderr.write(`intro-capture: ${line}\n`);
  if (run.out !== null) {
    fs.mkdirSync(run.out, { recursive: true });
    fs.writeFileSync(path.join(run.out, 'frames.tsv'), lines.join('\n') + '\n');
  }
  process.exitCode = code;
}

await main();
