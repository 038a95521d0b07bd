// What the page keeps in this browser, and only here: the plan and the
// database in IndexedDB, so that a reload or a closed tab loses nothing; and
// the plan in the address's fragment (after '#', which a browser never
// sends), compressed with the browser's own CompressionStream, so that a
// link carries it. Where the browser keeps nothing (storage turned off),
// the page works on without it.

const storeName = "kept";
let opened = null;

function database() {
  if (!opened)
    opened = new Promise((resolve) => {
      try {
        const request = indexedDB.open("kesp", 1);
        request.onupgradeneeded = () => request.result.createObjectStore(storeName);
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => resolve(null);
      } catch {
        resolve(null);
      }
    });
  return opened;
}

// One request on the store: its result, or null when the browser keeps nothing.
async function onStore(mode, use) {
  const db = await database();
  if (!db) return null;
  return new Promise((resolve) => {
    try {
      const request = use(db.transaction(storeName, mode).objectStore(storeName));
      request.onsuccess = () => resolve(request.result === undefined ? null : request.result);
      request.onerror = () => resolve(null);
    } catch {
      resolve(null);
    }
  });
}

export const keep = (key, value) => onStore("readwrite", (store) => store.put(value, key));
export const kept = (key) => onStore("readonly", (store) => store.get(key));
export const forget = (key) => onStore("readwrite", (store) => store.delete(key));

async function through(bytes, transform) {
  return new Uint8Array(await new Response(new Blob([bytes]).stream().pipeThrough(transform)).arrayBuffer());
}

const prefix = "plan=";

// The fragment for plan bytes: "plan=" and the deflated bytes in URL-safe base64.
export async function planFragment(bytes) {
  const packed = await through(bytes, new CompressionStream("deflate-raw"));
  let text = "";
  for (let at = 0; at < packed.length; at += 8192) text += String.fromCharCode.apply(null, packed.subarray(at, at + 8192));
  return prefix + btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

// The plan bytes of a fragment (location.hash), or null when it holds none or is damaged.
export async function planOfFragment(hash) {
  const text = hash.replace(/^#/, "");
  if (!text.startsWith(prefix)) return null;
  try {
    const binary = atob(text.slice(prefix.length).replace(/-/g, "+").replace(/_/g, "/"));
    const packed = Uint8Array.from(binary, (character) => character.charCodeAt(0));
    return await through(packed, new DecompressionStream("deflate-raw"));
  } catch {
    return null;
  }
}
