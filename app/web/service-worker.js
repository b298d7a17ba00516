// Keeps this build of the page for use offline: its files, checked against the
// digests stamped in at build time, in one cache named after the build.
'use strict';

const buildVersion = '@TELLUVANE_BUILD_VERSION@';
const buildFiles = {
    @TELLUVANE_BUILD_FILES@
};
const cachePrefix = 'telluvane-';
const cacheName = cachePrefix + buildVersion;
const buildCache = /^telluvane-[0-9a-f]{16}$/;
// Which build each page began its load on, and which build is in charge: shared by
// every build's worker, each entry one request, so that no two writers mix.
const pagesCacheName = 'telluvane.pages';
const pageKey = (clientId) => `page/${clientId}`;
const inChargeKey = 'in-charge';

async function sha256(response) {
  const digest = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
  return Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
}

// One file of this build. The browser's HTTP cache is asked first, which spares a
// first visit a second download; where it holds another build's copy, the server.
// A server that answers with another build's file (one half way through an upload)
// fails the install, and the next visit tries again: a cache never mixes two builds.
async function fetchBuildFile(name) {
  for (const cache of ['default', 'reload']) {
    const response = await fetch(new Request(name, { cache }));
    if (!response.ok || (await sha256(response)) !== buildFiles[name]) continue;
    // A redirected answer (a server that sends index.html to its folder) cannot
    // answer a navigation: kept as a plain one.
    return response.redirected ? new Response(await response.blob(), { headers: response.headers }) : response;
  }
  throw new Error(`the server's ${name} is not the one this build was made with`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const responses = await Promise.all(Object.keys(buildFiles).map(async (name) => [name, await fetchBuildFile(name)]));
    const cache = await caches.open(cacheName);
    await Promise.all(responses.map(([name, response]) => cache.put(name, response)));
  })());
});

// The build a page began its load on: another tab may let a newer worker take over
// while this one still loads, and the page then gets the rest from its own build.
async function buildOfPage(clientId) {
  if (!clientId) return buildVersion;
  const record = await (await caches.open(pagesCacheName)).match(pageKey(clientId));
  return record ? record.text() : buildVersion;
}

// Drops the records of pages that are gone, and the caches of builds that neither
// the worker in charge nor a page still loading uses. Only the worker in charge
// deletes (in its activation, or once activated), with no newer one installing,
// waiting or activating, whose cache it would take: an older worker may still be
// handling a message when a newer takes over.
async function tidy({ activating = false } = {}) {
  const pages = await caches.open(pagesCacheName);
  const inUse = new Set([buildVersion]);
  for (const key of await pages.keys()) {
    const [, clientId] = /\/page\/([^/]+)$/.exec(new URL(key.url).pathname) ?? [];
    if (!clientId) continue;
    const record = await pages.match(key);
    if (record && (await self.clients.get(clientId))) inUse.add(await record.text());
    else await pages.delete(key);
  }
  const inCharge = await (await pages.match(inChargeKey))?.text();
  for (const name of await caches.keys()) {
    if (!buildCache.test(name) || inUse.has(name.slice(cachePrefix.length))) continue;
    const registration = self.registration;
    if (inCharge !== buildVersion || registration.installing || registration.waiting ||
        (!activating && registration.active?.state !== 'activated')) return;
    await caches.delete(name);
  }
}

// A page has loaded everything it needs once it draws: its record goes.
async function pageLoaded(clientId) {
  await (await caches.open(pagesCacheName)).delete(pageKey(clientId));
}

self.addEventListener('message', (event) => {
  const clientId = event.source?.id;
  if (event.data === 'loaded' && clientId) {
    event.waitUntil(pageLoaded(clientId).then(tidy));
  } else if (event.data === 'take-over') {
    // The page asks for this once it has loaded everything it needs (index.html):
    // a page half loaded never gets the rest from another build.
    event.waitUntil((clientId ? pageLoaded(clientId) : Promise.resolve()).then(() => self.skipWaiting()));
  }
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    await (await caches.open(pagesCacheName)).put(inChargeKey, new Response(buildVersion));
    await tidy({ activating: true });
  })());
});

// The page itself from this build, which its page keeps for the rest of its load.
async function answerPage(event) {
  const page = await caches.match('index.html', { cacheName });
  if (!page) return fetch(event.request);
  if (event.resultingClientId) {
    await (await caches.open(pagesCacheName)).put(pageKey(event.resultingClientId), new Response(buildVersion));
  }
  return page;
}

// A file from the build its page began on, while that build's cache lasts.
async function answerFile(event, name) {
  const build = await buildOfPage(event.clientId);
  const own = build === buildVersion ? null : await caches.match(name, { cacheName: cachePrefix + build });
  return own ?? (await caches.match(name, { cacheName })) ?? fetch(event.request);
}

// The build's files from the cache; anything else (and a file missing from the
// cache, which the browser may evict) from the network as ever.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!Object.prototype.hasOwnProperty.call(buildFiles, name)) return;
  event.respondWith(request.mode === 'navigate' && name === 'index.html' ? answerPage(event) : answerFile(event, name));
});
