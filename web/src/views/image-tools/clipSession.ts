// The clipping tool's session, kept in IndexedDB so a restart can pick up where the user was.
// Sessions older than 24 hours are deleted instead of offered.

const DB_NAME = "zpk-studio-sessions";
const STORE = "sessions";
const KEY = "clippingMagic_session";
export const SESSION_MAX_AGE_MS = 24 * 60 * 60 * 1000;

export interface ClipSession {
  imageData: Uint8ClampedArray;
  imageWidth: number;
  imageHeight: number;
  sourceFilePath: string | null;
  foregroundMask: Uint8Array;
  backgroundMask: Uint8Array;
  userKeepHints: Uint8Array;
  userRemoveHints: Uint8Array;
  brushMode: "foreground" | "background" | "erase";
  brushSize: number;
  zoom: number;
  pan: { x: number; y: number };
  sensitivity: number;
  edgeSmoothing: number;
  fillThreshold: number;
  timestamp: number;
}

function openDb(factory: IDBFactory): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(DB_NAME, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function run<T>(factory: IDBFactory, mode: IDBTransactionMode, body: (s: IDBObjectStore) => IDBRequest): Promise<T> {
  const db = await openDb(factory);
  try {
    return await new Promise<T>((resolve, reject) => {
      const tx = db.transaction(STORE, mode);
      const request = body(tx.objectStore(STORE));
      tx.oncomplete = () => resolve(request.result as T);
      tx.onerror = () => reject(tx.error);
      tx.onabort = () => reject(tx.error);
    });
  } finally {
    db.close();
  }
}

export interface SessionStoreDeps {
  indexedDB: IDBFactory;
  now: () => number;
}

const defaults = (): SessionStoreDeps => ({ indexedDB: globalThis.indexedDB, now: () => Date.now() });

export function saveSession(session: Omit<ClipSession, "timestamp">, deps: SessionStoreDeps = defaults()): Promise<void> {
  return run(deps.indexedDB, "readwrite", (s) => s.put({ ...session, timestamp: deps.now() }, KEY));
}

export function deleteSession(deps: SessionStoreDeps = defaults()): Promise<void> {
  return run(deps.indexedDB, "readwrite", (s) => s.delete(KEY));
}

/** A stored session younger than 24 hours; an older one is deleted. */
export async function loadRecentSession(deps: SessionStoreDeps = defaults()): Promise<ClipSession | null> {
  const session = await run<ClipSession | undefined>(deps.indexedDB, "readonly", (s) => s.get(KEY));
  if (!session) return null;
  if (!(deps.now() - session.timestamp < SESSION_MAX_AGE_MS)) {
    await deleteSession(deps);
    return null;
  }
  return session;
}
