// How the page tests drive the viewer and wait for it to answer.
import assert from 'node:assert/strict';

import { measureSun } from './picture.mjs';

// The sun (radius 1, at the origin) and the planet (radius 0.18, Viewer.h and
// ScenePass.h) as seen from the camera: whether the planet's disc lies clear of the
// sun's, with a margin for the glow and the planet's lit rim, or wholly behind it.
export function planetClearOfSun(camera, planet) {
  const margin = (4 * Math.PI) / 180;
  const toSun = Math.hypot(camera.x, camera.y, camera.z);
  const toPlanet = Math.hypot(planet.x - camera.x, planet.y - camera.y, planet.z - camera.z);
  const cosine = -(camera.x * (planet.x - camera.x) + camera.y * (planet.y - camera.y) + camera.z * (planet.z - camera.z)) /
    (toSun * toPlanet);
  const apart = Math.acos(Math.min(1, Math.max(-1, cosine)));
  const sunSize = Math.asin(Math.min(1, 1 / toSun));
  const planetSize = Math.asin(Math.min(1, 0.18 / toPlanet));
  return apart > sunSize + planetSize + margin || (toPlanet > toSun && apart + planetSize < sunSize - margin);
}

// The planet's longest pass before the sun from the start's place, about 70 s of the
// page's time, at 60 frames a second and with room.
const framesForThePlanetToPass = 6000;

async function planetIsClear(session) {
  return planetClearOfSun(await session.camera(), await session.planet());
}

// The sun measured once the picture is current: it stays put from one frame to the
// next (it only spins in place), and the planet is not in its way. From the start's
// place the planet passes before the sun from about two minutes after the start, and
// along its rim later: a picture the planet came into while it was taken is taken
// again once the planet has passed. The line of controls, which lies over the sun's
// bottom, is hidden while the picture is taken.
export async function sunAfterFrames(session, frames = 2) {
  const showControls = (shown) =>
    session.bounded(
      'the controls line',
      session.page.evaluate((visibility) => {
        document.getElementById('controls').style.visibility = visibility;
      }, shown ? '' : 'hidden'),
    );
  // The measure moves by a pixel or two as the spinning surface passes the sun's edge:
  // CSS pixels, so the screenshot's pixels allow as many more as its density.
  const density = await session.bounded('the pixel density', session.page.evaluate(() => devicePixelRatio));
  const sameSun = (a, b) => {
    const before = measureSun(a);
    const after = measureSun(b);
    return Math.abs(before.centreX - after.centreX) <= 2 * density && Math.abs(before.width - after.width) <= 3 * density;
  };
  await showControls(false);
  try {
    for (;;) {
      await session.waitFor('the planet to be out of the sun\'s way', () => planetIsClear(session),
        { withinFrames: framesForThePlanetToPass });
      await session.waitForFrames(frames);
      const image = await session.settledScreenshot(sameSun);
      if (await planetIsClear(session)) return { image, sun: measureSun(image) };
    }
  } finally {
    await showControls(true);
  }
}

// What input should reach within a few frames. The browser's answer (a pointer lock, an
// event's delivery) takes its own time, so on a quick machine drawing 60 frames a second
// the allowance is a second's frames; a flight is measured in time, and even at 60
// frames a second takes well under its allowance to cover a few units.
export const framesForInput = 60;

// Lines the viewer prints at start-up, in its order, as the desktop's viewer does;
// a page given a new graphics context prints them again.
export const startupLines = [
  /^OpenGL Version: .*WebGL 2\.0/,
  /^Post-processing framebuffer complete$/,
  /^Max draw buffers supported: [0-9]+$/,
  /^Draw buffer 0: 36064$/,
  /^Draw buffer 1: 36065$/,
  /^Ping-pong\[0 framebuffer complete$/,
  /^Ping-pong\[1 framebuffer complete$/,
];

const framesForAFlight = 300;

// Holds a key down, as `press` and `release` send it, until the camera has gone
// where `arrived(camera)` says, frame by frame.
export async function holdUntil(session, { press, release }, what, arrived) {
  await press();
  try {
    return await session.waitFor(what, async () => {
      const camera = await session.camera();
      return arrived(camera) && camera;
    }, { withinFrames: framesForAFlight });
  } finally {
    await release();
  }
}

// The same for a key as puppeteer's keyboard names it.
export async function holdKeyUntil(session, key, what, arrived) {
  const keyboard = session.page.keyboard;
  return holdUntil(session, { press: () => keyboard.down(key), release: () => keyboard.up(key) }, what, arrived);
}

export async function pointerLocked(session) {
  return session.bounded('the pointer lock state', session.page.evaluate(() => document.pointerLockElement !== null));
}

export async function waitForPointerLock(session, locked) {
  await session.waitFor(`the mouse to be ${locked ? 'captured' : 'free'}`, async () => (await pointerLocked(session)) === locked, {
    withinFrames: framesForInput,
  });
}

export function assertNoPageErrors(session) {
  assert.deepEqual(session.pageErrors, [], session.report('Page errors in the run'));
}

// No error lines in the console (ours or our libraries' handlers') and no page errors.
export function assertCleanConsole(session) {
  assert.deepEqual(session.consoleErrors, [], session.report('Console errors in the run'));
  assertNoPageErrors(session);
}
