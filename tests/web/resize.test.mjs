// A resize of the browser window resizes the picture without stretching it.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertNoPageErrors, framesForInput, sunAfterFrames } from './drive.mjs';
import { describeSun, sunRoundness } from './picture.mjs';

describe('a resize of the browser window', () => {
  const sizes = [
    { width: 480, height: 320, deviceScaleFactor: 1.5 },
    { width: 760, height: 300, deviceScaleFactor: 1 },
  ];
  let session;
  let start;
  let startImage;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
    ({ sun: start, image: startImage } = await sunAfterFrames(session));
  });
  after(() => session?.close());

  for (const size of sizes) {
    test(`to ${size.width} × ${size.height} at ${size.deviceScaleFactor} device pixels a pixel keeps the sun round`, async () => {
      await session.page.setViewport(size);
      const buffer = [Math.round(size.width * size.deviceScaleFactor), Math.round(size.height * size.deviceScaleFactor)];
      await session.waitFor(`the canvas to take ${buffer.join(' × ')}`, async () => {
        const canvas = await session.page.evaluate(() => {
          const c = document.getElementById('canvas');
          return [c.width, c.height, c.clientWidth, c.clientHeight];
        });
        return canvas.join() === [...buffer, size.width, size.height].join();
      }, { withinFrames: framesForInput });
      const { image, sun } = await sunAfterFrames(session);
      assert.equal(image.width, buffer[0]);
      const roundness = sunRoundness(image, sun);
      assert.ok(Math.abs(roundness - 1) < 0.1, `the sun is stretched: height / width ${roundness.toFixed(2)}`);
      // The view's height spans the same angle at any size: the sun keeps its share of it.
      const share = sun.width / image.height;
      const startShare = start.width / startImage.height;
      assert.ok(Math.abs(share / startShare - 1) < 0.08, `the sun takes ${share.toFixed(3)} of the height, ${startShare.toFixed(3)} before`);
      assert.ok(Math.abs(sun.centreX - image.width / 2) <= 10, `the sun left the middle: ${describeSun(sun)}`);
    });
  }

  test('no page errors across the run', () => assertNoPageErrors(session));
});
