// The panel at the screen's pixel density: on a plain screen, a Mac's and a phone's
// the panel is the same size in CSS pixels, its text rasterised at the drawing buffer's
// density (capped at 2), and a press on the slider's grab, in CSS pixels as the browser
// gives it, drags it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { defaultViewport, withSession } from './harness.mjs';
import { assertNoPageErrors, framesForInput } from './drive.mjs';
import { findPanelBands, grabMiddle } from './picture.mjs';

const densities = [1, 2, 3];
// The drawing buffer's density is capped at 2 (app/platform/BrowserCanvas.cpp): at 3 the page draws at
// 2 and the browser scales the picture up.
const drawnDensity = (density) => Math.min(density, 2);
// A run of the panel's blue wider than the resize grip's corner and than what the
// value's text leaves of the slider's frame, in CSS pixels.
const shortestRun = 60;

function inCss(band, density) {
  return {
    left: band.left / density,
    top: band.top / density,
    width: (band.right - band.left + 1) / density,
    height: (band.bottom - band.top + 1) / density,
  };
}

// The picture once the panel stands still, and the panel in it (device pixels).
async function settledPanel(session, density) {
  let last = null;
  try {
    await session.settledScreenshot((a, b) => {
      const bands = (image) => findPanelBands(image, shortestRun * density);
      last = { image: b, before: bands(a), after: bands(b) };
      return last.before && last.after && JSON.stringify(last.before) === JSON.stringify(last.after);
    });
  } catch (error) {
    const panels = { before: last?.before, after: last?.after };
    error.message += `\nThe panel in the last two pictures: ${JSON.stringify(panels)}`;
    throw error;
  }
  return { image: last.image, panel: last.after };
}

describe('the panel at each pixel density', () => {
  const measured = new Map();

  for (const density of densities) {
    test(`at ${density} device pixels a pixel the panel keeps its CSS size and its slider follows a drag`, async (t) => {
      await withSession({ viewport: { ...defaultViewport, deviceScaleFactor: density } }, async (session) => {
        await session.waitForFirstFrame();
        const buffer = [defaultViewport.width, defaultViewport.height].map((side) => side * drawnDensity(density)).join(' × ');
        await session.waitFor(`the drawing buffer to be ${buffer}`, async () => {
          const size = await session.page.evaluate(() => {
            const c = document.getElementById('canvas');
            return [c.width, c.height].join(' × ');
          });
          return size === buffer;
        }, { withinFrames: framesForInput });

        const { image, panel } = await settledPanel(session, density);
        assert.ok(panel, session.report('No panel at the top left'));
        const title = inCss(panel.title, density);
        const slider = inCss(panel.slider, density);
        measured.set(density, { title, slider });
        t.diagnostic(`at ${density}: title bar ${title.width} × ${title.height} at (${title.left}, ${title.top}), ` +
          `slider ${slider.width} × ${slider.height} CSS px`);

        // Press on the grab, drag to the slider's right end, let go and move away, in
        // the CSS pixels the browser's mouse works in.
        const start = grabMiddle(image, panel.slider);
        assert.ok(start !== null, 'no grab in the slider');
        const y = slider.top + slider.height / 2;
        await session.page.mouse.move(start / density, y);
        await session.waitForFrames(2);
        await session.page.mouse.down();
        await session.waitForFrames(2);
        await session.page.mouse.move(slider.left + slider.width - 2, y, { steps: 5 });
        await session.waitForFrames(2);
        await session.page.mouse.up();
        await session.page.mouse.move(slider.left, slider.top + 3 * slider.height);
        const moved = await session.waitFor('the grab to reach the slider\'s right end', async () => {
          const after = await settledPanel(session, density);
          const end = after && grabMiddle(after.image, after.panel.slider);
          return end !== null && end > panel.slider.right - 0.1 * (panel.slider.right - panel.slider.left) && end;
        }, { withinFrames: framesForInput });
        t.diagnostic(`grab from ${(start / density).toFixed(1)} to ${(moved / density).toFixed(1)} CSS px`);
        assertNoPageErrors(session);
      });
    });
  }

  test('the panel is the same size in CSS pixels at every density', () => {
    const plain = measured.get(1);
    assert.ok(plain, 'no panel measured at density 1');
    for (const density of densities.slice(1)) {
      const scaled = measured.get(density);
      assert.ok(scaled, `no panel measured at density ${density}`);
      for (const [part, key] of [['title', 'width'], ['title', 'height'], ['slider', 'width'], ['slider', 'height'], ['title', 'left'], ['title', 'top']]) {
        const ratio = scaled[part][key] / plain[part][key];
        assert.ok(Math.abs(ratio - 1) < 0.05,
          `at ${density} the ${part}'s ${key} is ${scaled[part][key]} CSS px, at 1 ${plain[part][key]}`);
      }
    }
  });
});
