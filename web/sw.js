// Keeps the game on the device after the first visit, so that it starts (and plays) offline.
// Every file of one version lives in one cache named after that version; a new version is fetched
// whole into its own cache before it takes over, and only then is the old one deleted, so a page
// never mixes the program of one version with the data of another.
'use strict';

const version = '@CRATEFALL_SITE_VERSION@'; // a digest of the site's files, stamped at build time
const cacheName = 'cratefall-' + version;
const files = ['./', 'index.html', 'page.js', 'page.css', 'cratefall.js', 'cratefall.wasm', 'cratefall.data',
               'manifest.webmanifest', 'icon.svg', 'icon-192.png', 'icon-512.png', 'icon-maskable-512.png'];

self.addEventListener('install', function (event) {
  // cache: 'no-cache' asks the server about each file the browser holds: one that did not change comes
  // from the browser's cache (the page's own download), one that did comes new.
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return cache.addAll(files.map(function (f) { return new Request(f, { cache: 'no-cache' }); }));
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) { return n.startsWith('cratefall-') && n !== cacheName; })
      .map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page asks a waiting version to take over only before it has started the game.
self.addEventListener('message', function (event) {
  if (event.data === 'take-over') self.skipWaiting();
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName).then(function (cache) {
    // The page's address may carry flags (?autoplay&seed=3): the page itself is the same file.
    return cache.match(request, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(request);
    });
  }));
});
