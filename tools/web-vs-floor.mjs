#!/usr/bin/env node
// The browser's frame as a share of its own floor, both from one run: the floor page
// (tools/web-floor: 25 full-screen texelFetch copies between two targets the size of
// the drawing buffer) in both formats the viewer's glow targets can take, RGBA16F
// and RGBA32F, and each given web build, at the harness's 600 × 425, in headless
// Chromium on SwiftShader. The floor is the cheaper of the two in each round: the
// page's own format, or one cheaper still. Rounds alternate the pages, so that each
// round's pages share what else the machine is doing; a round's ratio is a page's
// median frame over the floor's median frame, and the ratio printed last is the
// median over the rounds.
// Beside it, the same for the browser's processor time a frame (all its processes),
// which holds better than the frame time while other work shares the cores but does
// not see the time a frame spends waiting.
// A measurement, not a test. Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=build/web-tests/node node tools/web-vs-floor.mjs \
//     [--frames N] [--rounds R] WEB_ROOT[?query] [WEB_ROOT[?query]...]
// Give two builds (before and after a change) to compare them in the same run.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { median, pageArgument, timeFrames } from './web-frames.mjs';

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

const floors = [
  { name: 'floor, RGBA16F', root: floorRoot, query: '' },
  { name: 'floor, RGBA32F', root: floorRoot, query: '?targets=rgba32f' },
];
const pages = [...floors, ...positionals.map(pageArgument)];
const ratios = pages.map(() => ({ wall: [], cpu: [] }));
const width = Math.max(...pages.map((page) => page.name.length));
const figure = (value, digits, columns) => value.toFixed(digits).padStart(columns);

for (let round = 1; round <= rounds; ++round) {
  const timings = [];
  for (const page of pages) {
    const { steps, cpuPerFrame } = await timeFrames({ root: page.root, query: page.query, frames, skip: warmUpFrames });
    timings.push({ wall: median(steps), cpu: cpuPerFrame });
  }
  // Each measure's floor is the cheaper format by that measure.
  const floorWall = Math.min(...timings.slice(0, floors.length).map((t) => t.wall));
  const floorCpu = Math.min(...timings.slice(0, floors.length).map((t) => t.cpu));
  console.log(
    `round ${round} of ${rounds}: median frame of ${frames}, browser's processor time a frame; ` +
      `floors: the cheaper of the two`,
  );
  pages.forEach((page, i) => {
    const wall = timings[i].wall / floorWall;
    const cpu = timings[i].cpu / floorCpu;
    ratios[i].wall.push(wall);
    ratios[i].cpu.push(cpu);
    console.log(
      `  ${page.name.padEnd(width)}  ${figure(timings[i].wall, 1, 7)} ms ${figure(wall, 2, 5)} floors` +
        `  ${figure(timings[i].cpu, 1, 7)} ms ${figure(cpu, 2, 5)} floors`,
    );
  });
}
console.log(`frame ÷ floor, median over ${rounds} round(s): frame time, processor time`);
pages.forEach((page, i) => {
  const { wall, cpu } = ratios[i];
  console.log(`  ${page.name.padEnd(width)}  ${figure(median(wall), 2, 5)}  ${figure(median(cpu), 2, 5)}`);
});
