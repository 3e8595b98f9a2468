import { describe, expect, it, vi } from "vitest";
import { handleReplayImport, importReplayBytes, streamOf } from "../workers/replayImport";
import { loadReplay, packReplay, replayFileName, saveReplay, unpackInWorker, type OneShotWorker, type ReplayFileDeps } from "./replayFile";
import type { ReplayRecord } from "./replayRecord";
import { testHeader } from "./replayTestWorld";

const record = (): ReplayRecord => ({ header: { ...testHeader(), totalTicks: 150 }, keyframes: [], deltas: [], events: [{ type: "chat", tick: 3, chatMessage: "é✓" }] });

function deps(over: Partial<ReplayFileDeps> = {}) {
  const said: string[] = [];
  const files = new Map<string, Uint8Array>();
  const d: ReplayFileDeps = {
    pickSave: async (name) => "/out/" + name,
    pickOpen: async () => "/out/a.mvr",
    write: async (p, b) => void files.set(p, b),
    read: async (p) => files.get(p) ?? new Uint8Array(),
    unpack: (b) => importReplayBytes(b),
    say: (t) => said.push(t),
    log: () => {},
    ...over,
  };
  return { d, said, files };
}

describe("replay file name", () => {
  it.each([
    ["Zone 1!", "replay_Zone_1__2026-03-04_0507.mvr"],
    ["a-b_c", "replay_a-b_c_2026-03-04_0507.mvr"],
    ["", "replay_unknown_2026-03-04_0507.mvr"],
    [null, "replay_unknown_2026-03-04_0507.mvr"],
    ["Zoné", "replay_Zon__2026-03-04_0507.mvr"],
  ])("%s", (zone, name) => {
    expect(replayFileName(zone, new Date(2026, 2, 4, 5, 7))).toBe(name);
  });
});

describe("replay save and load", () => {
  it("saves gzip JSON that loads back to the same record", async () => {
    const { d, said, files } = deps();
    const path = await saveReplay(record(), "My Zone", new Date(2026, 0, 2, 13, 45), d);
    expect(path).toBe("/out/replay_My_Zone_2026-01-02_1345.mvr");
    const bytes = files.get(path!)!;
    expect([bytes[0], bytes[1]]).toEqual([0x1f, 0x8b]);
    const { d: d2, said: said2 } = deps({ pickOpen: async () => path, read: async () => bytes });
    expect(await loadReplay(d2)).toEqual(record());
    expect(said).toEqual(["Replay saved: " + path]);
    expect(said2).toEqual(["Replay loaded: 150 ticks (2.5s)"]);
  });

  it("reports nothing to save, failures and does nothing when a dialog is cancelled", async () => {
    const log = vi.fn();
    const a = deps();
    expect(await saveReplay(null, "z", new Date(), a.d)).toBeNull();
    const b = deps({ write: async () => Promise.reject(new Error("disk full")), log });
    await saveReplay(record(), "z", new Date(), b.d);
    const c = deps({ pickSave: async () => null, pickOpen: async () => null });
    await saveReplay(record(), "z", new Date(), c.d);
    expect(await loadReplay(c.d)).toBeNull();
    expect([a.said, b.said, c.said]).toEqual([["No replay data to save. Record first (F8)."], ["Failed to save replay"], []]);
    expect(log).toHaveBeenCalledWith("[Replay] Save error:", expect.any(Error));
  });

  it("a file that is not gzip, not JSON, not a replay or too large reports \"Failed to load replay\"", async () => {
    const gz = async (text: string) => {
      const reader = streamOf(new TextEncoder().encode(text)).pipeThrough(new CompressionStream("gzip")).getReader();
      const parts: number[] = [];
      for (let r = await reader.read(); !r.done; r = await reader.read()) parts.push(...r.value);
      return new Uint8Array(parts);
    };
    const bad = [new TextEncoder().encode('{"header":{}}'), new Uint8Array([0x1f, 0x8b, 1, 2, 3]), await gz("not json"), await gz('{"header":1}'), new Uint8Array()];
    for (const bytes of bad) {
      const log = vi.fn();
      const { d, said } = deps({ read: async () => bytes, log });
      expect(await loadReplay(d)).toBeNull();
      expect(said).toEqual(["Failed to load replay"]);
      expect(log).toHaveBeenCalledWith("[Replay] Load error:", expect.any(Error));
    }
  });

  it("caps the file and the unpacked text", async () => {
    const packed = await packReplay({ ...record(), events: Array.from({ length: 2000 }, (_, i) => ({ type: "chat", tick: i, chatMessage: "x".repeat(50) })) });
    await expect(importReplayBytes(packed, { file: packed.byteLength - 1, text: 1e9 })).rejects.toThrow(/larger than/);
    await expect(importReplayBytes(packed, { file: 1e9, text: 10000 })).rejects.toThrow(/unpacks to more than 10000 bytes/);
    expect(await importReplayBytes(packed.buffer as ArrayBuffer)).toMatchObject({ header: { totalTicks: 150 } });
  });
});

describe("replayWorker", () => {
  it("answers one import with the record or the error", async () => {
    const packed = await packReplay(record());
    expect(await handleReplayImport({ type: "import", bytes: packed })).toEqual({ type: "result", data: record() });
    expect(await handleReplayImport({ type: "import", bytes: new Uint8Array([1]) })).toEqual({ type: "error", error: "not a gzip-compressed replay" });
  });

  it("a worker failure rejects the load with its message, \"Worker error\" without one", async () => {
    const fake = (answer: (w: OneShotWorker) => void) => () => {
      const w: OneShotWorker = { onmessage: null, onerror: null, terminate: vi.fn(), postMessage: () => queueMicrotask(() => answer(w)) };
      return w;
    };
    const bytes = new Uint8Array([1, 2]);
    await expect(unpackInWorker(bytes, fake((w) => w.onmessage!({ data: { type: "error", error: "boom" } } as MessageEvent)))).rejects.toThrow("boom");
    await expect(unpackInWorker(bytes, fake((w) => w.onmessage!({ data: { type: "error", error: "" } } as MessageEvent)))).rejects.toThrow("Worker error");
    await expect(unpackInWorker(bytes, fake((w) => w.onerror!({ message: "" } as ErrorEvent)))).rejects.toThrow("Worker error");
    await expect(unpackInWorker(bytes, fake((w) => w.onmessage!({ data: { type: "result", data: 7 } } as MessageEvent)))).resolves.toBe(7);
  });
});
