// Keeps this build of the page for use offline: its files, checked against the
// digests stamped in at build time, in one cache named after the build.
'use strict';

const buildVersion = '@TELLUVANE_BUILD_VERSION@';
const buildFiles = {
    @TELLUVANE_BUILD_FILES@
};
const cachePrefix = 'telluvane-';
const cacheName = cachePrefix + buildVersion;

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

// The page asks for this once it has loaded everything it needs (index.html): a page
// half loaded never gets the rest from another build.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const names = await caches.keys();
    await Promise.all(names.filter((name) => name.startsWith(cachePrefix) && name !== cacheName)
      .map((name) => caches.delete(name)));
  })());
});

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
  event.respondWith((async () => (await caches.match(name, { cacheName })) ?? fetch(request))());
});
