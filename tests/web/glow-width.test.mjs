// The glow in proportion at every pixel density: how far beyond the sun's limb the glow
// falls to a half and to a tenth of its brightness there, over the sun's radius, is the
// same in the page at 1, 2 and 3 device pixels a CSS pixel as in the 1200 × 850 window.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { defaultViewport, withSession } from './harness.mjs';
import { assertNoPageErrors, sunAfterFrames } from './drive.mjs';
import { luminance } from './picture.mjs';

// Just outside the limb the glow is brighter than this wherever the limb is bright; the
// disc, which the tone map nearly saturates, is brighter still.
const limbLuminance = 0.4;
const rays = 96;
// Steps along a ray, in pixels.
const rayStep = 0.25;

// Between pixel centres, linearly; black off the picture.
function luminanceAt(image, x, y) {
  const x0 = Math.floor(x);
  const y0 = Math.floor(y);
  const fx = x - x0;
  const fy = y - y0;
  const at = (px, py) => (px < 0 || py < 0 || px >= image.width || py >= image.height ? 0 : luminance(image, px, py));
  return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// Going in along `profile` (outermost first): where the brightness first rises through
// `level`, as an index between samples, or -1.
function firstRise(profile, level) {
  for (let i = 0; i + 1 < profile.length; ++i) {
    if (profile[i] <= level && profile[i + 1] > level) return i + (level - profile[i]) / (profile[i + 1] - profile[i]);
  }
  return -1;
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

// The sun's centre and rough radius from the middle row, coming in from both sides.
function findDisc(image) {
  const y = Math.floor(image.height / 2);
  const row = [];
  for (let x = 0; x < image.width; ++x) row.push(luminance(image, x, y));
  const left = firstRise(row, limbLuminance);
  const fromRight = firstRise([...row].reverse(), limbLuminance);
  if (left < 0 || fromRight < 0) return null;
  const right = image.width - 1 - fromRight;
  return right - left < 8 ? null : { centreX: (left + right) / 2, centreY: y, radius: (right - left) / 2 };
}

// The same rule as the desktop's measure (tests/support/GlowWidth.cpp): along rays from
// the sun's centre all round, going in from beyond the glow, the distance from where the
// brightness has risen to half and to a tenth of 0.4 to where it reaches 0.4, over the
// sun's radius there; the medians over the rays.
function measureGlowWidth(image) {
  const disc = findDisc(image);
  if (!disc) return null;
  const outer = 1.25 * disc.radius;
  const inner = 0.8 * disc.radius;
  const radii = [];
  const halves = [];
  const tenths = [];
  for (let ray = 0; ray < rays; ++ray) {
    const angle = (2 * Math.PI * ray) / rays;
    const profile = [];
    for (let r = outer; r >= inner; r -= rayStep) {
      profile.push(luminanceAt(image, disc.centreX + r * Math.cos(angle), disc.centreY + r * Math.sin(angle)));
    }
    const limb = firstRise(profile, limbLuminance);
    const half = firstRise(profile, 0.5 * limbLuminance);
    const tenth = firstRise(profile, 0.1 * limbLuminance);
    if (limb < 0 || half < 0 || tenth < 0) continue;
    const radius = outer - limb * rayStep;
    radii.push(radius);
    halves.push(((limb - half) * rayStep) / radius);
    tenths.push(((limb - tenth) * rayStep) / radius);
  }
  if (radii.length === 0) return null;
  return { sunRadius: median(radii), toHalf: median(halves), toTenth: median(tenths) };
}

// The surface boils with time: every page shows the same instant. Every clock the
// viewer reads (GLFW's timer) comes from performance.now.
function stopClock() {
  performance.now = () => 1000;
}

// Density 2 draws the 600 × 425 page at 1200 × 850, the window's size, and its glow is
// the window's: the other densities are measured against it.
const densities = [2, 1, 3];

describe('the glow at each pixel density', () => {
  let reference = null;
  for (const density of densities) {
    test(`at ${density} device pixels a pixel the glow is as wide against the sun as at 1200 × 850`, async (t) => {
      const viewport = { ...defaultViewport, deviceScaleFactor: density };
      await withSession({ viewport, beforeLoad: (page) => page.evaluateOnNewDocument(stopClock) }, async (session) => {
        await session.waitForFirstFrame();
        const { image } = await sunAfterFrames(session);
        const glow = measureGlowWidth(image);
        assert.ok(glow, session.report('No sun across the middle of the picture'));
        t.diagnostic(`at ${density}: sun radius ${glow.sunRadius.toFixed(1)} px, glow to a half ` +
          `${glow.toHalf.toFixed(4)}, to a tenth ${glow.toTenth.toFixed(4)} of the radius`);
        assertNoPageErrors(session);
        if (density === 2) {
          reference = glow;
          return;
        }
        assert.ok(reference, 'no picture at density 2 to measure against');
        for (const share of ['toHalf', 'toTenth']) {
          const ratio = glow[share] / reference[share];
          assert.ok(Math.abs(ratio - 1) <= 0.1,
            `the glow's reach ${share === 'toHalf' ? 'to a half' : 'to a tenth'} is ${ratio.toFixed(2)} of ` +
              `1200 × 850's (${glow[share].toFixed(4)} against ${reference[share].toFixed(4)} of the sun's radius)`);
        }
      });
    });
  }
});
