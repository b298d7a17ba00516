// The harness itself: a page that never draws makes its wait fail with what the page
// showed, and the browser and the server are gone afterwards; a page that draws but
// never does what a wait asks for, or whose picture never settles, fails it within the
// frames allowed.
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import path from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { PageSession, StallError, withSession } from './harness.mjs';

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures');
const neverDraws = path.join(fixtures, 'never-draws');
const drawsOnly = path.join(fixtures, 'draws-only');

function portAccepts(port) {
  return new Promise((resolve) => {
    const socket = connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

test('a page that never draws fails the wait for the first frame, saying what it saw', async () => {
  let session;
  await assert.rejects(
    withSession({ root: neverDraws, stallSeconds: 3 }, async (opened) => {
      session = opened;
      await session.waitForFirstFrame();
    }),
    (error) => {
      assert.ok(error instanceof StallError, `not a stall: ${error.stack}`);
      assert.match(error.message, /Waiting for the first frame: no new frame, console line or status for 3 s/);
      assert.match(error.message, /Frames so far: 0/);
      assert.match(error.message, /Status: "Starting\.\.\."/);
      // The fixture's module compiles only when the server says application/wasm.
      assert.match(error.message, /^ {2}Module compiled$/m);
      assert.match(error.message, /Page errors: none/);
      // And what the browser's processes were doing, to tell a page that hangs from a
      // GPU process that does.
      assert.match(error.message, /^ {2}\d+ \S+ [\d.]+% \S+ browser$/m);
      assert.match(error.message, /^ {2}\d+ \S+ [\d.]+% \S+ gpu-process$/m);
      assert.match(error.message, /^ {2}\d+ \S+ [\d.]+% \S+ renderer$/m);
      return true;
    },
  );
  assert.ok(session, 'the session never opened');
  const chromium = session.browserProcess;
  assert.ok(chromium.exitCode !== null || chromium.signalCode !== null, 'the browser still runs');
  assert.equal(await portAccepts(session.port), false, 'the server still listens');
});

test('a page that keeps drawing fails a wait, or a wait for a settled picture, once its frames are spent', async () => {
  await withSession({ root: drawsOnly, stallSeconds: 600 }, async (session) => {
    await session.waitForFirstFrame();
    await assert.rejects(
      session.waitForConsoleLine('that never comes', () => false, { withinFrames: 5 }),
      /Waiting for the console line that never comes: not there after 5 frames\nFrames so far: [0-9]+/,
    );
    await assert.rejects(
      session.settledScreenshot(() => false, { withinFrames: 5 }),
      /Waiting for the picture to settle: still unsettled after 5 frames\nFrames so far: [0-9]+/,
    );
  });
});

test('closing a session twice is harmless', async () => {
  const session = await PageSession.open({ root: neverDraws, stallSeconds: 3 });
  await session.close();
  await session.close();
});
