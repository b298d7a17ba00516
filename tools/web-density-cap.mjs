#!/usr/bin/env node
// What the drawing buffer's density cap saves on a phone: the web build in headless
// Chromium (SwiftShader) with a phone's viewport, 390 × 844 CSS pixels at
// devicePixelRatio 3, drawn with the viewer's cap of 2 and without one
// (?density-cap=3), one page after the other in one run. Prints each drawing buffer,
// the median milliseconds a frame over the frames after the first, and their ratio.
// A measurement, not a test. Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=<build>/tests/web/node node tools/web-density-cap.mjs <build>/telluvane [frames]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const { withSession } = await import(path.join(here, '..', 'tests', 'web', 'harness.mjs'));
const { stampFrames } = await import(path.join(here, 'web-frames.mjs'));

const [root, framesArgument = '20'] = process.argv.slice(2);
const frames = Number(framesArgument);
if (!root || !(frames >= 2)) {
  console.error('usage: web-density-cap.mjs WEB_ROOT [FRAMES (>= 2, default 20)]');
  process.exit(2);
}
const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

async function measure(query) {
  return withSession({ root, viewport: phone, query, beforeLoad: (page) => page.evaluateOnNewDocument(stampFrames) },
    async (session) => {
      await session.waitForFirstFrame();
      // The first frames after the canvas takes its size build the targets.
      await session.waitForFrames(3);
      const start = await session.page.evaluate(() => window.telluvaneFrameTimes.length);
      await session.waitForFrames(frames);
      const { drawn, buffer } = await session.page.evaluate(() => {
        const canvas = document.getElementById('canvas');
        return { drawn: window.telluvaneFrameTimes, buffer: `${canvas.width} × ${canvas.height}` };
      });
      const steps = drawn.slice(start, start + frames).map((t, i) => t - drawn[start + i - 1]);
      const sorted = [...steps].sort((a, b) => a - b);
      return { buffer, median: sorted[Math.floor(sorted.length / 2)] };
    });
}

const capped = await measure('');
const full = await measure('?density-cap=3');
console.log(`capped (density 2): drawing buffer ${capped.buffer}, median ${capped.median.toFixed(1)} ms a frame`);
console.log(`uncapped (density 3): drawing buffer ${full.buffer}, median ${full.median.toFixed(1)} ms a frame`);
console.log(`uncapped / capped: ${(full.median / capped.median).toFixed(2)}`);
