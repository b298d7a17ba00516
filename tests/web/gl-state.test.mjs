// The page's frames no longer wait for the GPU process, yet the per-frame error report
// still reaches the console, one line a frame at most, and the page's copy of the GL
// state the UI backend asks for is what the context holds: through the viewer's own
// frames, through calls the context refuses, truncates or clamps, and in a context
// lost and restored.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { PageSession } from './harness.mjs';
import { assertCleanConsole, framesForInput } from './drive.mjs';

// Where the GPU stays behind, the report reads GL's error flag at most this many frames
// late (app/platform/Browser.cpp); the software renderer the tests draw on always is.
const mostFramesUnread = 60;

// On the page before its own scripts: the report's lines with the frame they came in,
// and a comparison of the page's copy of the state with the context's own answers.
function instrument() {
  window.telluvaneErrorLines = [];
  const log = console.log.bind(console);
  console.log = (...args) => {
    const text = args.join(' ');
    if (text.startsWith('Error 0:')) window.telluvaneErrorLines.push({ text, frame: window.telluvaneFrames });
    log(...args);
  };
  const GL = WebGL2RenderingContext;
  const parameters = ['VIEWPORT', 'SCISSOR_BOX', 'BLEND_SRC_RGB', 'BLEND_SRC_ALPHA', 'BLEND_DST_RGB',
    'BLEND_DST_ALPHA', 'BLEND_EQUATION_RGB', 'BLEND_EQUATION_ALPHA'];
  const switches = ['BLEND', 'CULL_FACE', 'DEPTH_TEST', 'DITHER', 'POLYGON_OFFSET_FILL', 'SAMPLE_ALPHA_TO_COVERAGE',
    'SAMPLE_COVERAGE', 'SCISSOR_TEST', 'STENCIL_TEST', 'RASTERIZER_DISCARD'];
  const show = (value) => (ArrayBuffer.isView(value) ? `[${Array.from(value)}]` : String(value));
  // What differs, as "NAME: copy ≠ context" lines.
  window.telluvaneGlStateDifferences = () => {
    const gl = document.getElementById('canvas').getContext('webgl2');
    const differences = [];
    const compare = (name, copy, truth) => {
      if (show(copy) !== show(truth)) differences.push(`${name}: ${show(copy)} ≠ ${show(truth)}`);
    };
    for (const name of parameters) compare(name, gl.getParameter(GL[name]), GL.prototype.getParameter.call(gl, GL[name]));
    for (const name of switches) {
      compare(`isEnabled(${name})`, gl.isEnabled(GL[name]), GL.prototype.isEnabled.call(gl, GL[name]));
      compare(`getParameter(${name})`, gl.getParameter(GL[name]), GL.prototype.getParameter.call(gl, GL[name]));
    }
    const program = GL.prototype.getParameter.call(gl, GL.CURRENT_PROGRAM);
    compare('isProgram(the program in use)', gl.isProgram(program), GL.prototype.isProgram.call(gl, program));
    return differences;
  };
}

// A page whose WebGL calls the test sees, once it has drawn.
async function openInstrumentedPage() {
  const session = await PageSession.open({ beforeLoad: (page) => page.evaluateOnNewDocument(instrument) });
  try {
    await session.waitForFirstFrame();
    await session.waitForFrames(2);
  } catch (error) {
    await session.close();
    throw error;
  }
  return session;
}

describe('the page\'s frames and the GPU', () => {
  let session;
  before(async () => {
    session = await openInstrumentedPage();
  });
  after(() => session?.close());

  test('a wrong GL call is reported on the console, late but once, one line a frame', async () => {
    const errorLines = () => session.bounded('the error lines', session.page.evaluate(() => window.telluvaneErrorLines));
    assert.deepEqual(await errorLines(), [], session.report('Error lines before any wrong call'));
    // Two errors in one frame: an unknown switch and a viewport of negative size.
    await session.bounded('the wrong calls', session.page.evaluate(() => {
      const gl = document.getElementById('canvas').getContext('webgl2');
      gl.enable(0x1234);
      gl.viewport(0, 0, -1, -1);
    }));
    const expected = ['Error 0: 0x500', 'Error 0: 0x501'];
    const budget = { withinFrames: 2 * mostFramesUnread + framesForInput };
    for (const line of expected) await session.waitForConsoleLine(JSON.stringify(line), (seen) => seen === line, budget);
    const lines = await errorLines();
    assert.deepEqual(lines.map((line) => line.text), expected, session.report('Error lines'));
    assert.notEqual(lines[0].frame, lines[1].frame, `two error lines in one frame: ${JSON.stringify(lines)}`);
    // Read once: the flags are clear after, and nothing more is said.
    await session.waitForFrames(mostFramesUnread + 5);
    assert.deepEqual((await errorLines()).map((line) => line.text), expected, session.report('Error lines repeated'));
  });

  test('the copy of the state is the context\'s after the viewer\'s frames', async () => {
    for (let round = 0; round < 3; ++round) {
      await session.waitForFrames(1);
      const differences = await session.bounded('the state', session.page.evaluate(() => window.telluvaneGlStateDifferences()));
      assert.deepEqual(differences, [], `after frame ${session.seen.frames}`);
    }
  });

  test('the copy follows calls the context refuses, truncates or clamps, and programs made and deleted', async () => {
    const seen = await session.bounded('the calls', session.page.evaluate(() => {
      const gl = document.getElementById('canvas').getContext('webgl2');
      const GL = WebGL2RenderingContext;
      const real = (name, ...args) => GL.prototype[name].apply(gl, args);
      const saved = {
        viewport: real('getParameter', GL.VIEWPORT), scissor: real('getParameter', GL.SCISSOR_BOX),
        blend: [GL.BLEND_SRC_RGB, GL.BLEND_DST_RGB, GL.BLEND_SRC_ALPHA, GL.BLEND_DST_ALPHA].map((p) => real('getParameter', p)),
        equations: [GL.BLEND_EQUATION_RGB, GL.BLEND_EQUATION_ALPHA].map((p) => real('getParameter', p)),
        switches: [GL.BLEND, GL.DITHER, GL.SCISSOR_TEST, GL.CULL_FACE].map((cap) => [cap, real('isEnabled', cap)]),
      };
      const calls = {
        'a viewport of negative width': () => gl.viewport(0, 0, -1, 5),
        'a viewport past the largest': () => gl.viewport(0, 0, 1e6, 1e6),
        'a scissor box in fractions': () => gl.scissor(1.7, 2.2, 30.9, 40),
        'a scissor box of negative height': () => gl.scissor(0, 0, 4, -4),
        'a blend factor that is none': () => gl.blendFunc(0x1234, GL.ONE),
        'constant colour with constant alpha': () => gl.blendFunc(GL.CONSTANT_COLOR, GL.CONSTANT_ALPHA),
        'separate blend factors': () => gl.blendFuncSeparate(GL.SRC_ALPHA, GL.ONE_MINUS_SRC_ALPHA, GL.ONE, GL.ZERO),
        'the equation MAX': () => gl.blendEquation(GL.MAX),
        'an equation that is none': () => gl.blendEquationSeparate(GL.FUNC_SUBTRACT, 0x1234),
        'switches on and off': () => { gl.enable(GL.BLEND); gl.disable(GL.DITHER); gl.enable(GL.SCISSOR_TEST); },
        'a switch that is none': () => gl.disable(0x1234),
        'the state put back': () => {
          gl.viewport(...saved.viewport);
          gl.scissor(...saved.scissor);
          gl.blendFuncSeparate(...saved.blend);
          gl.blendEquationSeparate(...saved.equations);
          for (const [cap, on] of saved.switches) (on ? gl.enable : gl.disable).call(gl, cap);
        },
      };
      const results = {};
      for (const [what, call] of Object.entries(calls)) {
        call();
        results[what] = window.telluvaneGlStateDifferences();
      }
      const program = gl.createProgram();
      const programs = { made: [gl.isProgram(program), real('isProgram', program)] };
      gl.deleteProgram(program);
      programs.deleted = [gl.isProgram(program), real('isProgram', program)];
      programs.none = [gl.isProgram(null), real('isProgram', null)];
      // The refused calls' errors, read here so that the viewer's report does not say them.
      while (real('getError') !== GL.NO_ERROR);
      return { results, programs };
    }));
    for (const [what, differences] of Object.entries(seen.results)) assert.deepEqual(differences, [], what);
    assert.deepEqual(seen.programs, { made: [true, true], deleted: [false, false], none: [false, false] });
    await session.waitForFrames(mostFramesUnread + 5);
    assert.deepEqual(await session.page.evaluate(() => window.telluvaneErrorLines.map((line) => line.text)),
      ['Error 0: 0x500', 'Error 0: 0x501'], session.report('Error lines from the refused calls'));
    assertCleanConsole(session);
  });
});

describe('a context lost and restored', () => {
  let session;
  before(async () => {
    session = await openInstrumentedPage();
  });
  after(() => session?.close());

  test('the copy starts again from WebGL\'s defaults, before the page\'s own handlers', async () => {
    await session.bounded('losing the context', session.page.evaluate(() => {
      const gl = document.getElementById('canvas').getContext('webgl2');
      const GL = WebGL2RenderingContext;
      // A state unlike the defaults, so that a copy that kept it would show.
      gl.enable(GL.BLEND);
      gl.blendFunc(GL.SRC_ALPHA, GL.ONE);
      gl.scissor(1, 2, 3, 4);
      gl.viewport(5, 6, 7, 8);
      const canvas = document.getElementById('canvas');
      canvas.addEventListener('webglcontextrestored', () => {
        window.telluvaneRestored = window.telluvaneGlStateDifferences();
      });
      const lose = gl.getExtension('WEBGL_lose_context');
      canvas.addEventListener('webglcontextlost', () => setTimeout(() => lose.restoreContext()));
      lose.loseContext();
    }));
    const differences = await session.waitFor('the context to be restored', () =>
      session.bounded('the restored state', session.page.evaluate(() => window.telluvaneRestored)),
    { withinFrames: framesForInput });
    assert.deepEqual(differences, [], 'the copy after the restore');
  });
});
