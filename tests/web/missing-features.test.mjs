// A browser that lacks what the viewer needs gets a plain message, not a black canvas;
// one without filtering of 32-bit float textures still gets the sun (its noise texture
// is half floats there).
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertNoPageErrors, sunAfterFrames } from './drive.mjs';
import { graininess } from './picture.mjs';

// Scripts that run before the page's own and take one thing the viewer needs away.
function hideExtension(hidden) {
  for (const context of [WebGL2RenderingContext, WebGLRenderingContext]) {
    const getExtension = context.prototype.getExtension;
    const getSupportedExtensions = context.prototype.getSupportedExtensions;
    context.prototype.getExtension = function (name) {
      return name === hidden ? null : getExtension.call(this, name);
    };
    context.prototype.getSupportedExtensions = function () {
      return getSupportedExtensions.call(this)?.filter((name) => name !== hidden) ?? null;
    };
  }
}

function hideWebGl2() {
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
    return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
  };
}

const missing = [
  { lacks: 'EXT_color_buffer_float', names: /EXT_color_buffer_float/, hide: [hideExtension, 'EXT_color_buffer_float'] },
  { lacks: 'WebGL2', names: /WebGL ?2/, hide: [hideWebGl2] },
];

describe('a browser that lacks what the viewer needs', () => {
  for (const { lacks, names, hide } of missing) {
    test(`without ${lacks} the page says so instead of drawing, with no page error`, async () => {
      const session = await PageSession.open({ beforeLoad: (page) => page.evaluateOnNewDocument(...hide) });
      try {
        const state = await session.waitFor('the message', (s) => !s.messageHidden && s.message?.trim() && s, {
          withinFrames: 1,
        });
        assert.match(state.message, names, `the message does not name what is missing: ${state.message}`);
        // Whatever was still loading has finished before the page is judged.
        await session.waitFor('the page to finish loading', () => session.requestsInFlight === 0);
        await session.bounded(
          'two animation frames',
          session.page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)))),
        );
        const canvasShown = await session.page.evaluate(() => {
          const canvas = document.getElementById('canvas');
          const style = getComputedStyle(canvas);
          return !canvas.hidden && style.display !== 'none' && style.visibility !== 'hidden';
        });
        assert.equal(canvasShown, false, 'the canvas is still shown beside the message');
        assertNoPageErrors(session);
        for (const line of session.consoleLines) {
          assert.doesNotMatch(line, /^Error 0:/, session.report('A GL error line'));
        }
      } finally {
        await session.close();
      }
    });
  }
});

test('without OES_texture_float_linear the sun is drawn with its patches', async (t) => {
  const session = await PageSession.open({
    beforeLoad: (page) => page.evaluateOnNewDocument(hideExtension, 'OES_texture_float_linear'),
  });
  try {
    await session.waitForFirstFrame();
    const { image, sun } = await sunAfterFrames(session);
    assert.ok(session.seen.messageHidden, `a message instead of the sun: ${session.seen.message}`);
    assert.ok(sun.width > image.width * 0.4, 'no sun in the middle');
    // A noise texture that samples as black would leave the disc one flat colour.
    const half = Math.round(sun.width / 4);
    const middle = { left: Math.round(sun.centreX) - half, top: sun.centreY - half, right: Math.round(sun.centreX) + half, bottom: sun.centreY + half };
    const grain = graininess(image, middle);
    t.diagnostic(`sun grain ${grain.toFixed(4)}`);
    assert.ok(grain > 0.005, `the sun has no patches: grain ${grain.toFixed(4)}`);
    assertNoPageErrors(session);
  } finally {
    await session.close();
  }
});
