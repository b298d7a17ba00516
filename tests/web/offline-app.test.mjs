// The page as an installed app: Chromium finds nothing missing to install it, its
// service worker answers the page after a reload, the page draws with the network
// off, and a new build served in place of the old reaches the page whole.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFile, cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { PageSession, webRoot } from './harness.mjs';
import { assertCleanConsole, sunAfterFrames } from './drive.mjs';

// The files the page loads itself, which must come from one build.
const buildFiles = ['index.html', 'telluvane.js', 'telluvane.wasm', 'telluvane.data'];

async function reload(session) {
  await session.bounded('the page to load again', session.page.reload({ waitUntil: 'load', timeout: 0 }));
  await session.waitForFirstFrame();
}

// Waits until a service worker is active and controls the page.
async function workerInCharge(session) {
  return session.waitFor('the service worker to control the page', () =>
    session.page.evaluate(() => navigator.serviceWorker.controller?.state === 'activated'));
}

// A worker drops an old build's files within a few frames of the last page's load
// that needs them; the bound is there so that one that never does fails.
const framesForTidying = 600;

// Waits until the page's origin keeps exactly one build: the one named. (The
// worker's record of which page began on which build is not a build.)
async function onlyCache(session, name) {
  return session.waitFor(`the cache ${name} alone`, () =>
    session.page.evaluate(async (wanted) => {
      const names = (await caches.keys()).filter((cache) => /^telluvane-[0-9a-f]{16}$/.test(cache));
      return names.length === 1 && names[0] === wanted;
    }, name), { withinFrames: framesForTidying });
}

// A PNG's size from its header, whatever its pixels' kind.
function pngSize(file) {
  assert.equal(file.subarray(1, 4).toString('latin1'), 'PNG', 'not a PNG');
  return `${file.readUInt32BE(16)}x${file.readUInt32BE(20)}`;
}

function stampedVersion(worker) {
  return /const buildVersion = '([0-9a-f]{16})'/.exec(worker)[1];
}

describe('the page as an app', () => {
  let session;
  let cdp;
  before(async () => {
    session = await PageSession.open();
    await session.waitForFirstFrame();
    cdp = await session.page.createCDPSession();
  });
  after(() => session?.close());

  test('the manifest names the app, and its icons are what it says', async () => {
    const manifest = JSON.parse(await readFile(path.join(webRoot(), 'manifest.json'), 'utf8'));
    assert.equal(manifest.name, 'Telluvane');
    assert.equal(manifest.short_name, 'Telluvane');
    assert.ok(manifest.description.length > 20, 'no description');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.orientation, 'any');
    assert.equal(manifest.background_color, '#000000');
    assert.equal(manifest.theme_color, '#000000');
    // Relative, so that the app works wherever its folder is served.
    assert.equal(manifest.start_url, './');
    assert.equal(manifest.scope, './');
    for (const icon of manifest.icons) {
      assert.equal(pngSize(await readFile(path.join(webRoot(), icon.src))), icon.sizes, `${icon.src} is not ${icon.sizes}`);
    }
    const offered = (purpose) => manifest.icons.filter((icon) => icon.purpose.split(' ').includes(purpose)).map((i) => i.sizes);
    assert.deepEqual(offered('any').sort(), ['192x192', '512x512']);
    assert.ok(offered('maskable').includes('512x512'), 'no maskable icon of 512 pixels');
  });

  test('Chromium finds nothing missing to install it', async () => {
    await session.waitFor('the service worker to be active', () =>
      session.page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r?.active?.state === 'activated')));
    const { installabilityErrors } = await session.bounded('the installability check', cdp.send('Page.getInstallabilityErrors'));
    assert.deepEqual(installabilityErrors, []);
  });

  test('after a reload the service worker answers every file the page loads', async () => {
    const answered = new Map();
    const listener = (response) => {
      const name = new URL(response.url()).pathname.slice(1) || 'index.html';
      answered.set(name, response.fromServiceWorker());
    };
    session.page.on('response', listener);
    try {
      await reload(session);
    } finally {
      session.page.off('response', listener);
    }
    await workerInCharge(session);
    for (const name of buildFiles) assert.equal(answered.get(name), true, `${name} came from the network`);
  });

  test('with the network off a reload draws the scene', async () => {
    await session.server.close();
    await session.bounded('the network to go', cdp.send('Network.enable'));
    await session.bounded('the network to go', cdp.send('Network.emulateNetworkConditions', {
      offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1,
    }));
    await reload(session);
    const { sun } = await sunAfterFrames(session);
    assert.ok(sun.width > 50, `no sun offline: width ${sun.width}`);
  });

  test('no console errors across the run', () => assertCleanConsole(session));
});

// What the page loaded runs marks of the second build where it has them: the page's
// comment, the script's line, the module's custom section, inspected in the module
// the page instantiated (not in response bodies, which Chromium may drop).
const marker = 'second build';
function watchBuilds(page) {
  return page.evaluateOnNewDocument((name) => {
    window.telluvaneLoaded = { html: null, js: false, wasm: null };
    const note = (result) => {
      window.telluvaneLoaded.wasm = WebAssembly.Module.customSections(result.module, name).length > 0;
      return result;
    };
    const instantiate = WebAssembly.instantiate;
    WebAssembly.instantiate = (...args) => instantiate(...args).then((r) => (r.module ? note(r) : r));
    const streaming = WebAssembly.instantiateStreaming;
    if (streaming) WebAssembly.instantiateStreaming = (...args) => streaming(...args).then(note);
  }, marker);
}

async function loadedBuild(session, page = session.page) {
  return session.bounded('what the page loaded', page.evaluate((name) => ({
    ...window.telluvaneLoaded,
    html: document.head.innerHTML.includes(`<!-- ${name} -->`),
  }), marker));
}

function assertWhole(loaded, what) {
  const parts = Object.values(loaded);
  assert.ok(parts.every((is) => is) || parts.every((is) => !is), `${what} mixed two builds: ${JSON.stringify(loaded)}`);
  return parts[0];
}

// The second build in place of the first in `folder`: each file the page runs
// differs from the first's, as a new build's would, and the worker is stamped anew by
// the build's own script. Returns the two builds' versions.
async function serveSecondBuild(folder) {
  const first = stampedVersion(await readFile(path.join(folder, 'service-worker.js'), 'utf8'));
  const html = await readFile(path.join(folder, 'index.html'), 'utf8');
  await writeFile(path.join(folder, 'index.html'), html.replace('<title>', `<!-- ${marker} -->\n<title>`));
  await appendFile(path.join(folder, 'telluvane.js'), '\nwindow.telluvaneLoaded.js = true;\n');
  // A custom section, which a module may carry anywhere and the runtime ignores.
  const name = Buffer.from(marker);
  await appendFile(path.join(folder, 'telluvane.wasm'), Buffer.concat([Buffer.from([0, name.length + 1, name.length]), name]));
  execFileSync(process.env.TELLUVANE_CMAKE ?? 'cmake', [`-DROOT=${folder}`,
    `-DTEMPLATE=${process.env.TELLUVANE_WORKER_TEMPLATE}`, '-P', process.env.TELLUVANE_WORKER_STAMP]);
  const second = stampedVersion(await readFile(path.join(folder, 'service-worker.js'), 'utf8'));
  assert.notEqual(second, first);
  return { first, second };
}

// The first load of a page stops before its script, until the test lets it go
// (window.telluvaneGo): its page is in, the rest not yet asked for.
function holdFirstLoad(page) {
  return page.evaluateOnNewDocument(() => {
    if (sessionStorage.getItem('telluvane-held')) return;
    sessionStorage.setItem('telluvane-held', 'yes');
    const append = Node.prototype.appendChild;
    Node.prototype.appendChild = function (node) {
      if (node.tagName !== 'SCRIPT' || !/telluvane\.js$/.test(node.src)) return append.call(this, node);
      window.telluvaneGo = () => append.call(this, node);
      return node;
    };
  });
}

describe('a new build served in place of the old', () => {
  let folder;
  let session;
  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), 'telluvane-builds-'));
    await cp(webRoot(), folder, { recursive: true });
    session = await PageSession.open({ root: folder, beforeLoad: watchBuilds });
    await session.waitForFirstFrame();
  });
  after(async () => {
    await session?.close();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test('reaches the page within two reloads, and every load is one build whole', async () => {
    assert.deepEqual(await loadedBuild(session), { html: false, js: false, wasm: false }, 'the first build is not what loaded');
    const first = stampedVersion(await readFile(path.join(folder, 'service-worker.js'), 'utf8'));
    await onlyCache(session, `telluvane-${first}`);
    const { second } = await serveSecondBuild(folder);

    for (let reloads = 1; ; ++reloads) {
      await reload(session);
      if (assertWhole(await loadedBuild(session), `reload ${reloads}`)) break;
      assert.ok(reloads < 2, 'the new build did not reach the page in two reloads');
      // What a visitor's second visit finds: the new worker in charge, the old build gone.
      await onlyCache(session, `telluvane-${second}`);
    }
    await session.waitForFrames(2);
    assertCleanConsole(session);
  });
});

// Two tabs of one visitor: the second still loading (held after its page came, before
// its script) while the first lets the new build's worker take over. The second gets
// the rest of its load from the build it began on, and the new build at its reload.
// A page's load from the worker and its noise texture, counted in another tab's frames.
const framesForALoad = 6000;

describe('a tab still loading while another lets a new build take over', () => {
  let folder;
  let session;
  let second;
  before(async () => {
    folder = await mkdtemp(path.join(tmpdir(), 'telluvane-builds-'));
    await cp(webRoot(), folder, { recursive: true });
    session = await PageSession.open({ root: folder });
    await session.waitForFirstFrame();
  });
  after(async () => {
    await session?.close();
    if (folder) await rm(folder, { recursive: true, force: true });
  });

  test('loads whole from the build it began on, and reloads into the new one', async () => {
    await session.waitFor('the service worker to be active', () =>
      session.page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r?.active?.state === 'activated')));
    second = await session.bounded('a second tab', session.browser.newPage());
    const errors = [];
    second.on('console', (message) => {
      if (message.type() === 'error') errors.push(message.text());
      session.progressed();
    });
    second.on('pageerror', (error) => errors.push(error.message ?? String(error)));
    await watchBuilds(second);
    await holdFirstLoad(second);
    await session.bounded('the second tab to load its page', second.goto(session.server.url, { waitUntil: 'domcontentloaded', timeout: 0 }));
    await session.bounded('the second tab to hold', second.waitForFunction(() => window.telluvaneGo, { polling: 50, timeout: 0 }));
    assert.equal(await second.evaluate(() => navigator.serviceWorker.controller !== null), true, 'the first build\'s worker does not control the second tab');

    const builds = await serveSecondBuild(folder);
    // The first tab finds the new build, which takes over once installed (the page asks).
    await session.bounded('the new build to take over', session.page.evaluate(() => new Promise((resolve) => {
      navigator.serviceWorker.getRegistration().then((registration) => {
        registration.addEventListener('updatefound', () => {
          const worker = registration.installing;
          worker.addEventListener('statechange', () => worker.state === 'activated' && resolve());
        }, { once: true });
        registration.update();
      });
    })));

    await second.evaluate(() => window.telluvaneGo());
    const drawn = () => second.evaluate(() => window.telluvaneFrames > 0);
    // Bounded by the first tab's frames too, which keep the run from stalling.
    await session.waitFor('the second tab\'s first frame', drawn, { withinFrames: framesForALoad });
    assert.equal(assertWhole(await loadedBuild(session, second), 'the held tab'), false, 'the held tab ran the new build');
    // Loaded, it lets the first build's files go.
    await session.waitFor(`the cache telluvane-${builds.second} alone`, () => second.evaluate(async (wanted) => {
      const names = (await caches.keys()).filter((cache) => /^telluvane-[0-9a-f]{16}$/.test(cache));
      return names.length === 1 && names[0] === wanted;
    }, `telluvane-${builds.second}`), { withinFrames: framesForTidying });

    await session.bounded('the second tab to reload', second.reload({ waitUntil: 'load', timeout: 0 }));
    await session.waitFor('the second tab\'s first frame after its reload', drawn, { withinFrames: framesForALoad });
    assert.equal(assertWhole(await loadedBuild(session, second), 'the reloaded tab'), true, 'the reload ran the old build');
    assert.deepEqual(errors, [], 'console errors in the second tab');
    assertCleanConsole(session);
  });
});
