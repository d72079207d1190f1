// The audition page's offline copy: the site is cached when the page is
// first served, and each request goes to the server first (so a rebuilt page
// is seen at once) and to the copy when the server cannot be reached.
const CACHE = 'ondrava-audition';
const SITE = ['./', 'index.html', 'style.css', 'icon.svg', 'app.js', 'host.js', 'media.js',
              'worklet.js', 'libondrava.wasm', 'ondrava-demo.wasm'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(SITE)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => e.waitUntil(self.clients.claim()));

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== location.origin) return;
  e.respondWith((async () => {
    const cache = await caches.open(CACHE);
    try {
      const response = await fetch(e.request);
      if (response.ok) await cache.put(e.request, response.clone());
      return response;
    } catch (error) {
      const copy = await cache.match(e.request, {ignoreSearch: true});
      if (copy) return copy;
      throw error;
    }
  })());
});
