#!/usr/bin/env node
// Whether two web builds draw the same picture: each page is shown at 600 × 425 in
// headless Chromium with its clock stopped, so that the sun, its surface and the
// planet stand where they stood at the same instant in both, and its picture is
// taken after a few frames. Prints how much the two differ, channel by channel (0 to
// 255), and over how many pixels. A developer's check for a change that must keep
// the look, not a test. TELLUVANE_DENSITY=2 draws the page at 1200 × 850, the
// window's size. Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=build/web-tests/node node tools/web-compare-pictures.mjs ROOT_A[?query] ROOT_B[?query] [FRAMES]
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { pageArgument } from './web-frames.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { defaultViewport, withSession } = await import(path.join(here, '..', 'tests', 'web', 'harness.mjs'));
const density = Number(process.env.TELLUVANE_DENSITY ?? '1');
if (!(density > 0)) {
  console.error(`TELLUVANE_DENSITY must be a positive number, not ${process.env.TELLUVANE_DENSITY}`);
  process.exit(2);
}
const viewport = { ...defaultViewport, deviceScaleFactor: density };

const [first, second, framesArgument = '5'] = process.argv.slice(2);
const frames = Number(framesArgument);
if (!first || !second || !(frames >= 1)) {
  console.error('usage: web-compare-pictures.mjs WEB_ROOT_A[?query] WEB_ROOT_B[?query] [FRAMES (default 5)]');
  process.exit(2);
}

// Every clock the viewer reads (GLFW's timer) comes from performance.now.
function stopClock() {
  performance.now = () => 1000;
}

async function picture(argument) {
  const { root, query } = pageArgument(argument);
  return withSession({ root, query, viewport, beforeLoad: (page) => page.evaluateOnNewDocument(stopClock) }, async (session) => {
    await session.waitForFirstFrame();
    await session.waitForFrames(frames);
    return session.screenshot();
  });
}

const [a, b] = [await picture(first), await picture(second)];
if (a.width !== b.width || a.height !== b.height) {
  console.log(`The pictures differ in size: ${a.width} × ${a.height} and ${b.width} × ${b.height}`);
  process.exit(1);
}
const thresholds = [1, 2, 4, 8, 16];
const over = thresholds.map(() => 0);
let largest = 0;
let total = 0;
for (let pixel = 0; pixel < a.width * a.height; ++pixel) {
  let difference = 0;
  for (let channel = 0; channel < 3; ++channel) {
    const i = pixel * 4 + channel;
    difference = Math.max(difference, Math.abs(a.data[i] - b.data[i]));
  }
  largest = Math.max(largest, difference);
  total += difference;
  thresholds.forEach((threshold, t) => {
    if (difference >= threshold) ++over[t];
  });
}
const pixels = a.width * a.height;
console.log(`${a.width} × ${a.height} pixels; largest difference ${largest}, mean ${(total / pixels).toFixed(3)}`);
thresholds.forEach((threshold, t) => {
  console.log(`  differing by ${String(threshold).padStart(2)} or more: ${over[t]} pixels (${((100 * over[t]) / pixels).toFixed(2)} %)`);
});
