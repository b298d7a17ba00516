// The web build in a real headless Chromium, met by a visitor whose browser has
// everything: what it prints and shows, flying, zooming, turning and freeing the mouse.
// At the start the sun is the big bright disc in the middle and the planet is out of view.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import {
  assertNoPageErrors, framesForInput, holdKeyUntil, pointerLocked, startupLines, sunAfterFrames, waitForPointerLock,
} from './drive.mjs';
import { describeSun, findSliderFrame, glowBeside, luminance, sunRoundness } from './picture.mjs';

describe('a visitor with a browser that has everything', () => {
  let session;
  let start;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
  });
  after(() => session?.close());

  test('the page starts up and prints the start-up lines the desktop prints', async () => {
    // They come before the first frame; a second's frames at 60 a second of grace for the
    // console's delivery.
    await session.waitForConsoleLine('reporting the last ping-pong framebuffer', (line) => startupLines.at(-1).test(line), {
      withinFrames: framesForInput,
    });
    const lines = session.consoleLines.filter((line) => startupLines.some((pattern) => pattern.test(line)));
    assert.equal(lines.length, startupLines.length, session.report('Start-up lines missing or repeated'));
    lines.forEach((line, i) => assert.match(line, startupLines[i], session.report('Start-up lines out of order')));
    for (const line of session.consoleLines) {
      assert.doesNotMatch(line, /^Error 0:|Framebuffer incomplete/, session.report('An error line'));
    }

    const page = await session.page.evaluate(() => ({
      title: document.title,
      statusHidden: document.getElementById('status').hidden,
      controls: document.getElementById('controls')?.textContent.trim() ?? '',
      messageHidden: document.getElementById('message').hidden,
    }));
    assert.equal(page.title, 'Telluvane');
    assert.ok(page.statusHidden, 'the progress line is still shown after the first frame');
    assert.notEqual(page.controls, '', 'no controls line');
    assert.ok(page.messageHidden, 'the message is shown in a browser that has everything');
  });

  test('the picture shows the sun in the middle, its glow and the panel', async () => {
    const { image, sun } = await sunAfterFrames(session);
    start = sun;
    assert.ok(Math.abs(sun.centreX - image.width / 2) <= 10, `the sun is not in the middle: ${describeSun(sun)}`);
    assert.ok(sun.width > image.width * 0.4, `the sun is not the big disc: ${describeSun(sun)}`);
    assert.ok(Math.abs(sunRoundness(image, sun) - 1) < 0.1, `the sun is not round: ${sunRoundness(image, sun)}`);

    // The glow fades outward from the disc's edge; without it the sky beside the sun is
    // black. It spans a fixed share of the picture: 4 and 25 pixels of a picture 850
    // pixels across the field of view (the shorter side). Beside an orange patch at the
    // limb it is dimmer: the brighter side counts.
    const scale = Math.min(image.width, image.height) / 850;
    const beside = (distance) => Math.max(glowBeside(image, sun, distance, 1), glowBeside(image, sun, distance, -1));
    const near = beside(4 * scale);
    const far = beside(25 * scale);
    assert.ok(near > 0.03, `no glow beside the sun: luminance ${near.toFixed(3)}`);
    assert.ok(far < near, `the glow does not fade: ${near.toFixed(3)} then ${far.toFixed(3)}`);
    assert.ok(luminance(image, image.width - 2, image.height - 2) < 0.02, 'the corner of the sky is not dark');

    const slider = findSliderFrame(image);
    assert.ok(slider && slider.right - slider.left > 100, `no slider in the panel at the top left: ${JSON.stringify(slider)}`);
  });

  test('S held flies back and the sun shrinks', async () => {
    const from = await session.camera();
    const to = await holdKeyUntil(session, 's', 'the camera to fly back 1.5 units', (c) => c.z >= from.z + 1.5);
    assert.ok(Math.abs(to.x - from.x) < 0.01 && Math.abs(to.y - from.y) < 0.01, `S flew sideways: ${JSON.stringify(to)}`);
    const { sun } = await sunAfterFrames(session);
    assert.ok(sun.width < 0.7 * start.width, `the sun did not shrink: ${describeSun(start)} -> ${describeSun(sun)}`);
    assert.ok(Math.abs(sun.centreX - start.centreX) <= 10, `the sun moved sideways: ${describeSun(sun)}`);
    start = sun;
  });

  test('one wheel notch toward the screen zooms in by one step', async () => {
    const { zoom } = await session.camera();
    assert.equal(zoom, 45, 'the zoom does not start at 45');
    await session.page.mouse.move(300, 300);
    await session.page.mouse.wheel({ deltaY: -100 });
    await session.waitForFrames(2);
    assert.equal((await session.camera()).zoom, 44);
    await session.page.mouse.wheel({ deltaY: 100 });
    await session.page.mouse.wheel({ deltaY: 100 });
    await session.waitForFrames(2);
    assert.equal((await session.camera()).zoom, 45, 'the zoom left its range [1, 45]');
  });

  test('a click on the canvas captures the mouse and motion turns the view', async () => {
    assert.equal(await pointerLocked(session), false, 'the mouse is captured before any click');
    await session.page.mouse.click(450, 300);
    await waitForPointerLock(session, true);
    // The first motion after capture only sets where the pointer is: it turns nothing
    // (20 pixels would be 2°), and nothing jumps.
    await session.page.mouse.move(470, 300);
    await session.waitForFrames(2);
    const before = await session.camera();
    assert.ok(Math.abs(before.yaw + 90) < 0.5, `the first motion after capture turned the view: yaw ${before.yaw}`);
    await session.page.mouse.move(570, 300);
    await session.waitForFrames(2);
    const after = await session.camera();
    assert.ok(Math.abs(after.yaw - before.yaw - 10) < 1, `100 pixels right turned ${after.yaw - before.yaw}°, not 10°`);
    const { sun } = await sunAfterFrames(session);
    assert.ok(sun.centreX < start.centreX - 40, `the sun did not move left: ${describeSun(start)} -> ${describeSun(sun)}`);
  });

  test('Tab frees the mouse and a second Tab captures it again', async () => {
    await session.page.keyboard.press('Tab');
    await waitForPointerLock(session, false);
    const { yaw } = await session.camera();
    await session.page.mouse.move(352, 300);
    await session.waitForFrames(2);
    assert.equal((await session.camera()).yaw, yaw, 'the free mouse turned the view');
    await session.page.keyboard.press('Tab');
    await waitForPointerLock(session, true);
  });

  test('Escape frees the mouse', async () => {
    assert.equal(await pointerLocked(session), true);
    await session.page.keyboard.press('Escape');
    await waitForPointerLock(session, false);
    const { yaw } = await session.camera();
    await session.page.mouse.move(452, 300);
    await session.waitForFrames(2);
    assert.equal((await session.camera()).yaw, yaw, 'the mouse still turns the view');
  });

  test('no page errors across the run', () => assertNoPageErrors(session));
});
