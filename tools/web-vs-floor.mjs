#!/usr/bin/env node
// The browser's frame as a share of its own floor, both from one run: the floor page
// (tools/web-floor: 25 full-screen texelFetch copies between two RGBA16F targets)
// and each given web build, at the harness's 600 × 425, in headless Chromium on
// SwiftShader. Rounds alternate the pages, so that each round's pages share what
// else the machine is doing; a round's ratio is a page's median frame over the
// floor's median frame, and the ratio printed last is the median over the rounds.
// A measurement, not a test. Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=build/web-tests/node node tools/web-vs-floor.mjs \
//     [--frames N] [--rounds R] WEB_ROOT[?query] [WEB_ROOT[?query]...]
// Give two builds (before and after a change) to compare them in the same run.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { median, timeFrames } from './web-frames.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const floorRoot = path.join(here, 'web-floor');
// Frames after the first that are not timed: the first ones still warm up caches
// and compile what the browser compiles lazily.
const warmUpFrames = 5;

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: { frames: { type: 'string', default: '20' }, rounds: { type: 'string', default: '5' } },
});
const frames = Number(values.frames);
const rounds = Number(values.rounds);
if (positionals.length === 0 || !(frames >= 2) || !(rounds >= 1)) {
  console.error('usage: web-vs-floor.mjs [--frames N (>= 2, default 20)] [--rounds R (default 5)] WEB_ROOT[?query]...');
  process.exit(2);
}

const pages = [
  { name: 'floor', root: floorRoot, query: '' },
  ...positionals.map((argument) => {
    const at = argument.indexOf('?');
    return at < 0
      ? { name: argument, root: argument, query: '' }
      : { name: argument, root: argument.slice(0, at), query: argument.slice(at) };
  }),
];
const ratios = pages.map(() => []);
const width = Math.max(...pages.map((page) => page.name.length));

for (let round = 1; round <= rounds; ++round) {
  const medians = [];
  for (const page of pages) {
    const { steps } = await timeFrames({ root: page.root, query: page.query, frames, skip: warmUpFrames });
    medians.push(median(steps));
  }
  console.log(`round ${round} of ${rounds}, median of ${frames} frames:`);
  pages.forEach((page, i) => {
    const ratio = medians[i] / medians[0];
    ratios[i].push(ratio);
    console.log(`  ${page.name.padEnd(width)}  ${medians[i].toFixed(1).padStart(7)} ms  ${ratio.toFixed(2)} floors`);
  });
}
console.log(`frame ÷ floor, median over ${rounds} round(s):`);
pages.slice(1).forEach((page, i) => {
  console.log(`  ${page.name.padEnd(width)}  ${median(ratios[i + 1]).toFixed(2)}`);
});
