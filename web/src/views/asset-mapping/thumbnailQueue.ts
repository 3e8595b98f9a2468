// Thumbnails of the asset-mapping gallery: at most 16 requests run at a time, answers stay in
// memory (the 500 newest) and in the persistent thumbnail cache, and one key is asked once.

export const MAX_RUNNING = 16;
export const MEMORY_LIMIT = 500;

export interface ThumbnailQueueDeps {
  /** Makes the thumbnail's data URL (a back-end call). */
  fetch(key: string): Promise<string>;
  cacheGet(key: string): Promise<string | null>;
  cachePut(key: string, dataUrl: string): Promise<void>;
}

export interface ThumbnailQueue {
  get(key: string): Promise<string>;
  /** The data URL if it is in memory. */
  peek(key: string): string | undefined;
  running(): number;
}

export function createThumbnailQueue(deps: ThumbnailQueueDeps): ThumbnailQueue {
  const memory = new Map<string, string>();
  const pending = new Map<string, Promise<string>>();
  const waiting: (() => void)[] = [];
  let active = 0;

  const remember = (key: string, url: string) => {
    memory.delete(key);
    memory.set(key, url);
    if (memory.size > MEMORY_LIMIT) memory.delete(memory.keys().next().value!);
  };
  // A freed slot passes straight to the next waiting request, so the count never overshoots.
  const slot = () => {
    if (active < MAX_RUNNING) {
      active++;
      return Promise.resolve();
    }
    return new Promise<void>((resolve) => waiting.push(resolve));
  };
  const release = () => {
    const next = waiting.shift();
    if (next) next();
    else active--;
  };

  async function load(key: string): Promise<string> {
    await slot();
    try {
      const cached = await deps.cacheGet(key).catch(() => null);
      if (cached) return cached;
      const url = await deps.fetch(key);
      await deps.cachePut(key, url).catch(() => {});
      return url;
    } finally {
      release();
    }
  }

  return {
    get(key) {
      const known = memory.get(key);
      if (known !== undefined) return Promise.resolve(known);
      let request = pending.get(key);
      if (!request) {
        request = load(key).then((url) => {
          remember(key, url);
          return url;
        });
        request.finally(() => pending.delete(key)).catch(() => {});
        pending.set(key, request);
      }
      return request;
    },
    peek: (key) => memory.get(key),
    running: () => active,
  };
}
