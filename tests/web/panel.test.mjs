// The panel's slider, dragged with the free mouse, changes how the planet looks.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertNoPageErrors, holdKeyUntil, pointerLocked, sunAfterFrames } from './drive.mjs';
import { changedPixels, findSliderFrame } from './picture.mjs';

describe('the panel', () => {
  let session;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
  });
  after(() => session?.close());

  test('a drag on the slider changes the planet', async () => {
    // Far enough back, the planet shows beside the sun.
    const from = await session.camera();
    await holdKeyUntil(session, 's', 'the camera to fly back 2.5 units', (c) => c.z >= from.z + 2.5);
    const { image: still, sun } = await sunAfterFrames(session);
    const slider = findSliderFrame(still);
    assert.ok(slider && slider.right - slider.left > 100, `no slider in the panel: ${JSON.stringify(slider)}`);

    // Everything but the sun with its glow and the panel's rows: where the planet is.
    const sunReach = sun.width;
    const outsideSunAndPanel = (x, y) =>
      Math.hypot(x - sun.centreX, y - sun.centreY) < sunReach || y < slider.y + 40;
    const everywhere = { left: 0, top: 0, right: still.width, bottom: still.height };
    const planetPixels = (a, b) => changedPixels(a, b, everywhere, outsideSunAndPanel);

    // What a few frames change on their own (the planet spins and orbits slowly).
    await session.waitForFrames(3);
    const unchanged = await session.screenshot();
    const drift = planetPixels(still, unchanged);

    const y = slider.y;
    await session.page.mouse.move(slider.left + 6, y);
    await session.page.mouse.down();
    await session.waitForFrames(2);
    await session.page.mouse.move(slider.right - 6, y, { steps: 5 });
    await session.waitForFrames(2);
    await session.page.mouse.up();
    const { image: dragged } = await sunAfterFrames(session, 3);
    assert.equal(await pointerLocked(session), false, 'a drag on the panel captured the mouse');
    const changed = planetPixels(unchanged, dragged);
    assert.ok(changed > 4 * drift + 30, `the planet did not change: ${changed} pixels changed, ${drift} with no drag`);
  });

  test('no page errors across the run', () => assertNoPageErrors(session));
});
