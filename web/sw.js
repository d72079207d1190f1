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

// The site's own files, by their paths (the page, whatever its address says).
const KEPT = new Set(SITE.map((f) => new URL(f, self.registration.scope).pathname));

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== location.origin) return;
  if (!KEPT.has(url.pathname)) return;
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
