// The page's service worker: every file of one build, kept under that
// build's version, so that the page starts and plays with no network after
// one visit. A new build (another version here, so another sw.js) is loaded
// whole beside the running one, each file checked against the hash this
// build recorded, and takes over only when a page that has all it needs
// asks (page.js): the next start then has the new build, never a mix.
// web/stamp.py writes the two lines below.
'use strict';
const VERSION = 'unstamped';
const FILES = {};

const CACHE = 'tolvane-' + VERSION;
// Of the titles, title.png and its variants for kinds of device (web/build.sh
// names them so), only the page's own, which page.js names here: no device
// fetches another's.
const TITLE = new URL(self.location.href).searchParams.get('title');
const kept = (name) => Object.hasOwn(FILES, name) && (!/^title(-\w+)?\.png$/.test(name) || name === TITLE);

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function keepAll() {
  await caches.delete(CACHE);
  const fetched = await Promise.all(Object.keys(FILES).filter(kept).map(async (name) => {
    const response = await fetch(new Request(name, {cache: 'no-cache'}));
    if (!response.ok) throw new Error(`${name}: HTTP ${response.status}`);
    const hash = hex(await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer()));
    // A host half way through an update serves files of two builds.
    if (hash !== FILES[name]) throw new Error(`${name} is not the file of build ${VERSION}`);
    return [name, response];
  }));
  const cache = await caches.open(CACHE);
  await Promise.all(fetched.map(([name, response]) => cache.put(name, response)));
}

self.addEventListener('install', (event) => {
  event.waitUntil(keepAll().catch(async (error) => {
    await caches.delete(CACHE);
    throw error;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('tolvane-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// This build's files from its own cache; anything else from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!kept(name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    return (await cache.match(name)) || fetch(request);
  })());
});
