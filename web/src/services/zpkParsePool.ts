// Sprites parsed off the UI thread by a small pool of "zpkParse" workers, round-robin; without
// workers (or when posting fails) the sprite is parsed on the calling thread.
import { ZPKParser, type ZpkSprite } from "../formats/zpk";
import type { ZpkParseResponse } from "../workers/zpkParseProtocol";

export interface ParseWorker {
  postMessage(message: unknown, transfer: Transferable[]): void;
  addEventListener(type: "message", fn: (event: MessageEvent<ZpkParseResponse>) => void): void;
  addEventListener(type: "error", fn: (event: Event) => void): void;
}

export interface ParsePoolDeps {
  /** A new worker, or null where workers are not available. */
  createWorker(): ParseWorker | null;
  processorCount(): number | undefined;
}

/** min(4, max(2, half the logical processors)); 4 when the count is unknown. */
export function parsePoolSize(processors: number | undefined): number {
  if (!processors) return 4;
  return Math.min(4, Math.max(2, Math.floor(processors / 2)));
}

export function createZpkParsePool(deps: ParsePoolDeps) {
  let workers: ParseWorker[] | null = null;
  let nextId = 1;
  let turn = 0;
  const pending = new Map<number, { worker: ParseWorker; resolve(zpk: ZpkSprite | null): void }>();

  function start(): ParseWorker[] {
    const made: ParseWorker[] = [];
    try {
      for (let i = 0; i < parsePoolSize(deps.processorCount()); i++) {
        const w = deps.createWorker();
        if (!w) break;
        w.addEventListener("message", (event) => {
          const entry = pending.get(event.data.id);
          if (!entry) return;
          pending.delete(event.data.id);
          entry.resolve("zpk" in event.data ? (event.data.zpk ?? null) : null);
        });
        // A worker that dies answers its open requests with null rather than leaving them waiting.
        w.addEventListener("error", () => {
          for (const [id, entry] of pending) {
            if (entry.worker !== w) continue;
            pending.delete(id);
            entry.resolve(null);
          }
        });
        made.push(w);
      }
    } catch {
      // Workers not available here: parse on the calling thread.
    }
    return made;
  }

  return function parseZpkOffThread(bytes: Uint8Array): Promise<ZpkSprite | null> {
    workers ??= start();
    if (workers.length === 0) return Promise.resolve(ZPKParser.safeParse(bytes));
    const worker = workers[turn++ % workers.length];
    const id = nextId++;
    const buffer = bytes.byteOffset === 0 && bytes.byteLength === bytes.buffer.byteLength ? (bytes.buffer as ArrayBuffer) : bytes.slice().buffer;
    return new Promise((resolve) => {
      pending.set(id, { worker, resolve });
      try {
        worker.postMessage({ id, buffer }, [buffer]);
      } catch {
        pending.delete(id);
        resolve(ZPKParser.safeParse(bytes));
      }
    });
  };
}

export const parseZpkOffThread = createZpkParsePool({
  createWorker: () =>
    typeof Worker === "undefined"
      ? null
      : (new Worker(new URL("../workers/zpkParse.worker.ts", import.meta.url), { type: "module" }) as unknown as ParseWorker),
  processorCount: () => (typeof navigator === "undefined" ? undefined : navigator.hardwareConcurrency),
});
