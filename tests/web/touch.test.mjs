// The page on a phone, in Chromium's mobile emulation: a portrait 390 × 844 screen at 3
// device pixels a CSS pixel, touch only. One finger looks, two pinch the zoom, the stick
// flies, a finger works the panel, the page itself never zooms, and the whole sun shows
// upright; turned to landscape, the picture follows without stretching.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertCleanConsole, framesForInput, sunAfterFrames } from './drive.mjs';
import { describeSun, findPanelBands, grabMiddle, litBox, luminance, sunRoundness } from './picture.mjs';

const density = 3;
const portrait = { width: 390, height: 844, deviceScaleFactor: density, isMobile: true, hasTouch: true };
const landscape = { ...portrait, width: 844, height: 390 };
// The drawing buffer's density is capped at 2 (app/platform/BrowserCanvas.cpp).
const drawnDensity = 2;
// One finger's turn at the start's zoom of 45°, in degrees a CSS pixel (touch/TouchGestures.h).
const lookDegreesPerCssPixel = 0.25;
// A run of the panel's blue wider than anything else blue, in CSS pixels.
const shortestPanelRun = 60;

async function canvasSize(session) {
  return session.bounded('the canvas size', session.page.evaluate(() => {
    const c = document.getElementById('canvas');
    return { width: c.width, height: c.height, cssWidth: c.clientWidth, cssHeight: c.clientHeight };
  }));
}

async function waitForCanvas(session, viewport) {
  const buffer = { width: viewport.width * drawnDensity, height: viewport.height * drawnDensity };
  return session.waitFor(`the drawing buffer to be ${buffer.width} × ${buffer.height}`, async () => {
    const size = await canvasSize(session);
    return size.width === buffer.width && size.height === buffer.height &&
      size.cssWidth === viewport.width && size.cssHeight === viewport.height && size;
  }, { withinFrames: framesForInput });
}

// The panel in CSS pixels, from a screenshot in device pixels.
async function findPanel(session) {
  const image = await session.screenshot();
  const bands = findPanelBands(image, shortestPanelRun * density);
  assert.ok(bands, session.report('No panel at the top left'));
  // Whole CSS pixels: a touch's place is reported in them.
  const css = (band) => ({
    left: Math.ceil(band.left / density), right: Math.floor(band.right / density),
    top: Math.ceil(band.top / density), bottom: Math.floor(band.bottom / density),
  });
  const grab = grabMiddle(image, bands.slider);
  return { title: css(bands.title), slider: css(bands.slider), grab: grab === null ? null : Math.round(grab / density) };
}

// A finger put down, moved in steps with a frame drawn after each, and lifted.
async function drag(session, from, to, steps = 3) {
  const finger = await session.page.touchscreen.touchStart(from.x, from.y);
  await session.waitForFrames(2);
  for (let step = 1; step <= steps; ++step) {
    await finger.move(from.x + ((to.x - from.x) * step) / steps, from.y + ((to.y - from.y) * step) / steps);
    await session.waitForFrames(1);
  }
  await finger.end();
  await session.waitForFrames(2);
}

// Two fingers through the DevTools protocol, which Chromium delivers as one touch event
// with two points, moved apart or together on the row y about x = middle.
async function pinch(session, cdp, middle, y, fromGap, toGap, steps = 3) {
  const points = (gap) => [
    { x: middle - gap / 2, y, id: 1 },
    { x: middle + gap / 2, y, id: 2 },
  ];
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points(fromGap) });
  await session.waitForFrames(2);
  for (let step = 1; step <= steps; ++step) {
    await cdp.send('Input.dispatchTouchEvent', {
      type: 'touchMove', touchPoints: points(fromGap + ((toGap - fromGap) * step) / steps),
    });
    await session.waitForFrames(1);
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await session.waitForFrames(2);
}

// The page's last touch events as it saw them, for a failure's report: which events came,
// on what, with which fingers.
async function keepTouchLog(page) {
  await page.evaluateOnNewDocument(() => {
    const log = (window.telluvaneTouchLog = []);
    for (const type of ['touchstart', 'touchmove', 'touchend', 'touchcancel']) {
      document.addEventListener(type, (event) => {
        const fingers = [...event.changedTouches]
          .map((t) => `${t.identifier}@${Math.round(t.clientX)},${Math.round(t.clientY)}`);
        const target = event.target.id || event.target.tagName;
        log.push(`${Math.round(event.timeStamp)} ms ${type} on ${target} ${fingers.join(' ')}`);
        log.splice(0, log.length - 30);
      }, { capture: true, passive: true });
    }
  });
}

async function touchReport(session) {
  const seen = await session.bounded('the touch log', session.page.evaluate(() => ({
    log: window.telluvaneTouchLog, stick: window.Module.touchStick,
  })));
  const events = seen.log.map((line) => `  ${line}`);
  return [`The stick: ${JSON.stringify(seen.stick)}`, 'The last touch events:', ...events].join('\n');
}

describe('a phone held upright, then turned', () => {
  let session;
  let cdp;
  before(async () => {
    session = await PageSession.open({ viewport: portrait, beforeLoad: keepTouchLog });
    await session.waitForFirstFrame();
    cdp = await session.page.createCDPSession();
  });
  after(() => session?.close());

  test('at density 3 the drawing buffer is capped at 2 pixels a CSS pixel', async (t) => {
    const size = await waitForCanvas(session, portrait);
    t.diagnostic(`drawing buffer ${size.width} × ${size.height} for ${size.cssWidth} × ${size.cssHeight} CSS px ` +
      `at devicePixelRatio ${density} (${portrait.width * density} × ${portrait.height * density} uncapped)`);
  });

  test('the controls line names the gestures and the stick shows', async () => {
    const shown = await session.page.evaluate(() => {
      const visible = (id) => {
        const element = document.getElementById(id);
        return !element.hidden && element.getBoundingClientRect().width > 0;
      };
      return { touch: visible('touch-line'), keys: visible('keys-line'), stick: visible('stick'),
        line: document.getElementById('controls').innerText };
    });
    assert.ok(shown.touch && !shown.keys, `the controls line on a touch screen: ${JSON.stringify(shown.line)}`);
    assert.match(shown.line, /pinch/);
    assert.doesNotMatch(shown.line, /W A S D|wheel|mouse/);
    assert.ok(shown.stick, 'no move stick on a touch screen');
  });

  let upright;
  test('the start view shows the whole sun, with dark sky on both sides', async (t) => {
    const { image, sun } = await sunAfterFrames(session);
    upright = { image, sun };
    t.diagnostic(`${describeSun(sun)} in a picture ${image.width} wide`);
    assert.ok(Math.abs(sun.centreX - image.width / 2) <= 10 * density, `the sun is not in the middle: ${describeSun(sun)}`);
    assert.ok(sun.width > 0.5 * image.width, `the sun is not the big disc: ${describeSun(sun)}`);
    const middle = Math.round(sun.centreY);
    for (const x of [2 * density, image.width - 1 - 2 * density]) {
      const sky = luminance(image, x, middle);
      assert.ok(sky < 0.1, `the sky at x = ${x} on the sun's middle row is not dark: luminance ${sky.toFixed(3)}`);
    }
    assert.ok(Math.abs(sunRoundness(image, sun) - 1) < 0.1, `the sun is not round: ${sunRoundness(image, sun)}`);
  });

  test('one finger dragged across the picture turns the view, without a jump at the touch', async () => {
    const from = await session.camera();
    const finger = await session.page.touchscreen.touchStart(150, 500);
    await session.waitForFrames(2);
    const touched = await session.camera();
    assert.equal(touched.yaw, from.yaw, 'the first touch turned the view');
    for (let x = 170; x <= 250; x += 20) {
      await finger.move(x, 500);
      await session.waitForFrames(1);
    }
    await finger.end();
    await session.waitForFrames(2);
    const turned = await session.camera();
    const expected = 100 * lookDegreesPerCssPixel;
    assert.ok(Math.abs(turned.yaw - from.yaw - expected) < 0.01,
      `100 CSS px right turned ${(turned.yaw - from.yaw).toFixed(3)}°, not ${expected}°`);
    assert.ok(Math.abs(turned.pitch - from.pitch) < 0.01, `a level drag changed the pitch: ${turned.pitch}`);
    // And back, to the start's view.
    await drag(session, { x: 250, y: 500 }, { x: 150, y: 500 });
    assert.ok(Math.abs((await session.camera()).yaw - from.yaw) < 0.01, 'the drag back did not undo the turn');
  });

  test('a two-finger pinch zooms the camera and the page stays at scale 1', async () => {
    assert.equal((await session.camera()).zoom, 45);
    await pinch(session, cdp, 195, 500, 90, 190);
    const zoomed = await session.camera();
    const expected = (45 * 90) / 190;
    assert.ok(Math.abs(zoomed.zoom - expected) < 0.01, `fingers from 90 to 190 CSS px apart zoomed to ${zoomed.zoom}°, not ${expected.toFixed(2)}°`);
    const page = await session.page.evaluate(() => ({ scale: visualViewport.scale, scrollY: window.scrollY }));
    assert.deepEqual(page, { scale: 1, scrollY: 0 }, 'the page itself zoomed or scrolled');
    // Together again: back to 45, and no further than the wheel's limit.
    await pinch(session, cdp, 195, 500, 190, 60);
    assert.equal((await session.camera()).zoom, 45, 'a pinch left the zoom range [1, 45]');
  });

  test('a finger drags the slider, which changes the planet, and turns nothing', async () => {
    const panel = await findPanel(session);
    assert.ok(panel.grab !== null, 'no grab in the slider');
    const from = await session.camera();
    const y = Math.round((panel.slider.top + panel.slider.bottom) / 2);
    await drag(session, { x: panel.grab, y }, { x: panel.slider.right - 2, y });
    const after = await session.camera();
    assert.ok(after.noiseScale > from.noiseScale + 5,
      `the planet's noise scale went from ${from.noiseScale} to ${after.noiseScale}`);
    assert.deepEqual([after.yaw, after.pitch, after.zoom], [from.yaw, from.pitch, from.zoom], 'a touch on the panel turned or zoomed the view');
  });

  test('a finger that starts on the picture never moves the slider', async () => {
    const panel = await findPanel(session);
    const from = await session.camera();
    // From below the panel up to the slider's row and along it.
    const start = { x: panel.slider.right - 10, y: panel.title.bottom + 120 };
    const end = { x: panel.slider.left + 10, y: Math.round((panel.slider.top + panel.slider.bottom) / 2) };
    await drag(session, start, end);
    const after = await session.camera();
    assert.equal(after.noiseScale, from.noiseScale, 'a touch from the picture moved the slider');
    assert.notEqual(after.yaw, from.yaw, 'the touch on the picture did not turn the view');
    // The same drag the other way, well below the panel: the start's view again.
    const back = { x: 200, y: 500 };
    await drag(session, back, { x: back.x + start.x - end.x, y: back.y + start.y - end.y });
    const level = await session.camera();
    assert.ok(Math.abs(level.yaw - from.yaw) < 0.01 && Math.abs(level.pitch - from.pitch) < 0.01,
      `not back to the start's view: ${JSON.stringify(level)}`);
  });

  test('a tap on the title bar\'s arrow folds the panel and another unfolds it', async () => {
    const panel = await findPanel(session);
    const arrow = { x: panel.title.left + 10, y: Math.round((panel.title.top + panel.title.bottom) / 2) };
    const from = await session.camera();
    const tap = async () => {
      const finger = await session.page.touchscreen.touchStart(arrow.x, arrow.y);
      await session.waitForFrames(2);
      await finger.end();
      await session.waitForFrames(3);
    };
    await tap();
    const folded = findPanelBands(await session.screenshot(), shortestPanelRun * density);
    assert.ok(!folded || folded.slider.top === folded.title.top, `the panel did not fold: ${JSON.stringify(folded)}`);
    await tap();
    await session.waitFor('the slider to show again', async () => {
      const bands = findPanelBands(await session.screenshot(), shortestPanelRun * density);
      return bands && bands.slider.top > bands.title.bottom;
    }, { withinFrames: framesForInput });
    assert.equal((await session.camera()).yaw, from.yaw, 'a tap on the panel turned the view');
  });

  test('turned to landscape the picture follows without stretching', async (t) => {
    await session.page.setViewport(landscape);
    await waitForCanvas(session, landscape);
    const { image, sun } = await sunAfterFrames(session);
    const roundness = sunRoundness(image, sun);
    if (Math.abs(roundness - 1) >= 0.1) {
      // A round sun off the middle row reads as stretched too: where its column is lit tells them apart.
      const x = Math.round(sun.centreX);
      const column = litBox(image, { left: x, top: 0, right: x + 1, bottom: image.height });
      assert.fail(`the sun is stretched: height / width ${roundness.toFixed(2)}; ${describeSun(sun)} on row ${sun.centreY}, ` +
        `its column lit from row ${column?.top} to ${column?.bottom}, in a picture ${image.width} × ${image.height}; ` +
        `canvas ${JSON.stringify(await canvasSize(session))}`);
    }
    assert.ok(Math.abs(sun.centreX - image.width / 2) <= 10 * density, `the sun left the middle: ${describeSun(sun)}`);
    // The zoom holds across the narrower side either way: the sun spans the same share of it.
    const share = sun.width / image.height;
    const uprightShare = upright.sun.width / upright.image.width;
    t.diagnostic(`the sun spans ${share.toFixed(3)} of the height in landscape, ${uprightShare.toFixed(3)} of the width upright`);
    assert.ok(Math.abs(share / uprightShare - 1) < 0.08, `landscape ${share.toFixed(3)}, portrait ${uprightShare.toFixed(3)}`);
  });

  test('the stick flies forward and back', async () => {
    const box = await session.page.evaluate(() => {
      const r = document.getElementById('stick').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), radius: Math.round(r.width / 2) };
    });
    const from = await session.camera();
    const push = async (dy, what, arrived) => {
      const finger = await session.page.touchscreen.touchStart(box.x, box.y);
      try {
        await finger.move(box.x, box.y + dy);
        return await session.waitFor(what, async () => {
          const camera = await session.camera();
          return arrived(camera) && camera;
        }, { withinFrames: 300 });
      } catch (error) {
        const report = await touchReport(session).catch((failure) => `No touch log: ${failure.message}`);
        error.message += `\nStarted at z = ${from.z}\n${report}`;
        throw error;
      } finally {
        await finger.end();
      }
    };
    const ahead = await push(-box.radius, 'the camera to fly forward 0.5', (c) => c.z <= from.z - 0.5);
    assert.ok(Math.abs(ahead.x - from.x) < 0.01 && Math.abs(ahead.y - from.y) < 0.01, `the stick flew sideways: ${JSON.stringify(ahead)}`);
    assert.equal(ahead.yaw, from.yaw, 'a touch on the stick turned the view');
    await session.waitForFrames(2);
    const stopped = await session.camera();
    await session.waitForFrames(3);
    assert.equal((await session.camera()).z, stopped.z, 'the camera flies on after the finger left the stick');
    await push(box.radius, 'the camera to fly back past where it started', (c) => c.z >= from.z);
  });

  test('no console errors and no page errors across the run', () => assertCleanConsole(session));
});
