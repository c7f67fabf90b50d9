// The page's service worker: it keeps the page's files in a cache named by the build's version
// (make web writes the version and the list in), so that a second visit starts at once and a
// visit offline still reads the issue. The page's files come from the cache first; a new
// build's worker fills a cache of its own and, once it takes over, deletes the old ones. The
// plain pages (text/) and anything else come from the network first, kept as they pass for a
// visit offline.
'use strict';

var version = '@BUILD_VERSION@';
var cacheName = 'quintral-' + version;
var pageFiles = [@PAGE_FILES@];

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return cache.addAll(pageFiles);
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf('quintral-') === 0 && name !== cacheName;
    }).map(function (name) { return caches.delete(name); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page's own files by their path (the page with any address words: ?nosound, #3/2).
function pageFile(url) {
  if (url.origin !== self.location.origin) return null;
  var scope = new URL(self.registration.scope);
  if (url.pathname.indexOf(scope.pathname) !== 0) return null;
  var name = url.pathname.slice(scope.pathname.length) || 'quintral.html';
  return pageFiles.indexOf(name) >= 0 ? name : null;
}

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET') return;
  var url = new URL(request.url);
  var name = pageFile(url);
  if (name) {
    event.respondWith(caches.open(cacheName).then(function (cache) {
      return cache.match(name).then(function (kept) { return kept || fetch(request); });
    }));
    return;
  }
  if (url.origin !== self.location.origin) return;
  event.respondWith(fetch(request).then(function (response) {
    if (response.ok && response.type === 'basic') {
      var copy = response.clone();
      caches.open(cacheName).then(function (cache) { cache.put(request, copy); });
    }
    return response;
  }, function () {
    return caches.open(cacheName).then(function (cache) { return cache.match(request); }).then(function (kept) {
      return kept || Response.error();
    });
  }));
});
