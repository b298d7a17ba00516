#!/usr/bin/env node
// What a lost graphics context costs: the web build in headless Chromium (SwiftShader)
// at 600 × 425, its context lost through WEBGL_lose_context, then given back. For each
// stretch of SECONDS (the page drawing, the context lost, the context given back)
// prints the console lines the page wrote, the frames it drew and the processor time
// of all of Chromium's processes (from /proc, user and system), as seconds and as a
// share of one core. Run it on two builds to compare them. A measurement, not a test.
// Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=<build>/tests/web/node node tools/web-context-loss.mjs <build>/telluvane [seconds]
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { withSession } = await import(path.join(here, '..', 'tests', 'web', 'harness.mjs'));

const [root, secondsArgument = '5'] = process.argv.slice(2);
const seconds = Number(secondsArgument);
if (!root || !(seconds > 0)) {
  console.error('usage: web-context-loss.mjs WEB_ROOT [SECONDS (default 5)]');
  process.exit(2);
}
const ticksPerSecond = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

// User and system time of every process in the browser's session (puppeteer starts
// it as a session leader), in seconds.
function processorSeconds(leader) {
  const pids = execFileSync('ps', ['-o', 'pid=', '-g', String(leader)], { encoding: 'utf8' }).trim().split(/\s+/);
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone since ps listed it
    }
  }
  return ticks / ticksPerSecond;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

await withSession({ root }, async (session) => {
  await session.waitForFirstFrame();
  await session.waitForFrames(5);
  const leader = session.browserProcess.pid;
  const stretch = async (what) => {
    const lines = session.consoleLines.length;
    const { frames } = await session.pageState();
    const processor = processorSeconds(leader);
    const start = Date.now();
    await sleep(seconds * 1000);
    const elapsed = (Date.now() - start) / 1000;
    const used = processorSeconds(leader) - processor;
    const written = session.consoleLines.slice(lines);
    const drawn = (await session.pageState()).frames - frames;
    console.log(`${what}: ${written.length} console lines, ${drawn} frames, ` +
      `${used.toFixed(2)} s of processor in ${elapsed.toFixed(1)} s (${((100 * used) / elapsed).toFixed(0)} % of a core)`);
    const kinds = new Map();
    for (const line of written) kinds.set(line, (kinds.get(line) ?? 0) + 1);
    for (const [line, count] of [...kinds].sort((a, b) => b[1] - a[1]).slice(0, 5)) console.log(`  ${count} × ${line}`);
  };
  const call = (name) => session.page.evaluate((method) => {
    window.lossForMeasure ??= document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.lossForMeasure[method]();
  }, name);
  await stretch('drawing');
  await call('loseContext');
  await stretch('lost');
  await call('restoreContext');
  await stretch('given back');
});
