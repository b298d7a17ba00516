#!/usr/bin/env node
// What a visitor's browser fetches on a first visit to the page and on the visits after
// it, once the service worker keeps the page: the bytes over the network (the worker's
// own fetches included) and the time from navigation to the first frame, for a first
// visit, a second one online and a third with the network off, in one browser, ROUNDS
// times. A measurement, not a test. Needs the web tests' puppeteer-core (their npm ci):
//   TELLUVANE_WEB_NODE_DIR=build/web-tests/node node tools/web-visits.mjs build/web/build/telluvane [ROUNDS]
import { existsSync } from 'node:fs';
import path from 'node:path';

import { PageSession } from '../tests/web/harness.mjs';

const [root, roundsArgument = '3'] = process.argv.slice(2);
const rounds = Number(roundsArgument);
if (!root || !(rounds >= 1)) {
  console.error('usage: web-visits.mjs WEB_ROOT [ROUNDS (>= 1, default 3)]');
  process.exit(2);
}

// Bytes received over the network by the page and by its service worker, as Chromium
// counts them (headers included), from the page's start on.
function countBytes(page, counts) {
  const watch = async (target) => {
    if (!['page', 'service_worker'].includes(target.type())) return;
    const cdp = await target.createCDPSession();
    cdp.on('Network.loadingFinished', (event) => { counts.bytes += event.encodedDataLength; });
    await cdp.send('Network.enable');
  };
  page.browser().on('targetcreated', watch);
  return watch(page.target());
}

async function visit(session, counts, load) {
  const before = counts.bytes;
  const started = performance.now();
  await load();
  await session.waitForFirstFrame();
  return { firstFrame: performance.now() - started, bytes: counts.bytes - before };
}

// A page without a worker (an older build) is measured online only.
const keptOffline = existsSync(path.join(root, 'service-worker.js'));
const results = { first: [], second: [], offline: [] };
for (let round = 0; round < rounds; ++round) {
  const counts = { bytes: 0 };
  let opened;
  const session = await PageSession.open({
    root,
    beforeLoad: async (page) => {
      await countBytes(page, counts);
      opened = performance.now();
    },
  });
  try {
    await session.waitForFirstFrame();
    const firstFrame = performance.now() - opened;
    // The first visit's bytes include the worker's own downloads, which follow the first frame.
    if (keptOffline) {
      await session.waitFor('the service worker to be active', () =>
        session.page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r?.active?.state === 'activated')));
    }
    results.first.push({ firstFrame, bytes: counts.bytes });
    const reload = () => session.bounded('the reload', session.page.reload({ waitUntil: 'load', timeout: 0 }));
    results.second.push(await visit(session, counts, reload));
    if (!keptOffline) continue;
    await session.server.close();
    const cdp = await session.page.createCDPSession();
    await cdp.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    results.offline.push(await visit(session, counts, reload));
  } finally {
    await session.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
for (const [name, list] of Object.entries(results).filter(([, list]) => list.length > 0)) {
  console.log(`${name.padEnd(8)} visit: first frame ${median(list.map((r) => r.firstFrame)).toFixed(0)} ms (median of ${list.length}), ` +
    `${list.map((r) => r.bytes).join(' / ')} bytes over the network`);
}
