// Replay files: the default name, gzip packing, and the save and load flows with their chat feedback.
import { streamOf, type ReplayImportAnswer } from "../workers/replayImport";
import { REPLAY_TICK_RATE, type ReplayRecord } from "./replayRecord";

export const REPLAY_EXTENSION = "mvr";
export const REPLAY_FILTER_NAME = "Morvask Replay";

const two = (n: number) => String(n).padStart(2, "0");

/** "replay_" + zone (letters, digits and "-" kept, else "_") + "_YYYY-MM-DD_HHMM.mvr", in local time. */
export function replayFileName(zoneName: string | null | undefined, date: Date): string {
  const zone = zoneName ? zoneName.replace(/[^A-Za-z0-9-]/g, "_") : "unknown";
  const day = `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
  return `replay_${zone}_${day}_${two(date.getHours())}${two(date.getMinutes())}.${REPLAY_EXTENSION}`;
}

export async function packReplay(record: ReplayRecord): Promise<Uint8Array> {
  const stream = streamOf(new TextEncoder().encode(JSON.stringify(record))).pipeThrough(new CompressionStream("gzip"));
  const parts: Uint8Array[] = [];
  const reader = stream.getReader();
  for (let r = await reader.read(); !r.done; r = await reader.read()) parts.push(r.value);
  const out = new Uint8Array(parts.reduce((n, p) => n + p.byteLength, 0));
  let at = 0;
  for (const p of parts) {
    out.set(p, at);
    at += p.byteLength;
  }
  return out;
}

export interface ReplayFileDeps {
  pickSave: (suggestedName: string) => Promise<string | null>;
  pickOpen: () => Promise<string | null>;
  write: (path: string, bytes: Uint8Array) => Promise<void>;
  read: (path: string) => Promise<Uint8Array>;
  /** Unpacks a file's bytes in a worker. */
  unpack: (bytes: Uint8Array) => Promise<unknown>;
  say: (text: string) => void;
  log: (...parts: unknown[]) => void;
}

/** Saves a record after a save dialog; a cancelled dialog does nothing. */
export async function saveReplay(record: ReplayRecord | null, zoneName: string, now: Date, d: ReplayFileDeps): Promise<string | null> {
  if (!record) {
    d.say("No replay data to save. Record first (F8).");
    return null;
  }
  try {
    const path = await d.pickSave(replayFileName(zoneName, now));
    if (!path) return null;
    await d.write(path, await packReplay(record));
    d.say("Replay saved: " + path);
    return path;
  } catch (err) {
    d.log("[Replay] Save error:", err);
    d.say("Failed to save replay");
    return null;
  }
}

/** Opens, reads and unpacks a replay file; null when cancelled or failed (the chat says which). */
export async function loadReplay(d: ReplayFileDeps): Promise<ReplayRecord | null> {
  try {
    const path = await d.pickOpen();
    if (!path) return null;
    const record = (await d.unpack(await d.read(path))) as ReplayRecord;
    const ticks = Number(record.header.totalTicks) || 0;
    d.say(`Replay loaded: ${ticks} ticks (${(ticks / REPLAY_TICK_RATE).toFixed(1)}s)`);
    return record;
  } catch (err) {
    d.log("[Replay] Load error:", err);
    d.say("Failed to load replay");
    return null;
  }
}

export interface OneShotWorker {
  onmessage: ((e: MessageEvent<ReplayImportAnswer>) => void) | null;
  onerror: ((e: ErrorEvent) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
  terminate(): void;
}

/** Unpacks in a fresh "replayWorker"; its failure rejects with its message ("Worker error" without one). */
export function unpackInWorker(bytes: Uint8Array, makeWorker: () => OneShotWorker): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const worker = makeWorker();
    worker.onmessage = (e) => {
      worker.terminate();
      if (e.data?.type === "result") resolve(e.data.data);
      else reject(new Error((e.data?.type === "error" && e.data.error) || "Worker error"));
    };
    worker.onerror = (e) => {
      worker.terminate();
      reject(new Error(e?.message || "Worker error"));
    };
    const copy = bytes.slice();
    worker.postMessage({ type: "import", bytes: copy.buffer }, [copy.buffer]);
  });
}

export const replayWorker = (): OneShotWorker =>
  new Worker(new URL("../workers/replayWorker.ts", import.meta.url), { type: "module", name: "replayWorker" }) as unknown as OneShotWorker;
