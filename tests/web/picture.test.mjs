// The sun's roundness as read off a picture: drawn shapes of known height over width,
// with what else a real picture holds beside the sun; and when the planet is in the
// way of a picture of the sun.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { planetClearOfSun } from './drive.mjs';
import { measureSun, sunRoundness } from './picture.mjs';

// A black picture with white ellipses, each { x, y, rx, ry }, and dark patches cut out
// of them, each { left, top, right, bottom } (right and bottom excluded).
function picture({ width = 400, height = 300, ellipses, patches = [] }) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const lit = ellipses.some((e) => ((x - e.x) / e.rx) ** 2 + ((y - e.y) / e.ry) ** 2 <= 1) &&
        !patches.some((p) => x >= p.left && x < p.right && y >= p.top && y < p.bottom);
      data.fill(lit ? 255 : 0, (y * width + x) * 4, (y * width + x) * 4 + 3);
      data[(y * width + x) * 4 + 3] = 255;
    }
  }
  return { width, height, data };
}

const sun = { x: 200, y: 150, rx: 100, ry: 100 };

// The drawn pictures the desktop's tests measure too, with the numbers both must read.
function sharedPictures() {
  const file = new URL('../fixtures/sun-pictures.txt', import.meta.url);
  const groups = (text) => (text ? text.split(',').map((group) => group.trim().split(/\s+/).map(Number)) : []);
  return readFileSync(file, 'utf8').split('\n').filter((line) => line && !line.startsWith('#')).map((line) => {
    const [name, size, ellipses, patches, expected] = line.split('|').map((field) => field.trim());
    const [width, height] = size.split(/\s+/).map(Number);
    const [sunWidth, centreX] = expected.split(/\s+/).map(Number);
    return {
      name, sunWidth, centreX, width, height,
      ellipses: groups(ellipses).map(([x, y, rx, ry]) => ({ x, y, rx, ry })),
      patches: groups(patches).map(([left, top, right, bottom]) => ({ left, top, right, bottom })),
    };
  });
}

test('each drawn picture measures as the desktop\'s tests measure it', async (t) => {
  const cases = sharedPictures();
  assert.ok(cases.length >= 5, 'no pictures read from tests/fixtures/sun-pictures.txt');
  for (const { name, sunWidth, centreX, ...shapes } of cases) {
    await t.test(name, () => {
      const measured = measureSun(picture(shapes));
      // The file gives three decimals.
      assert.ok(Math.abs(measured.width - sunWidth) < 0.002, `width ${measured.width}, not ${sunWidth}`);
      assert.ok(Math.abs(measured.centreX - centreX) < 0.002, `centre ${measured.centreX}, not ${centreX}`);
    });
  }
});

test('the roundness is the sun\'s height over its width, whatever lies beside it', async (t) => {
  const cases = [
    { name: 'a round sun', ellipses: [sun], expected: 1 },
    { name: 'a sun 20 % taller', ellipses: [{ ...sun, ry: 120 }], expected: 1.2 },
    { name: 'a sun 20 % wider', ellipses: [{ ...sun, rx: 120 }], expected: 1 / 1.2 },
    // Where the planet lies after some five minutes of its orbit, seen in landscape.
    { name: 'a round sun with the lit planet beside its lower half', ellipses: [sun, { x: 70, y: 210, rx: 12, ry: 12 }], expected: 1 },
    // Dark patches wider than a row's bridged gaps, below the middle rows: the rows
    // beneath them are still the sun's.
    {
      name: 'a round sun with dark patches in its lower half', ellipses: [sun], expected: 1,
      patches: [{ left: 190, top: 170, right: 210, bottom: 200 }, { left: 120, top: 160, right: 280, bottom: 164 }],
    },
  ];
  for (const { name, expected, ...shapes } of cases) {
    await t.test(name, () => {
      const image = picture(shapes);
      const roundness = sunRoundness(image, measureSun(image));
      assert.ok(Math.abs(roundness / expected - 1) < 0.03, `${name}: ${roundness.toFixed(3)}, not ${expected.toFixed(3)}`);
    });
  }
});

test('the planet is in the sun\'s way while its disc is on or beside the sun\'s, not when wholly behind it', async (t) => {
  const start = { x: 0, y: 0, z: 3 };
  const cases = [
    { name: 'just after the start, off to the side', camera: start, planet: { x: 2, y: 0.5, z: 0.05 }, clear: true },
    { name: 'right before the sun', camera: start, planet: { x: 0, y: 0, z: 2 }, clear: false },
    // From the start the sun's disc reaches 19.5° from its middle; the planet's rim just outside it.
    { name: 'before the sun, its rim 1.5° off the sun\'s', camera: start, planet: { x: 0.75, y: 0, z: 1.55 }, clear: false },
    { name: 'wholly behind the sun', camera: start, planet: { x: 0, y: 0, z: -2 }, clear: true },
    { name: 'behind the sun at its rim', camera: start, planet: { x: -1.8, y: 0, z: -0.9 }, clear: false },
    // Flown back 5 units the same place of the planet lies clear of the smaller sun.
    { name: 'before the sun, seen from far back', camera: { x: 0, y: 0, z: 8 }, planet: { x: 1.6, y: -0.5, z: 1.2 }, clear: true },
  ];
  for (const { name, camera, planet, clear } of cases) {
    await t.test(name, () => assert.equal(planetClearOfSun(camera, planet), clear, name));
  }
});
