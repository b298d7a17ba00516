// The panel and the page's lines on phones: wholly on the canvas after a turn from
// landscape to portrait and on a 320 × 568 screen, where a layout saved on a larger
// one would put it off the edge; a panel placed where it still fits stays there; the
// controls line clear of the stick and of the page's buttons.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertCleanConsole, framesForInput } from './drive.mjs';

const phone = { deviceScaleFactor: 1, isMobile: true, hasTouch: true };
const landscape = { ...phone, width: 844, height: 390 };
const portrait = { ...phone, width: 390, height: 844 };
const small = { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

function inside(box, area) {
  return box.x >= area.x - 0.5 && box.y >= area.y - 0.5 && box.x + box.width <= area.x + area.width + 0.5 &&
    box.y + box.height <= area.y + area.height + 0.5;
}

function overlap(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

async function boxes(session) {
  return session.bounded('the page\'s boxes', session.page.evaluate(() => {
    const box = (id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    };
    const canvas = document.getElementById('canvas');
    return { panel: window.telluvanePanel(), canvas: box('canvas'), controls: box('controls'), stick: box('stick'),
      buttons: box('page-controls'), buffer: canvas.width };
  }));
}

// Once the canvas has taken the viewport's size and the panel has been drawn in it.
async function fitted(session, viewport) {
  return session.waitFor(`the panel on a canvas of ${viewport.width} × ${viewport.height}`, async () => {
    const found = await boxes(session);
    const sized = found.canvas.width === viewport.width && found.canvas.height === viewport.height &&
      found.buffer === Math.round(viewport.width * Math.min(2, viewport.deviceScaleFactor));
    return sized && found.panel && inside(found.panel, found.canvas) && found;
  }, { withinFrames: framesForInput });
}

function assertLinesClear(found, what) {
  assert.ok(!overlap(found.controls, found.stick), `${what}: the controls line ${JSON.stringify(found.controls)} covers the stick ${JSON.stringify(found.stick)}`);
  assert.ok(!overlap(found.controls, found.buttons), `${what}: the controls line covers the page's buttons`);
  assert.ok(!overlap(found.stick, found.buttons), `${what}: the stick and the page's buttons overlap`);
  assert.ok(inside(found.buttons, found.canvas), `${what}: the page's buttons run off the screen`);
}

describe('a phone turned from landscape to portrait', () => {
  let session;
  before(async () => {
    session = await PageSession.open({ viewport: landscape });
    await session.waitForFirstFrame();
  });
  after(() => session?.close());

  test('keeps the panel wholly on the canvas, and the lines clear of each other', async () => {
    const before = await fitted(session, landscape);
    assertLinesClear(before, 'landscape');
    await session.page.setViewport(portrait);
    const after = await fitted(session, portrait);
    assertLinesClear(after, 'portrait');
    assert.ok(after.panel.width >= before.panel.width - 1, 'the panel was narrowed though it fitted');
  });

  test('a panel placed where it still fits stays there', async () => {
    // Dragged by its title bar, a little above the slider, to the bottom left.
    const { panel } = await boxes(session);
    const grab = { x: panel.x + 20, y: panel.y + 6 };
    const finger = await session.page.touchscreen.touchStart(grab.x, grab.y);
    await finger.move(grab.x + 5, grab.y + 300);
    await session.waitForFrames(3);
    await finger.end();
    await session.waitForFrames(3);
    const placed = (await boxes(session)).panel;
    assert.ok(placed.y > panel.y + 200, `the panel did not move: ${JSON.stringify(placed)}`);
    await session.page.setViewport(landscape);
    await fitted(session, landscape);
    await session.page.setViewport(portrait);
    const back = await fitted(session, portrait);
    // Landscape's 390 pixels of height pushed it up; back in portrait it is where that left it.
    assert.ok(back.panel.y <= landscape.height - back.panel.height + 0.5, 'the panel was not kept on the landscape screen');
    await session.page.setViewport({ ...portrait, height: 800 });
    const shorter = await fitted(session, { ...portrait, height: 800 });
    assert.ok(Math.abs(shorter.panel.x - back.panel.x) < 0.5 && Math.abs(shorter.panel.y - back.panel.y) < 0.5,
      `a panel that fitted was moved: ${JSON.stringify(back.panel)} -> ${JSON.stringify(shorter.panel)}`);
  });

  test('no console errors across the run', () => assertCleanConsole(session));
});

// A layout an earlier visit saved on a wider screen at the same density: 360 CSS pixels
// wide at (120, 200), which runs 160 off a 320-pixel screen. Written where the page keeps
// it (IndexedDB, as Emscripten's IDBFS lays it out) before the page's own scripts run.
function seedWideLayout(page) {
  return page.evaluateOnNewDocument(() => {
    const ini = '[Window][Planet Noise Scale]\nPos=240,400\nSize=720,112\nCollapsed=0\n\n[Telluvane][Layout]\nScale=2\n\n';
    const request = indexedDB.open('/config', 21);
    request.onupgradeneeded = () => {
      request.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
    };
    request.onsuccess = () => {
      request.result.transaction('FILE_DATA', 'readwrite').objectStore('FILE_DATA')
        .put({ timestamp: new Date(), mode: 33206, contents: new TextEncoder().encode(ini) }, '/config/imgui.ini');
    };
  });
}

describe('a 320 × 568 phone at density 2', () => {
  for (const { name, beforeLoad, top } of [
    { name: 'on a first visit', beforeLoad: async () => {}, top: 60 },
    { name: 'from a layout saved on a wider screen', beforeLoad: seedWideLayout, top: 200 },
  ]) {
    test(`${name}: the panel opens wholly on the canvas, the lines clear of each other`, async () => {
      const session = await PageSession.open({ viewport: small, beforeLoad });
      try {
        await session.waitForFirstFrame();
        const found = await fitted(session, small);
        assertLinesClear(found, '320 × 568');
        assert.ok(Math.abs(found.panel.y - top) < 1, `the panel is not at the height it was given: ${JSON.stringify(found.panel)}`);
        assertCleanConsole(session);
      } finally {
        await session.close();
      }
    });
  }
});
