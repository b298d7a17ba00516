// The view in the page's link: once a flown view settles the link holds it, and the
// link opened in a new page starts there; links that are anyone's text start at the
// start view or at one held within the camera's limits, and break nothing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession, withSession } from './harness.mjs';
import { assertCleanConsole, holdKeyUntil, sunAfterFrames, waitForPointerLock } from './drive.mjs';
import { describeSun } from './picture.mjs';

const startView = { x: 0, y: 0, z: 3, yaw: -90, pitch: 0, zoom: 45, noiseScale: 3 };
// What the link rounds to (ViewLink.cpp), with room for single precision.
const tolerance = { x: 6e-4, y: 6e-4, z: 6e-4, yaw: 6e-3, pitch: 6e-3, zoom: 6e-3, noiseScale: 6e-4 };

function assertSameView(actual, expected, what) {
  for (const field of Object.keys(tolerance)) {
    assert.ok(Math.abs(actual[field] - expected[field]) <= tolerance[field],
      `${what}: ${field} is ${actual[field]}, not ${expected[field]} (${JSON.stringify(actual)})`);
  }
}

async function fragment(session) {
  return session.bounded('the link', session.page.evaluate(() => location.hash));
}

// The link once it says the camera's view, and the camera then.
async function settledLink(session) {
  return session.waitFor('the link to hold the view', async () => {
    const hash = await fragment(session);
    const camera = await session.camera();
    const fields = Object.fromEntries(new URLSearchParams(hash.slice(1)));
    const read = { x: +fields.x, y: +fields.y, z: +fields.z, yaw: +fields.yaw, pitch: +fields.pitch, zoom: +fields.zoom,
      noiseScale: +fields.noise };
    const same = Object.keys(tolerance).every((field) => Math.abs(read[field] - camera[field]) <= tolerance[field]);
    return same && { hash, camera };
  });
}

// The yaw as a heading within [-180, 180), as the link writes it.
const heading = (yaw) => ((((yaw + 180) % 360) + 360) % 360) - 180;

describe('a flown view in the link', () => {
  let session;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
  });
  after(() => session?.close());

  test('opened in a new page, starts at the same view', async () => {
    const historyLength = () => session.bounded('the history', session.page.evaluate(() => history.length));
    const entries = await historyLength();
    await holdKeyUntil(session, 'S', 'the camera to fly back to z 4', (camera) => camera.z >= 4);
    await session.page.mouse.click(450, 300);
    await waitForPointerLock(session, true);
    await session.page.mouse.move(470, 300); // the first motion after capture turns nothing
    await session.page.mouse.move(520, 290);
    await session.page.keyboard.press('Escape');
    await waitForPointerLock(session, false);
    await session.page.mouse.wheel({ deltaY: -100 });
    const { hash, camera } = await settledLink(session);
    assert.ok(Math.abs(camera.yaw + 85) < 1 && camera.z > 4 && camera.zoom === 44, `not the view flown: ${hash}`);
    assert.equal(await historyLength(), entries, 'the link made history entries');
    const { sun: there } = await sunAfterFrames(session);

    await withSession({ query: hash }, async (opened) => {
      await opened.waitForFirstFrame();
      assertSameView(await opened.camera(), { ...camera, yaw: heading(camera.yaw) }, 'the opened link');
      const { sun } = await sunAfterFrames(opened);
      assert.ok(Math.abs(sun.centreX - there.centreX) <= 2 && Math.abs(sun.width - there.width) <= 3,
        `the sun is not where it was: ${describeSun(there)} -> ${describeSun(sun)}`);
      assertCleanConsole(opened);
    });
    assertCleanConsole(session);
  });
});

describe('links that are anyone\'s text', () => {
  const links = [
    { name: 'garbage', hash: '#%%%&&==&=<script>alert(1)</script>', view: startView },
    { name: 'missing fields', hash: '#z=5', view: { ...startView, z: 5 } },
    { name: 'not numbers', hash: '#x=NaN&y=nan&z=abc&yaw=&pitch=Infinity&zoom=-Infinity&noise=1e999', view: startView },
    { name: 'huge numbers', hash: `#x=1e30&y=-${'9'.repeat(400)}&z=5000&noise=1e38`, view: startView },
    { name: 'a pitch past the poles', hash: '#pitch=120', view: { ...startView, pitch: 89 } },
    { name: 'a pitch past the other pole', hash: '#pitch=-90.5', view: { ...startView, pitch: -89 } },
    { name: 'a zoom too narrow', hash: '#zoom=0.2', view: { ...startView, zoom: 1 } },
    { name: 'a zoom too wide', hash: '#zoom=90', view: { ...startView, zoom: 45 } },
    { name: 'a noise scale beyond the slider', hash: '#noise=500', view: { ...startView, noiseScale: 20 } },
    { name: 'a yaw turned round many times', hash: '#yaw=-810', view: { ...startView, yaw: -90 } },
  ];
  let session;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
  });
  after(() => session?.close());

  for (const { name, hash, view } of links) {
    test(`${name}: ${hash.slice(0, 40)}`, async () => {
      await session.bounded('a blank page', session.page.goto('about:blank'));
      await session.bounded('the page to load', session.page.goto(session.server.url + hash, { waitUntil: 'load', timeout: 0 }));
      await session.waitForFrames(2);
      assertSameView(await session.camera(), view, hash);
      const panel = await session.bounded('the panel', session.page.evaluate(() => window.telluvanePanel()));
      assert.ok(panel && panel.width > 100, `no panel: ${JSON.stringify(panel)}`);
      // The page goes on drawing, and the link becomes the view it shows.
      await settledLink(session);
    });
  }

  test('no console errors across the run', () => assertCleanConsole(session));
});
