// A page hidden while a finger holds the touch stick: the stick lets go, and the
// camera does not fly across the time away once the page is shown again. Headless
// Chromium hides a page, with visibilitychange, when another tab is brought to the
// front or its window is minimised, and the focus goes too (blur). A browser may
// hide a page that has no focus to lose (a phone switching apps): kept from the blur,
// the hide alone lets go of the stick and of a held key.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertCleanConsole, framesForInput } from './drive.mjs';

const touchScreen = { width: 600, height: 425, deviceScaleFactor: 1, isMobile: true, hasTouch: true };
// The stick's speed at its rim, the keys' (FlyCamera), in units a second.
const stickSpeed = 2.5;
// Long enough hidden that a flight across the time away is many frames' worth.
const hiddenFramesAtLeast = 10;
const hiddenMillisecondsAtLeast = 1000;

// What the page heard, and when its animation frames came, for the test to read.
async function keepPageLog(page) {
  await page.evaluateOnNewDocument(() => {
    const log = (window.telluvaneTestLog = { events: [], hiddenAt: null, frameStamps: [] });
    document.addEventListener('visibilitychange', () => {
      log.events.push(document.visibilityState);
      if (document.hidden) log.hiddenAt = performance.now();
    });
    // The window's own blur; an element's, which does not bubble, is heard here too.
    window.addEventListener('blur', (event) => event.target === window && log.events.push('blur'), { capture: true });
    // Before the page's own listeners: while the test says so, no blur reaches them.
    window.telluvaneKeepBlur = false;
    window.addEventListener('blur', (event) => {
      if (window.telluvaneKeepBlur && event.target === window) event.stopImmediatePropagation();
    }, { capture: true });
    // Stamped when the callback runs, as the viewer's clock is read, not at the frame's
    // start: a callback the thread runs late makes the viewer's step longer too.
    const stamp = () => {
      log.frameStamps.push(performance.now());
      log.frameStamps.splice(0, log.frameStamps.length - 20);
      requestAnimationFrame(stamp);
    };
    requestAnimationFrame(stamp);
  });
}

async function pageLog(session) {
  return session.bounded('the page\'s log', session.page.evaluate(() => ({
    ...window.telluvaneTestLog, stick: window.Module.touchStick,
    knob: document.getElementById('knob').style.transform, now: performance.now(),
    visibility: document.visibilityState,
  })));
}

// The longest time between two of the page's recent animation frames, in ms.
function longestFrameInterval(stamps) {
  let longest = 0;
  for (let i = 1; i < stamps.length; ++i) longest = Math.max(longest, stamps[i] - stamps[i - 1]);
  return longest;
}

async function tabInFront(session) {
  const other = await session.browser.newPage();
  await other.bringToFront();
  return async () => {
    await session.page.bringToFront();
    await other.close();
  };
}

async function minimised(session, cdp) {
  const { windowId } = await cdp.send('Browser.getWindowForTarget');
  await cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'minimized' } });
  return () => cdp.send('Browser.setWindowBounds', { windowId, bounds: { windowState: 'normal' } });
}

// The finger's touch gives the page the focus, so each hide begins with a blur
// unless the test keeps it from the page.
const hides = [
  { name: 'another tab brought to the front', hide: tabInFront, blur: true },
  { name: 'the window minimised', hide: minimised, blur: true },
  { name: 'another tab brought to the front, no blur, S held too', hide: tabInFront, blur: false, key: 's' },
];

const distance = (a, b) => Math.hypot(a.x - b.x, a.y - b.y, a.z - b.z);

describe('a page hidden with a finger on the stick', () => {
  let session;
  let cdp;
  before(async () => {
    session = await PageSession.open({ viewport: touchScreen, beforeLoad: keepPageLog });
    await session.waitForFirstFrame();
    cdp = await session.page.createCDPSession();
  });
  after(() => session?.close());

  for (const { name, hide, blur, key } of hides) {
    test(`${name}: the stick lets go and the camera flies no further than a frame's worth`, async (t) => {
      const box = await session.page.evaluate(() => {
        const r = document.getElementById('stick').getBoundingClientRect();
        return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2), radius: Math.round(r.width / 2) };
      });
      const from = await session.camera();
      // Pushed down to the rim: the camera flies back, away from the sun.
      await session.bounded('the blur to be kept or let through', session.page.evaluate((keep) => {
        window.telluvaneKeepBlur = keep;
      }, !blur));
      const finger = await session.page.touchscreen.touchStart(box.x, box.y);
      let lifted = false;
      try {
        await finger.move(box.x, box.y + box.radius);
        if (key) await session.page.keyboard.down(key);
        await session.waitFor('the camera to fly back 0.3', async () => (await session.camera()).z >= from.z + 0.3,
          { withinFrames: 300 });
        await session.waitForFrames(3);
        const eventsBefore = (await pageLog(session)).events.length;

        const show = await hide(session, cdp);
        let hidden;
        let atHide;
        let longest;
        try {
          hidden = await session.waitFor('the page to be hidden', async () => {
            const seen = await pageLog(session);
            return seen.visibility === 'hidden' && seen;
          });
          // The last frame drawn before the hide; none is drawn while hidden.
          atHide = await session.camera();
          longest = longestFrameInterval(hidden.frameStamps);
          assert.deepEqual(hidden.stick, { forward: 0, right: 0 }, 'the stick still pushed while the page is hidden');
          assert.equal(hidden.knob, '', 'the stick\'s knob still pushed while the page is hidden');
          // The test's log hears a blur the page is kept from. Which of the two comes
          // first is the browser's choice: a minimised window has given either.
          assert.deepEqual(hidden.events.slice(eventsBefore).sort(), ['blur', 'hidden'], 'the events of the hide');
          const awayFor = Math.max(hiddenMillisecondsAtLeast, hiddenFramesAtLeast * longest);
          await session.waitFor(`the page to stay hidden ${Math.round(awayFor)} ms`,
            async () => (await pageLog(session)).now - hidden.hiddenAt >= awayFor);
        } finally {
          await show();
        }
        await session.waitFor('the page to be shown', async () => (await pageLog(session)).visibility === 'visible',
          { withinFrames: framesForInput });
        await session.waitForFrames(3);
        const back = await session.camera();
        // The camera the page reports is taken before the frame's stick step, so the
        // last step before the hide shows after it: a frame's worth, at the longest
        // interval between the page's frames up to the hide, with half as much again for
        // the time between a callback's stamp and the viewer's read of its clock.
        // A held S flies back as the stick does, and their steps add.
        const speed = key ? 2 * stickSpeed : stickSpeed;
        const frameWorth = (1.5 * speed * longest) / 1000;
        t.diagnostic(`frames up to ${longest.toFixed(0)} ms apart (${frameWorth.toFixed(3)} units of flight); ` +
          `moved ${distance(atHide, back).toFixed(3)} after the page came back`);
        assert.ok(distance(atHide, back) <= frameWorth,
          `the camera moved ${distance(atHide, back).toFixed(3)} after the page came back, more than a frame's ` +
          `${frameWorth.toFixed(3)}: ${JSON.stringify(atHide)} then ${JSON.stringify(back)}`);

        // The finger still on the stick pushes nothing until it is put down again.
        await finger.move(box.x, box.y + box.radius - 5);
        await session.waitForFrames(3);
        assert.deepEqual((await session.camera()), back, 'the finger held since before the hide flies again');
        await finger.end();
        lifted = true;
      } finally {
        if (!lifted) await finger.end();
        if (key) await session.page.keyboard.up(key);
      }
    });
  }

  test('no console errors and no page errors across the run', () => assertCleanConsole(session));
});
