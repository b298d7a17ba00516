#!/usr/bin/env node
// Times the web build in headless Chromium (SwiftShader) at 600 × 425: from navigation
// to the first drawn frame, and milliseconds a frame over the frames after the first.
// A measurement, not a test. Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=<build>/tests/web/node node tools/web-frame-time.mjs <build>/telluvane [frames]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { withSession } = await import(path.join(here, '..', 'tests', 'web', 'harness.mjs'));

const [root, framesArgument = '30'] = process.argv.slice(2);
const frames = Number(framesArgument);
if (!root || !(frames >= 2)) {
  console.error('usage: web-frame-time.mjs WEB_ROOT [FRAMES (>= 2, default 30)]');
  process.exit(2);
}

// The page counts frames on window.telluvaneFrames; a setter put there first stamps
// each count with the page's clock, which starts at navigation.
function stampFrames() {
  let count = 0;
  window.telluvaneFrameTimes = [];
  Object.defineProperty(window, 'telluvaneFrames', {
    configurable: true,
    get: () => count,
    set: (value) => {
      count = value;
      if (value >= 1) window.telluvaneFrameTimes.push(performance.now());
    },
  });
}

await withSession({ root, beforeLoad: (page) => page.evaluateOnNewDocument(stampFrames) }, async (session) => {
  await session.waitForFirstFrame();
  await session.waitForFrames(frames);
  const drawn = await session.page.evaluate(() => window.telluvaneFrameTimes);
  const steps = drawn.slice(1, frames + 1).map((t, i) => t - drawn[i]);
  const sorted = [...steps].sort((a, b) => a - b);
  const mean = steps.reduce((sum, t) => sum + t, 0) / steps.length;
  console.log(`first frame after navigation: ${drawn[0].toFixed(0)} ms`);
  console.log(
    `frames 2..${steps.length + 1}: ${mean.toFixed(1)} ms a frame on average, ` +
      `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, ` +
      `fastest ${sorted[0].toFixed(1)} ms, slowest ${sorted.at(-1).toFixed(1)} ms`,
  );
});
