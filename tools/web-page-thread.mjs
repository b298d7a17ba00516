#!/usr/bin/env node
// How free the page's thread is, for each given web build, at the harness's 600 × 425
// (density 1, a key: W and S) and on a phone (390 × 844 at density 3 in Chromium's mobile
// emulation, a finger on the move stick), in headless Chromium on SwiftShader:
// - the animation-frame callback's share of the frame interval: the time the page's
//   thread spends in the callbacks over the time from the first timed callback's start
//   to the last one's, and the median callback and interval;
// - from an input to the camera moving: the frames that end after the browser took in
//   the event up to the first one that shows the camera moved, and of those the ones
//   that end after the page's handler ran; the milliseconds from the event to that
//   frame's end; and how long the event waited before the page's handler ran.
// With --calls, instead, every WebGL call the frames make is timed (wrapped on
// WebGL2RenderingContext.prototype), and the calls are listed by what they cost a
// frame: a query that waits for the GPU process costs the work queued before it.
// A measurement, not a test. Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=build/web-tests/node node tools/web-page-thread.mjs \
//     [--frames N] [--inputs N] [--calls] WEB_ROOT[?query] [WEB_ROOT[?query]...]
// Give two builds (before and after a change) to compare them in the same run.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { median, pageArgument } from './web-frames.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const { defaultViewport, withSession } = await import(path.join(here, '..', 'tests', 'web', 'harness.mjs'));

// Frames after the first that are not timed: the first ones still compile and warm up.
const warmUpFrames = 5;
// Frames a camera that does not move after an input is given before the run fails.
const framesForMotion = 300;

const sizes = [
  { name: '600 × 425 at density 1, keys W and S', viewport: defaultViewport, input: 'key' },
  {
    name: '390 × 844 at density 3 (phone), the stick',
    viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
    input: 'stick',
  },
];

// On the page before its own scripts: each animation-frame callback timed, each frame's
// camera stamped with the page's clock, each key press and touch with the time the
// browser took it in and the time the page's thread handled it.
function instrumentPage(timeCalls) {
  const record = { callbacks: [], frames: [], inputs: [], calls: new Map(), inFrame: false };
  window.telluvaneThread = record;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) =>
    request((time) => {
      const start = performance.now();
      record.inFrame = true;
      try {
        callback(time);
      } finally {
        record.inFrame = false;
        record.callbacks.push([start, performance.now()]);
      }
    });
  let count = 0;
  Object.defineProperty(window, 'telluvaneFrames', {
    configurable: true,
    get: () => count,
    set: (value) => {
      count = value;
      if (value >= 1) record.frames.push({ at: performance.now(), camera: window.telluvaneCamera() });
    },
  });
  const stamp = (event) => record.inputs.push({ took: event.timeStamp, handled: performance.now() });
  window.addEventListener('keydown', stamp, true);
  window.addEventListener('touchstart', stamp, true);
  if (!timeCalls) return;
  const prototype = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(prototype)) {
    const descriptor = Object.getOwnPropertyDescriptor(prototype, name);
    if (typeof descriptor.value !== 'function' || name === 'constructor') continue;
    const method = descriptor.value;
    // Queries are told apart by what they ask for.
    const named = /^(get|is|check)/.test(name);
    prototype[name] = function (...args) {
      if (!record.inFrame) return method.apply(this, args);
      const start = performance.now();
      try {
        return method.apply(this, args);
      } finally {
        const key = named && typeof args[0] === 'number' ? `${name}(0x${args[0].toString(16)})` : name;
        const entry = record.calls.get(key) ?? { calls: 0, ms: 0 };
        entry.calls += 1;
        entry.ms += performance.now() - start;
        record.calls.set(key, entry);
      }
    };
  }
}

const sameCamera = (a, b) => a.x === b.x && a.y === b.y && a.z === b.z && a.yaw === b.yaw && a.pitch === b.pitch;

async function thread(session, expression) {
  return session.bounded('the page\'s record', session.page.evaluate(expression));
}

// The callbacks' share of the interval over `frames` frames after the warm-up.
async function callbackShare(session, frames) {
  await session.waitForFirstFrame();
  await session.waitForFrames(warmUpFrames);
  const from = await thread(session, () => window.telluvaneThread.callbacks.length);
  await session.waitForFrames(frames + 1);
  const callbacks = (await thread(session, () => window.telluvaneThread.callbacks)).slice(from, from + frames + 1);
  const busy = callbacks.slice(0, -1).reduce((sum, [start, end]) => sum + end - start, 0);
  const span = callbacks.at(-1)[0] - callbacks[0][0];
  return {
    share: busy / span,
    callback: median(callbacks.slice(0, -1).map(([start, end]) => end - start)),
    interval: median(callbacks.slice(1).map(([start], i) => start - callbacks[i][0])),
  };
}

// One input held until the camera moves, then let go and the camera left to stop.
// Forward, or back: inputs alternate, so that the camera stays about the start's view
// and the frames cost what they cost there.
async function inputToMotion(session, input, back) {
  const page = session.page;
  const earlier = await thread(session, () => window.telluvaneThread.inputs.length);
  let release;
  if (input === 'key') {
    const key = back ? 's' : 'w';
    await page.keyboard.down(key);
    release = () => page.keyboard.up(key);
  } else {
    const stick = await session.bounded('the stick', page.evaluate((edge) => {
      const r = document.getElementById('stick').getBoundingClientRect();
      return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height * edge) };
    }, back ? 0.9 : 0.1));
    const finger = await page.touchscreen.touchStart(stick.x, stick.y);
    release = () => finger.end();
  }
  try {
    await session.waitFor('the camera to move', () => session.bounded('the page\'s record', page.evaluate((input) => {
      const { frames, inputs } = window.telluvaneThread;
      const took = inputs[input]?.took;
      const before = frames.filter((frame) => frame.at < took).at(-1);
      return before !== undefined && frames.some((frame) => frame.at > took &&
        ['x', 'y', 'z', 'yaw', 'pitch'].some((key) => frame.camera[key] !== before.camera[key]));
    }, earlier)), { withinFrames: framesForMotion });
  } finally {
    await release();
  }
  const { frames, inputs } = await thread(session, () => window.telluvaneThread);
  const { took, handled } = inputs[earlier];
  const before = frames.filter((frame) => frame.at < took).at(-1);
  const after = frames.filter((frame) => frame.at > took);
  const moved = after.findIndex((frame) => !sameCamera(frame.camera, before.camera));
  // The camera stops within a few frames of the release.
  for (let last = null; ;) {
    await session.waitForFrames(2);
    const camera = await session.camera();
    if (last && sameCamera(camera, last)) break;
    last = camera;
  }
  const handledBefore = after.slice(0, moved + 1).filter((frame) => frame.at < handled).length;
  return { frames: moved + 1, fromHandler: moved + 1 - handledBefore, ms: after[moved].at - took, waited: handled - took };
}

async function measure(page, size, { frames, inputs }) {
  return withSession(
    { root: page.root, query: page.query, viewport: size.viewport, beforeLoad: (p) => p.evaluateOnNewDocument(instrumentPage, false) },
    async (session) => {
      const share = await callbackShare(session, frames);
      const motions = [];
      for (let i = 0; i < inputs; ++i) motions.push(await inputToMotion(session, size.input, i % 2 === 1));
      const pick = (key) => median(motions.map((motion) => motion[key]));
      return { ...share, frames: pick('frames'), fromHandler: pick('fromHandler'), ms: pick('ms'), waited: pick('waited'), motions };
    },
  );
}

async function listCalls(page, size, { frames }) {
  return withSession(
    { root: page.root, query: page.query, viewport: size.viewport, beforeLoad: (p) => p.evaluateOnNewDocument(instrumentPage, true) },
    async (session) => {
      await session.waitForFirstFrame();
      await session.waitForFrames(warmUpFrames);
      const count = () => thread(session, () => window.telluvaneThread.callbacks.length);
      await thread(session, () => window.telluvaneThread.calls.clear());
      const from = await count();
      await session.waitForFrames(frames);
      const calls = await thread(session, () => [...window.telluvaneThread.calls]);
      const timed = (await count()) - from;
      const callback = median((await thread(session, () => window.telluvaneThread.callbacks)).slice(from).map(([s, e]) => e - s));
      return { timed, callback, calls: calls.map(([key, { calls: n, ms }]) => ({ key, calls: n / timed, ms: ms / timed })) };
    },
  );
}

const { values, positionals } = parseArgs({
  allowPositionals: true,
  options: {
    frames: { type: 'string', default: '120' },
    inputs: { type: 'string', default: '5' },
    calls: { type: 'boolean', default: false },
  },
});
const options = { frames: Number(values.frames), inputs: Number(values.inputs) };
if (positionals.length === 0 || !(options.frames >= 2) || !(options.inputs >= 1)) {
  console.error('usage: web-page-thread.mjs [--frames N (>= 2, default 120)] [--inputs N (default 5)] [--calls] WEB_ROOT[?query]...');
  process.exit(2);
}
const pages = positionals.map(pageArgument);
const width = Math.max(...pages.map((page) => page.name.length));
const figure = (value, digits, columns) => value.toFixed(digits).padStart(columns);

for (const size of sizes) {
  if (values.calls) {
    for (const page of pages) {
      const { timed, callback, calls } = await listCalls(page, size, options);
      console.log(`${size.name}: ${page.name}, WebGL calls a frame over ${timed} frames (median callback ${callback.toFixed(1)} ms)`);
      console.log('    ms a frame  calls a frame  call');
      // Every query, and anything else that costs a tenth of a millisecond a frame.
      for (const { key, calls: n, ms } of calls.sort((a, b) => b.ms - a.ms)) {
        if (ms < 0.1 && !/^(get|is|check)/.test(key)) continue;
        console.log(`    ${figure(ms, 2, 10)}  ${figure(n, 2, 13)}  ${key}`);
      }
    }
    continue;
  }
  console.log(`${size.name}: median of ${options.frames} frames; input to motion, median of ${options.inputs}`);
  console.log(`  ${'page'.padEnd(width)}  callback  interval  share  frames to motion (after the handler)     ms  waited ms`);
  for (const page of pages) {
    const m = await measure(page, size, options);
    console.log(
      `  ${page.name.padEnd(width)}  ${figure(m.callback, 1, 5)} ms  ${figure(m.interval, 1, 5)} ms  ${figure(100 * m.share, 0, 3)} %` +
        `  ${figure(m.frames, 1, 16)} ${`(${m.fromHandler.toFixed(1)})`.padStart(20)}  ${figure(m.ms, 0, 5)}  ${figure(m.waited, 1, 9)}`,
    );
    const each = m.motions.map((motion) => `${motion.frames} (${motion.fromHandler}) ${motion.ms.toFixed(0)} ms, waited ${motion.waited.toFixed(0)}`);
    console.log(`    each input: ${each.join(' · ')}`);
  }
}
