// A visitor with a keyboard and a mouse: the controls line names them, the keys fly by
// their place on the keyboard whatever its layout (AZERTY's Z and Q where QWERTY has W
// and A), and the wheel zooms without a word in the console.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertCleanConsole, assertNoPageErrors, framesForInput, holdUntil, pointerLocked } from './drive.mjs';

describe('keys by their place, and a quiet console', () => {
  let session;
  let cdp;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
    cdp = await session.page.createCDPSession();
  });
  after(() => session?.close());

  // A key as an AZERTY keyboard sends it: `code` names its place, `key` its letter.
  async function holdKeyAt(code, key, virtualKey, what, arrived) {
    const event = { code, key, text: key, unmodifiedText: key, windowsVirtualKeyCode: virtualKey };
    return holdUntil(session, {
      press: () => cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', ...event }),
      release: () => cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, windowsVirtualKeyCode: virtualKey }),
    }, what, arrived);
  }

  test('the controls line names the keys and the mouse, and no stick shows', async () => {
    const shown = await session.page.evaluate(() => ({
      line: document.getElementById('controls').innerText,
      stick: !document.getElementById('stick').hidden,
    }));
    assert.match(shown.line, /W A S D move · mouse turns · wheel zooms/);
    assert.doesNotMatch(shown.line, /pinch/);
    assert.equal(shown.stick, false, 'a move stick without a touch screen');
  });

  test('the key in W\'s place flies forward on AZERTY, where it is Z', async () => {
    const from = await session.camera();
    const to = await holdKeyAt('KeyW', 'z', 90, 'the camera to fly forward 0.5', (c) => c.z <= from.z - 0.5);
    assert.ok(Math.abs(to.x - from.x) < 0.01, `the key flew sideways: ${JSON.stringify(to)}`);
  });

  test('the key in A\'s place flies left on AZERTY, where it is Q', async () => {
    const from = await session.camera();
    const to = await holdKeyAt('KeyA', 'q', 81, 'the camera to fly left 0.5', (c) => c.x <= from.x - 0.5);
    assert.ok(Math.abs(to.z - from.z) < 0.01, `the key flew forward or back: ${JSON.stringify(to)}`);
  });

  test('AZERTY\'s W, in Z\'s place, flies nowhere', async () => {
    const from = await session.camera();
    const event = { code: 'KeyZ', key: 'w', windowsVirtualKeyCode: 87 };
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', text: 'w', ...event });
    await session.waitForFrames(5);
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
    await session.waitForFrames(2);
    assert.deepEqual(await session.camera(), from, 'the letter W flew the camera');
  });

  test('the wheel zooms in and out with no console error', async () => {
    await session.page.mouse.move(300, 300);
    for (let notch = 0; notch < 3; ++notch) await session.page.mouse.wheel({ deltaY: -100 });
    await session.waitFor('the zoom to reach 42', async () => (await session.camera()).zoom === 42, {
      withinFrames: framesForInput,
    });
    for (let notch = 0; notch < 3; ++notch) await session.page.mouse.wheel({ deltaY: 100 });
    await session.waitFor('the zoom to come back to 45', async () => (await session.camera()).zoom === 45, {
      withinFrames: framesForInput,
    });
    assert.deepEqual(session.consoleErrors, [], session.report('Console errors from the wheel'));
  });

  // Browsers refuse the lock now and then: to a page without the window's focus, and
  // for a moment after Escape freed the mouse. The mouse then stays free, quietly.
  test('a capture the browser refuses leaves the mouse free and the keys flying', async () => {
    const other = await session.bounded('a second page', session.browser.newPage());
    try {
      await session.bounded('the second page to take the focus', other.bringToFront());
      await session.page.evaluate(() => {
        window.telluvaneLockRefusals = 0;
        document.addEventListener('pointerlockerror', () => ++window.telluvaneLockRefusals);
      });
      await session.page.keyboard.press('Tab');
      await session.waitFor('the browser to refuse the capture', () =>
        session.page.evaluate(() => window.telluvaneLockRefusals > 0), { withinFrames: framesForInput });
      assert.equal(await pointerLocked(session), false, 'the mouse was captured by a page without the focus');
    } finally {
      await session.bounded('the second page to close', other.close());
    }
    await session.bounded('the page to take the focus back', session.page.bringToFront());
    const from = await session.camera();
    await holdKeyAt('KeyW', 'z', 90, 'the camera to fly forward 0.5 after the refusal', (c) => c.z <= from.z - 0.5);
    assertNoPageErrors(session);
  });

  test('no console errors and no page errors across the run', () => assertCleanConsole(session));
});
