// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { buildZpk, encodeRows } from "../formats/testing/zpkFixtures";
import { createZpkParsePool, parsePoolSize, type ParseWorker } from "./zpkParsePool";

class FakeWorker implements ParseWorker {
  posted: { id: number; buffer: ArrayBuffer }[] = [];
  listeners: Record<string, ((e: never) => void)[]> = {};
  failPost = false;
  postMessage(message: unknown): void {
    if (this.failPost) throw new Error("DataCloneError");
    this.posted.push(message as { id: number; buffer: ArrayBuffer });
  }
  addEventListener(type: string, fn: (e: never) => void): void {
    (this.listeners[type] ??= []).push(fn);
  }
  emit(type: string, data?: unknown): void {
    for (const fn of this.listeners[type] ?? []) fn({ data } as never);
  }
}

const sprite = () => buildZpk({ version: 5, frames: [{ width: 2, height: 1, payload: encodeRows([1, 2], 2, 1) }] });

describe("sprite parse pool", () => {
  it.each([
    [undefined, 4],
    [1, 2],
    [6, 3],
    [16, 4],
  ])("sizes the pool for %s processors as %i workers", (n, size) => {
    expect(parsePoolSize(n)).toBe(size);
  });

  it("sends numbered requests round-robin and resolves each with its own answer", async () => {
    const workers: FakeWorker[] = [];
    const parse = createZpkParsePool({ createWorker: () => (workers.push(new FakeWorker()), workers.at(-1)!), processorCount: () => 4 });
    const a = parse(new Uint8Array([1]));
    const b = parse(new Uint8Array([2]));
    const c = parse(new Uint8Array([3]));
    expect(workers.map((w) => w.posted.map((p) => p.id))).toEqual([[1, 3], [2]]);
    workers[1].emit("message", { id: 2, zpk: { frames: [] } });
    workers[0].emit("message", { id: 3, error: "bad" });
    workers[0].emit("error");
    expect(await b).toEqual({ frames: [] });
    expect(await c).toBeNull();
    expect(await a).toBeNull();
  });

  it("parses on the calling thread without workers or when posting fails", async () => {
    const bytes = sprite();
    const none = createZpkParsePool({ createWorker: () => null, processorCount: () => 8 });
    expect((await none(bytes))?.frames.length).toBeGreaterThan(0);
    const failing = new FakeWorker();
    failing.failPost = true;
    const broken = createZpkParsePool({ createWorker: () => failing, processorCount: () => 2 });
    expect((await broken(sprite()))?.frames.length).toBeGreaterThan(0);
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    expect(await none(new Uint8Array([9, 9]))).toBeNull();
  });
});
