// The page's service worker: every file of one build, kept under that
// build's version, so that the page starts and plays with no network after
// one visit. A new build (another version here, so another sw.js) is loaded
// whole beside the running one, each file checked against the hash this
// build recorded, and takes over only when a page that has all it needs
// asks (page.js): the next start then has the new build, never a mix.
// Every file is checked against its hash again each time it is served: a
// kept copy that fails is dropped and fetched again, so that one damaged
// entry never stops the page for good.
// web/stamp.py writes the three lines below.
'use strict';
const VERSION = 'unstamped';
const FILES = {};
const TITLES = [];

const CACHE = 'tolvane-' + VERSION;
// Of the titles, the title and its variants for kinds of device (TITLES),
// only the page's own, which page.js names here: no device fetches
// another's.
const TITLE = new URL(self.location.href).searchParams.get('title');
const kept = (name) => Object.hasOwn(FILES, name) && (!TITLES.includes(name) || name === TITLE);

function hex(buffer) {
  return Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, '0')).join('');
}

async function isBuilds(name, body) {
  return hex(await crypto.subtle.digest('SHA-256', body)) === FILES[name];
}

// What the page gets for a file of this build that can be had neither from
// the cache nor from the network (the page shows these words).
const DAMAGED = 'This copy of the game is damaged; connect to the network once and reload to repair it.';

function damaged(name) {
  const page = name === 'index.html';
  const body = page ? `<!doctype html><meta charset="utf-8"><title>Tolvane</title><p>${DAMAGED}</p>` : DAMAGED;
  return new Response(body, {status: 503, headers: {
    'Content-Type': page ? 'text/html; charset=utf-8' : 'text/plain; charset=utf-8',
    'Tolvane-Damaged': name,
  }});
}

// The kept copy of `name` while it is still this build's file; otherwise
// the network's, kept again, when it is this build's.
async function answer(name) {
  const cache = await caches.open(CACHE);
  const copy = await cache.match(name);
  if (copy) {
    const body = await copy.arrayBuffer().catch(() => null);
    if (body && await isBuilds(name, body)) {
      return new Response(body, {headers: {'Content-Type': copy.headers.get('Content-Type') || ''}});
    }
    await cache.delete(name);
  }
  try {
    const response = await fetch(new Request(name, {cache: 'no-cache'}));
    const body = await response.clone().arrayBuffer();
    if (response.ok && await isBuilds(name, body)) {
      await cache.put(name, response);
      return new Response(body, {headers: {'Content-Type': response.headers.get('Content-Type') || ''}});
    }
  } catch (error) {
    // Offline: the words below say what to do.
  }
  return damaged(name);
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

// A file that passed its hash yet failed to compile or to load is
// dropped too (page.js), and fetched again at the next start.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
  if (event.data && Object.hasOwn(FILES, event.data.drop)) {
    event.waitUntil(caches.open(CACHE).then((cache) => cache.delete(event.data.drop)));
  }
});

// This build's files, checked, from its own cache; anything else from the
// network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!kept(name)) return;
  event.respondWith(answer(name));
});
