// Figures of the browser build, for the README (measured, never asserted):
// the gzipped size of the folder (and of the page as one file, when
// INTRO_WEB_PAGE_FILE names it), the first picture after navigation in
// headless Chromium, and the CPU that all of Chromium's processes use over
// 20 s of the scroller.
//
//   INTRO_WEB_DIR=build/web [INTRO_WEB_PAGE_FILE=build/wasm/morv-intro.html] \
//     node bench/web.mjs [runs]
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  launchBrowser, openPage, startServer, waitForRetrace,
} from '../tools/web/browser.mjs';
import { webDir } from '../tools/web/settings.mjs';

const runs = Number(process.argv[2] || 5);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function gzippedSizes() {
  let total = 0;
  for (const name of fs.readdirSync(webDir).sort()) {
    const bytes = fs.readFileSync(path.join(webDir, name));
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    total += gzipped;
    console.log(`  ${name}: ${bytes.length} bytes, ${gzipped} gzipped`);
  }
  console.log(`${webDir} gzipped: ${total} bytes (${(total / 1024).toFixed(1)} KB)`);
  const single = process.env.INTRO_WEB_PAGE_FILE;
  if (single) {
    const bytes = fs.readFileSync(single);
    const gzipped = zlib.gzipSync(bytes, { level: 9 }).length;
    console.log(`${single}: ${bytes.length} bytes, ${gzipped} gzipped ` +
      `(${(gzipped / 1024).toFixed(1)} KB)`);
  }
}

// Milliseconds from navigation to the first animation frame that shows a
// picture, and to the first whose picture is not all black.
async function firstPicture(browser, url) {
  const page = await openPage(browser);
  await page.goto(url);
  const times = await page.evaluate(() => new Promise((resolve) => {
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d');
    let first = null;
    function frame(now) {
      if (window.intro.retrace >= 0) {
        if (first === null) first = now;
        const data = context.getImageData(0, 0, 320, 200).data;
        for (let i = 0; i < data.length; i += 4) {
          if (data[i] || data[i + 1] || data[i + 2]) {
            resolve([first, now]);
            return;
          }
        }
      }
      requestAnimationFrame(frame);
    }
    requestAnimationFrame(frame);
  }));
  await page.context().close();
  return times;
}

// The clock ticks (user and system) of this process's descendants that are
// Chromium's.
function chromiumTicks(root = process.pid) {
  const parents = new Map();
  const ticks = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (!/chrom/i.test(name)) fields[11] = fields[12] = '0';
    parents.set(Number(entry), Number(fields[1]));
    ticks.set(Number(entry), Number(fields[11]) + Number(fields[12]));
  }
  const inTree = (pid) => {
    for (let p = parents.get(pid); p > 1; p = parents.get(p))
      if (p === root) return true;
    return false;
  };
  let sum = 0;
  for (const [pid, t] of ticks) if (inTree(pid)) sum += t;
  return sum;
}

async function scrollerCpu(browser, url) {
  const page = await openPage(browser);
  await page.goto(url);
  await waitForRetrace(page, 300);
  const before = chromiumTicks();
  const start = process.hrtime.bigint();
  await page.waitForTimeout(20000);
  const after = chromiumTicks();
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  await page.context().close();
  // Linux counts 100 ticks a second in /proc/PID/stat.
  return ((after - before) / 100 / seconds) * 100;
}

gzippedSizes();
const server = await startServer();
const browser = await launchBrowser();
try {
  const firsts = [];
  for (let i = 0; i < runs; ++i) firsts.push(await firstPicture(browser, server.url));
  console.log(`first picture after navigation: median ${median(firsts.map((t) => t[0])).toFixed(0)} ms, ` +
    `not all black ${median(firsts.map((t) => t[1])).toFixed(0)} ms (${runs} runs)`);
  const cpu = await scrollerCpu(browser, server.url);
  console.log(`CPU of all Chromium processes over 20 s of scroller: ${cpu.toFixed(1)} % of one core`);
} finally {
  await browser.close();
  server.stop();
}
