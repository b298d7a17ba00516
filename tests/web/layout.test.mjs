// The panel's layout in the browser's storage: moved, it is where it was left after a
// reload; a browser that refuses storage runs all the same and says nothing of it.
import assert from 'node:assert/strict';
import { after, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertNoPageErrors, framesForInput } from './drive.mjs';
import { findSliderFrame } from './picture.mjs';

// The UI writes its layout file a few seconds after a move and the page copies it to
// IndexedDB every few seconds: at a few frames a second that is tens of frames, at 60
// a few hundred.
const framesForASave = 3000;
const moveBy = { x: 40, y: 25 };

async function slider(session) {
  await session.waitForFrames(2);
  const found = findSliderFrame(await session.screenshot());
  assert.ok(found, session.report('No panel slider in the picture'));
  return found;
}

// Where the stored layout file puts the panel, or null while there is none. The UI
// first writes it a few seconds after the panel appears, at its first-use place, so
// the file's being there says nothing of a later move.
async function storedPanelPlace(session) {
  const ini = await session.bounded(
    'IndexedDB to answer',
    session.page.evaluate(
      () =>
        new Promise((resolve) => {
          const request = indexedDB.open('/config');
          request.onerror = () => resolve(null);
          request.onsuccess = () => {
            const db = request.result;
            if (db.objectStoreNames.length === 0) return resolve(null);
            const entry = db.transaction(db.objectStoreNames[0]).objectStore(db.objectStoreNames[0]).get('/config/imgui.ini');
            entry.onsuccess = () => resolve(entry.result?.contents ? new TextDecoder().decode(entry.result.contents) : null);
            entry.onerror = () => resolve(null);
          };
        }),
    ),
  );
  const place = /\[Window\]\[Planet Noise Scale\][^[]*?\nPos=(-?\d+),(-?\d+)/.exec(ini ?? '');
  return place && { x: Number(place[1]), y: Number(place[2]) };
}

// Where the UI puts a window it has no layout for.
const firstUsePlace = { x: 60, y: 60 };

describe('the panel layout', () => {
  let session;
  after(() => session?.close());

  test('a moved panel is where it was left after a reload', async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
    const start = await slider(session);

    // The mouse starts free: drag the panel by its title bar, just above the slider,
    // in one motion, so that no place on the way can be what gets saved.
    const grab = { x: start.left + 60, y: start.top - 18 };
    await session.page.mouse.move(grab.x, grab.y);
    await session.page.mouse.down();
    await session.waitForFrames(1);
    await session.page.mouse.move(grab.x + moveBy.x, grab.y + moveBy.y);
    await session.waitForFrames(2);
    await session.page.mouse.up();
    const moved = await session.waitFor(
      'the panel to follow the drag',
      async () => {
        const now = await slider(session);
        return Math.abs(now.left - (start.left + moveBy.x)) <= 2 && Math.abs(now.y - (start.y + moveBy.y)) <= 2 && now;
      },
      { withinFrames: framesForInput },
    );

    await session.waitFor(
      'the moved layout to reach IndexedDB',
      async () => {
        const stored = await storedPanelPlace(session);
        return (
          stored && Math.abs(stored.x - (firstUsePlace.x + moveBy.x)) <= 2 && Math.abs(stored.y - (firstUsePlace.y + moveBy.y)) <= 2
        );
      },
      { withinFrames: framesForASave },
    );
    await session.bounded('the page to reload', session.page.reload({ waitUntil: 'load', timeout: 0 }));
    await session.waitForFirstFrame();
    const reloaded = await slider(session);
    assert.ok(
      Math.abs(reloaded.left - moved.left) <= 2 && Math.abs(reloaded.y - moved.y) <= 2,
      session.report(`The panel is back at ${JSON.stringify(reloaded)}, not at ${JSON.stringify(moved)}`),
    );
    assertNoPageErrors(session);
  });

  const refusals = [
    {
      name: 'no IndexedDB at all',
      script: () => Object.defineProperty(window, 'indexedDB', { value: undefined }),
    },
    {
      name: 'IndexedDB that refuses to open',
      script: () => {
        IDBFactory.prototype.open = () => {
          throw new DOMException('The operation is insecure.', 'SecurityError');
        };
      },
    },
  ];
  for (const { name, script } of refusals) {
    test(`a browser with ${name} draws and says nothing of it`, async () => {
      await session?.close();
      session = await PageSession.open({ beforeLoad: (page) => page.evaluateOnNewDocument(script) });
      await session.waitForFirstFrame();
      await slider(session);
      assertNoPageErrors(session);
      const hidden = await session.page.evaluate(() => document.getElementById('message').hidden);
      assert.ok(hidden, session.report('The page shows a message'));
    });
  }
});
