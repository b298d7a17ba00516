// The graphics context lost and given back (WEBGL_lose_context), as a phone does to a
// backgrounded tab or a GPU reset does to any: while lost the page draws nothing and
// says nothing in the console but that it waits; given back, the scene, the panel,
// the camera and the slider are as they were, with no WebGL warning or error line.
// Twice: the second loss finds what the first restore built.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertCleanConsole, framesForInput, holdKeyUntil, startupLines, sunAfterFrames } from './drive.mjs';
import { describeSun, findSliderFrame } from './picture.mjs';

// The page's own animation frames counted while the context is lost.
const animationFramesLost = 30;
const startNoiseScale = 3;

async function loseContext(session, how) {
  await session.bounded(`the context to be ${how === 'loseContext' ? 'lost' : 'restored'}`, session.page.evaluate((call) => {
    window.telluvaneLoseContext ??= document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context');
    window.telluvaneLoseContext[call]();
  }, how));
}

// Waits for `count` of the page's animation frames, which come whether or not the
// viewer draws in them.
async function animationFrames(session, count) {
  return session.bounded(`${count} animation frames`, session.page.evaluate((wanted) => new Promise((resolve) => {
    let seen = 0;
    const tick = () => (++seen >= wanted ? resolve() : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }), count));
}

describe('a lost graphics context', () => {
  let session;
  let kept;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
    // Off the start: flown back, and the slider dragged off its default.
    const from = await session.camera();
    await holdKeyUntil(session, 's', 'the camera to fly back 0.5 units', (c) => c.z >= from.z + 0.5);
    const slider = findSliderFrame(await session.screenshot());
    assert.ok(slider, 'no slider in the panel');
    await session.page.mouse.move(slider.left + 6, slider.y);
    await session.page.mouse.down();
    await session.waitForFrames(2);
    await session.page.mouse.move(Math.round((slider.left + slider.right) / 2 + 30), slider.y, { steps: 5 });
    await session.waitForFrames(2);
    await session.page.mouse.up();
    await session.page.mouse.move(590, 415);
    await session.waitFor('the slider to leave its default', async () => (await session.camera()).noiseScale !== startNoiseScale,
      { withinFrames: framesForInput });
    kept = { ...(await sunAfterFrames(session)), camera: await session.camera() };
  });
  after(() => session?.close());

  for (const round of [1, 2]) {
    test(`loss ${round}: no frames and no console lines while lost, the same scene after`, async (t) => {
      const linesBefore = session.consoleLines.length;
      await loseContext(session, 'loseContext');
      const lost = await session.waitFor('the page to say it waits for the graphics', (state) =>
        !state.messageHidden && /waits for them to come back/.test(state.message) && state, { withinFrames: 0 });
      await animationFrames(session, animationFramesLost);
      assert.equal((await session.pageState()).frames, lost.frames,
        `the viewer drew while the context was lost, over ${animationFramesLost} animation frames`);
      assert.deepEqual(session.consoleLines.slice(linesBefore), [], 'console lines while the context was lost');
      assert.ok(await session.page.evaluate(() => !document.getElementById('canvas').hidden), 'the picture was hidden');

      await loseContext(session, 'restoreContext');
      await session.waitFor('the picture to come back', (state) => state.messageHidden && state.frames > lost.frames + 2,
        { withinFrames: framesForInput });
      const camera = await session.camera();
      assert.deepEqual(camera, kept.camera, 'the camera or the slider changed across the loss');

      const { image, sun } = await sunAfterFrames(session);
      t.diagnostic(`before ${describeSun(kept.sun)}, after ${describeSun(sun)}`);
      // The sun boils at its rim too: its measure wavers by a few per cent from frame to
      // frame. The camera is the same; a picture drawn with other targets or another
      // projection would stretch the sun by the canvas's shape (600 / 425) or lose it.
      const { width } = kept.sun;
      assert.ok(Math.abs(sun.centreX - kept.sun.centreX) <= 0.02 * width && Math.abs(sun.width - width) <= 0.06 * width,
        `the sun moved: ${describeSun(kept.sun)} before, ${describeSun(sun)} after`);
      assert.ok(findSliderFrame(image), 'no panel after the loss');

      const after = session.consoleLines.slice(linesBefore);
      const strays = after.filter((line) => !startupLines.some((pattern) => pattern.test(line)));
      assert.deepEqual(strays, [], 'console lines after the restore other than the start-up lines');
      assert.equal(after.length, startupLines.length, 'the start-up lines, once, after the restore');
    });
  }

  test('no console errors and no page errors across the run', () => assertCleanConsole(session));
});
