// The panel's slider, dragged with the free mouse, changes how the planet looks: from
// the start's noise scale (3) to either end of the slider its pattern turns from broad
// patches to a fine grain.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertNoPageErrors, framesForInput, holdKeyUntil, pointerLocked, waitForPointerLock } from './drive.mjs';
import { colourAt, findSliderFrame, graininess, litBox, measureSun } from './picture.mjs';

const startZoom = 45;
// Close enough that the start's broad patches span many pixels: at 10° the planet is
// some 80 pixels across, where its lit part, a crescent in some of its orbit, shows
// little of either pattern.
const closeZoom = 5;
const degreesPerPixel = 0.1; // the mouse's turn

// The planet: what is lit in cool colours inside `zone` (the sun and its glow are warm).
function findPlanet(image, zone) {
  return litBox(image, zone, (x, y) => {
    const [r, , b] = colourAt(image, x, y);
    return r > b;
  });
}

describe('the panel', () => {
  let session;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
  });
  after(() => session?.close());

  test('a drag on the slider changes the planet', async (t) => {
    // Far enough back, the planet shows beside the sun; turn to it and zoom in on it.
    const from = await session.camera();
    await holdKeyUntil(session, 's', 'the camera to fly back 2.2 units', (c) => c.z >= from.z + 2.2);
    await session.waitForFrames(2);
    const far = await session.screenshot();
    const sun = measureSun(far);
    const slider = findSliderFrame(far);
    assert.ok(slider && slider.right - slider.left > 100, `no slider in the panel: ${JSON.stringify(slider)}`);
    const controlsTop = await session.page.evaluate(() => document.getElementById('controls').getBoundingClientRect().top);
    const below = { left: 0, top: slider.bottom + 15, right: far.width, bottom: Math.floor(controlsTop) - 2 };
    const seen = findPlanet(far, { ...below, bottom: Math.round(sun.centreY + sun.width / 2) });
    assert.ok(seen && seen.right - seen.left >= 8, `no planet beside the sun: ${JSON.stringify(seen)}`);

    const focal = far.height / 2 / Math.tan(((startZoom / 2) * Math.PI) / 180);
    const dx = (seen.left + seen.right) / 2 - far.width / 2;
    const dy = far.height / 2 - (seen.top + seen.bottom) / 2;
    const yaw = (Math.atan(dx / focal) * 180) / Math.PI;
    const pitch = (Math.atan(dy / Math.hypot(focal, dx)) * 180) / Math.PI;
    await session.page.mouse.click(300, 300);
    await waitForPointerLock(session, true);
    await session.page.mouse.move(310, 300); // the first motion turns nothing
    await session.waitForFrames(2);
    await session.page.mouse.move(310 + Math.round(yaw / degreesPerPixel), 300 - Math.round(pitch / degreesPerPixel));
    await session.waitForFrames(2);
    await session.page.keyboard.press('Escape');
    await waitForPointerLock(session, false);
    await session.page.mouse.move(500, 300);
    for (let notch = startZoom; notch > closeZoom; --notch) await session.page.mouse.wheel({ deltaY: -100 });
    await session.waitFor(`the zoom to reach ${closeZoom}`, async () => (await session.camera()).zoom === closeZoom, {
      withinFrames: framesForInput,
    });

    await session.waitForFrames(2);
    const still = await session.screenshot();
    const planet = findPlanet(still, below);
    assert.ok(planet && planet.right - planet.left >= 40, `the planet is not in the zoomed view: ${JSON.stringify(planet)}`);
    // What a few frames change on their own: the planet turns and orbits slowly.
    await session.waitForFrames(3);
    const unchanged = await session.screenshot();

    await session.page.mouse.move(slider.left + 6, slider.y);
    await session.page.mouse.down();
    await session.waitForFrames(2);
    await session.page.mouse.move(slider.right - 6, slider.y, { steps: 5 });
    await session.waitForFrames(2);
    await session.page.mouse.up();
    await session.waitForFrames(3);
    const dragged = await session.screenshot();
    assert.equal(await pointerLocked(session), false, 'a drag on the panel captured the mouse');

    // The planet orbits on while the drag takes its time (many seconds on a loaded
    // machine), so each picture is measured where the planet is in it.
    const [before, again, after] = [still, unchanged, dragged].map((image) => {
      const seenHere = findPlanet(image, below);
      assert.ok(seenHere, 'the planet left the zoomed view');
      return graininess(image, seenHere);
    });
    t.diagnostic(`planet grain: ${before.toFixed(3)}, ${again.toFixed(3)} three frames later, ${after.toFixed(3)} after the drag`);
    const drift = Math.max(again / before, before / again);
    assert.ok(drift < 1.15, `the planet's grain changes by itself: ${before.toFixed(3)} then ${again.toFixed(3)}`);
    assert.ok(after > 1.5 * again, `the planet did not change: grain ${again.toFixed(3)} before the drag, ${after.toFixed(3)} after`);
  });

  test('no page errors across the run', () => assertNoPageErrors(session));
});
