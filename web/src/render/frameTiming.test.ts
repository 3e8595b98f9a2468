import { afterEach, describe, expect, it, vi } from "vitest";
import { allocRateMBps, allocSample, createAllocMeter, createDisposal, createFrameClock, createWarmUp, descentZoom, disposeFrame, frameTick, warmUpFrame, type WarmUpInput } from "./frameTiming";

afterEach(() => vi.restoreAllMocks());

describe("frame timing", () => {
  it("caps dt at 100 ms and the long dt at 500 ms, and reports a stall", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const c = createFrameClock();
    frameTick(c, 1000, null);
    c.lastSection = "sim";
    const t = frameTick(c, 4000, null);
    expect([t.raw, t.dt, t.dtLong, t.stalled]).toEqual([3000, 100, 500, true]);
    expect(warn.mock.calls[0]).toContain("[FRAME STALL]");
    expect(warn.mock.calls[0]).toContain("sim");
  });

  it("posts the degraded-performance line after 300 slow frames, once a minute, with the heap when large", () => {
    const c = createFrameClock();
    const messages: string[] = [];
    let now = 0;
    for (let i = 0; i < 2000; i++) {
      now += 100;
      const t = frameTick(c, now, 3000 * 1024 * 1024);
      if (t.degradedMessage) messages.push(t.degradedMessage);
    }
    // 2000 frames of 100 ms = 200 s: first after frame 300 (30 s), then at most once per 60 s.
    expect(messages.length).toBe(3);
    expect(messages[0]).toBe(
      "⚠ PERFORMANCE DEGRADED — frames ~100ms: your shots/world may lag the server even though players look smooth. Memory 2.9GB — restart the client when convenient.",
    );
  });

  it("ignores a non-finite time", () => {
    const c = createFrameClock();
    frameTick(c, 10, null);
    expect(frameTick(c, NaN, null).dt).toBe(0);
  });
});

describe("warm-up", () => {
  const input = (over: Partial<WarmUpInput> = {}): WarmUpInput => ({ dt: 10, floorReady: true, chunksReady: true, entitiesReady: true, descent: false, zoom: 1, ...over });
  const run = (frames: number, over: Partial<WarmUpInput> = {}) => {
    const w = createWarmUp();
    const log: { frame: number; ended: boolean; ready: boolean; status: boolean }[] = [];
    for (let f = 1; f <= frames; f++) {
      const a = warmUpFrame(w, input(over));
      log.push({ frame: f, ended: a.endedNow, ready: a.callReady, status: a.showWarmingStatus });
    }
    return { w, log };
  };

  it("ends adaptively at frame 30 on fast frames and calls ready on the first frame after 60", () => {
    const { log } = run(100);
    expect(log.find((l) => l.ended)?.frame).toBe(30);
    expect(log.filter((l) => l.ready).map((l) => l.frame)).toEqual([61]);
    expect(log.filter((l) => l.status).map((l) => l.frame)).toEqual([1]);
  });

  it("ends at frame 60 on slow frames, and takes the safety exit at 300 when nothing is ready", () => {
    expect(run(100, { dt: 30 }).log.find((l) => l.ended)?.frame).toBe(60);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const slow = run(400, { chunksReady: false });
    expect(slow.log.find((l) => l.ended)?.frame).toBe(300);
    expect(slow.log.find((l) => l.ready)?.frame).toBe(300);
    expect(warn).toHaveBeenCalled();
  });

  it("waits for the floor before starting, and keeps the zoom for the descent", () => {
    const w = createWarmUp();
    expect(warmUpFrame(w, input({ floorReady: false }))).toMatchObject({ showWarmingStatus: false });
    expect(w.frame).toBe(0);
    expect(warmUpFrame(w, input({ descent: true, zoom: 2 }))).toMatchObject({ startDescent: true });
    expect(w.savedZoom).toBe(2);
    expect([descentZoom(0, 2), descentZoom(2200, 2), descentZoom(5000, 2)]).toEqual([0.3, 2, 2]);
  });
});

describe("texture disposal", () => {
  it("moves the queue every second frame and destroys at most 16 a frame", () => {
    const d = createDisposal<number>();
    const destroyed: number[] = [];
    d.queue.push(...Array.from({ length: 40 }, (_, i) => i));
    disposeFrame(d, (t) => destroyed.push(t));
    expect(destroyed.length).toBe(0);
    disposeFrame(d, (t) => destroyed.push(t));
    disposeFrame(d, (t) => destroyed.push(t));
    expect(destroyed).toEqual(Array.from({ length: 32 }, (_, i) => i));
  });
});

describe("allocation rate", () => {
  it("counts the heap's growth between frames per second; a collection in between is not counted as negative allocation", () => {
    const m = createAllocMeter(0);
    const MB = 1024 * 1024;
    for (const heap of [100 * MB, 140 * MB, 90 * MB, 150 * MB]) allocSample(m, heap);
    // +40 MB, then a collection, then +60 MB, over 2 s.
    expect(allocRateMBps(m, 2000)).toBe(50);
    allocSample(m, 150 * MB);
    expect(allocRateMBps(m, 3000)).toBe(0);
  });

  it("a page without heap figures reports no allocation", () => {
    const m = createAllocMeter(0);
    allocSample(m, null);
    allocSample(m, null);
    expect(allocRateMBps(m, 1000)).toBe(0);
  });
});
