// The page's one minimap worker, created on first use and kept for the page's life. Each call
// waits for the next answer; callers issue one request at a time.
import type { MinimapImage, MinimapRequest } from "../workers/minimapCore";

export interface MinimapWorkerLike {
  postMessage(message: unknown): void;
  onmessage: ((event: MessageEvent<unknown>) => void) | null;
  onerror: ((event: ErrorEvent) => void) | null;
}

export type MinimapWorkerFactory = () => MinimapWorkerLike;

const defaultFactory: MinimapWorkerFactory = () =>
  new Worker(new URL("../workers/minimap.worker.ts", import.meta.url), { type: "module", name: "minimapWorker" }) as unknown as MinimapWorkerLike;

export function createMinimapGenerator(factory: MinimapWorkerFactory = defaultFactory) {
  let worker: MinimapWorkerLike | null = null;
  const waiting: { resolve: (image: MinimapImage) => void; reject: (err: Error) => void }[] = [];
  const ensure = () => {
    if (worker) return worker;
    const w = factory();
    w.onmessage = (event) => {
      const next = waiting.shift();
      if (!next) return;
      const answer = event.data as { type?: unknown; pixels?: unknown; width?: unknown; height?: unknown } | null;
      if (answer?.type === "result" && answer.pixels instanceof Uint8ClampedArray && typeof answer.width === "number" && typeof answer.height === "number")
        next.resolve({ pixels: answer.pixels, width: answer.width, height: answer.height });
      else next.reject(new Error("Unexpected worker response"));
    };
    w.onerror = (event) => {
      event.preventDefault?.();
      waiting.shift()?.reject(new Error(event.message || "Worker error"));
    };
    worker = w;
    return w;
  };
  return (request: MinimapRequest): Promise<MinimapImage> =>
    new Promise((resolve, reject) => {
      const w = ensure();
      waiting.push({ resolve, reject });
      w.postMessage(request);
    });
}

/** Generates a level's minimap in the page's minimap worker. */
export const generateMinimapInWorker = createMinimapGenerator();
