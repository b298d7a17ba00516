// The page's three buttons, by mouse, by touch and by the keyboard alone: share the
// view (the Web Share API where there is one, else the link copied and said so), back
// to the start view (the slider as it is), fullscreen; hidden while the mouse is
// captured. Tab stays the viewer's capture key on the canvas: the keyboard reaches the
// buttons by Shift+Tab from it, and Tab from the buttons back.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertCleanConsole, framesForInput, holdKeyUntil, pointerLocked, waitForPointerLock } from './drive.mjs';

const touchScreen = { width: 600, height: 425, deviceScaleFactor: 1, isMobile: true, hasTouch: true };

async function buttonCentre(session, id) {
  return session.bounded(`the button ${id}`, session.page.evaluate((which) => {
    const element = document.getElementById(which);
    if (element.hidden || element.closest('[hidden]')) return null;
    const box = element.getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, width: box.width, height: box.height };
  }, id));
}

async function focused(session) {
  return session.bounded('the focus', session.page.evaluate(() => document.activeElement?.id ?? null));
}

// Keys that move the focus, each followed by a frame, until `wanted` has it: at most
// one a button and one for the canvas, in the page's order.
async function moveFocusTo(session, key, wanted) {
  for (let presses = 0; presses <= 3; ++presses) {
    const now = await focused(session);
    if (now === wanted) return;
    assert.ok(presses < 3, `${key} did not bring the focus to ${wanted}: it is on ${now}`);
    if (key === 'Shift+Tab') {
      await session.page.keyboard.down('Shift');
      await session.page.keyboard.press('Tab');
      await session.page.keyboard.up('Shift');
    } else {
      await session.page.keyboard.press(key);
    }
    await session.waitForFrames(1);
  }
}

const ways = {
  mouse: (session, at) => session.page.mouse.click(at.x, at.y),
  touch: (session, at) => session.page.touchscreen.tap(at.x, at.y),
  // From the canvas, where the page gives the focus, back to the button; Enter, and
  // forward to the canvas again, the mouse never captured on the way.
  keyboard: async (session, at, id) => {
    assert.equal(await focused(session), 'canvas', 'the canvas does not have the focus');
    await moveFocusTo(session, 'Shift+Tab', id);
    await session.page.keyboard.press('Enter');
    await moveFocusTo(session, 'Tab', 'canvas');
    assert.equal(await pointerLocked(session), false, 'moving the focus captured the mouse');
  },
};

async function press(session, id, way) {
  const at = await buttonCentre(session, id);
  assert.ok(at, `the button ${id} is hidden`);
  // A finger's size, as touch screens' guidelines ask (44 CSS pixels).
  assert.ok(at.width >= 44 && at.height >= 44, `${id} is ${at.width} × ${at.height}`);
  await ways[way](session, at, id);
}

async function backToStartWorks(session, way) {
  await holdKeyUntil(session, 'W', 'the camera to fly in to z 2.5', (camera) => camera.z <= 2.5);
  const flown = await session.camera();
  await press(session, 'back-to-start', way);
  const back = await session.waitFor('the camera to be back at the start', async () => {
    const camera = await session.camera();
    return camera.z === 3 && camera.x === 0 && camera.yaw === -90 && camera.pitch === 0 && camera.zoom === 45 && camera;
  }, { withinFrames: framesForInput });
  assert.equal(back.noiseScale, flown.noiseScale, 'the slider moved');
}

for (const way of Object.keys(ways)) {
  describe(`the page's buttons by ${way}`, () => {
    let session;
    before(async () => {
      session = await PageSession.open({
        viewport: way === 'touch' ? touchScreen : undefined,
        // The slider as the link left it, which the way back keeps.
        query: '#noise=-4.5',
        // Chromium on Linux has no Web Share API: a stand-in records what it is given.
        beforeLoad: way === 'touch'
          ? (page) => page.evaluateOnNewDocument(() => {
            window.telluvaneShared = [];
            navigator.share = (data) => {
              window.telluvaneShared.push(data);
              return Promise.resolve();
            };
          })
          : async () => {},
      });
      await session.waitForFirstFrame();
      // A visitor's keys reach a window that has the focus; a headless page has it
      // only once brought to the front (else the pointer lock is refused).
      if (way === 'keyboard') await session.bounded('the page to take the focus', session.page.bringToFront());
      await session.browser.defaultBrowserContext().overridePermissions(session.server.url,
        ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    });
    after(() => session?.close());

    test('back to the start view, the slider as it is', () => backToStartWorks(session, way));

    test('share gives the link to the view on the screen', async () => {
      await holdKeyUntil(session, 'S', 'the camera to fly back to z 3.5', (camera) => camera.z >= 3.5);
      await session.page.keyboard.up('S');
      await session.waitForFrames(2);
      const camera = await session.camera();
      await press(session, 'share', way);
      const link = await session.waitFor('the link to be shared', () => session.page.evaluate(async () => {
        if (window.telluvaneShared) return window.telluvaneShared[0]?.url;
        const note = document.getElementById('note');
        return !note.hidden && note.textContent === 'Link to this view copied' && navigator.clipboard.readText();
      }), { withinFrames: framesForInput });
      const fields = new URLSearchParams(new URL(link).hash.slice(1));
      assert.ok(Math.abs(Number(fields.get('z')) - camera.z) < 1e-3, `the link ${link} is not the view at z ${camera.z}`);
      assert.equal(Number(fields.get('noise')), -4.5);
      assert.equal(link, await session.page.evaluate(() => location.href));
    });

    test('fullscreen, and back', async () => {
      await press(session, 'fullscreen', way);
      await session.waitFor('the page to go fullscreen', () =>
        session.page.evaluate(() => document.fullscreenElement === document.documentElement), { withinFrames: framesForInput });
      await press(session, 'fullscreen', way);
      await session.waitFor('the page to leave fullscreen', () =>
        session.page.evaluate(() => document.fullscreenElement === null), { withinFrames: framesForInput });
    });

    if (way === 'keyboard') {
      test('Tab on the canvas still captures and frees the mouse, and a clicked button gives the canvas the keys', async () => {
        await session.page.keyboard.press('Tab');
        await waitForPointerLock(session, true);
        assert.equal(await buttonCentre(session, 'share'), null, 'the buttons show while the mouse is captured');
        await session.page.keyboard.press('Tab');
        await waitForPointerLock(session, false);
        assert.equal(await focused(session), 'canvas');
        // After a click the next Tab is the viewer's again, not a step to the next button.
        await ways.mouse(session, await buttonCentre(session, 'back-to-start'));
        assert.equal(await focused(session), 'canvas', 'a clicked button kept the focus');
        await session.page.keyboard.press('Tab');
        await waitForPointerLock(session, true);
        await session.page.keyboard.press('Tab');
        await waitForPointerLock(session, false);
      });
    }

    if (way === 'mouse') {
      test('hidden while the mouse is captured', async () => {
        await session.page.mouse.click(300, 200);
        await waitForPointerLock(session, true);
        assert.equal(await buttonCentre(session, 'share'), null, 'the buttons show while the mouse is captured');
        await session.page.keyboard.press('Escape');
        await waitForPointerLock(session, false);
        assert.ok(await buttonCentre(session, 'share'), 'the buttons did not come back');
      });
    }

    test('no console errors across the run', () => assertCleanConsole(session));
  });
}
