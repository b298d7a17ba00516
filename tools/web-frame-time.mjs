#!/usr/bin/env node
// Times the web build in headless Chromium (SwiftShader) at 600 × 425: from navigation
// to the first drawn frame, and milliseconds a frame over the frames after the first.
// A measurement, not a test. Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=<build>/tests/web/node node tools/web-frame-time.mjs <build>/telluvane [frames]
import { median, timeFrames } from './web-frames.mjs';

const [root, framesArgument = '30'] = process.argv.slice(2);
const frames = Number(framesArgument);
if (!root || !(frames >= 2)) {
  console.error('usage: web-frame-time.mjs WEB_ROOT [FRAMES (>= 2, default 30)]');
  process.exit(2);
}

const { first, steps } = await timeFrames({ root, frames });
const mean = steps.reduce((sum, t) => sum + t, 0) / steps.length;
console.log(`first frame after navigation: ${first.toFixed(0)} ms`);
console.log(
  `frames 2..${steps.length + 1}: ${mean.toFixed(1)} ms a frame on average, ` +
    `median ${median(steps).toFixed(1)} ms, ` +
    `fastest ${Math.min(...steps).toFixed(1)} ms, slowest ${Math.max(...steps).toFixed(1)} ms`,
);
