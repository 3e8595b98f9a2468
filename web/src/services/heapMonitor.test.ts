// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createHeapMonitor, HEAP_SAMPLE_MS } from "./heapMonitor";

const MIB = 1024 * 1024;

function monitor() {
  let now = 0;
  let used = 100 * MIB;
  const warnings: string[] = [];
  const logs: string[] = [];
  let audit: (() => void) | null = null;
  const m = createHeapMonitor({
    now: () => now,
    usedHeap: () => used,
    setInterval: () => 0,
    warn: (t) => warnings.push(t),
    log: (t) => logs.push(t),
    table: () => undefined,
    defineAudit: (fn) => (audit = fn),
  });
  const tick = (heapMiB: number) => {
    now += HEAP_SAMPLE_MS;
    used = heapMiB * MIB;
    m.sample();
  };
  return { m, tick, warnings, logs, audit: () => audit!() };
}

describe("heap monitor", () => {
  it("warns on +200 MiB within a minute, naming the counters that grew, largest bytes first", () => {
    const { m, tick, warnings } = monitor();
    let sounds = { count: 10, bytes: 1 * MIB };
    let voices = 2;
    m.registerHeapCounter("audio.soundCache", () => sounds);
    m.registerHeapCounter("audio.voices", () => voices);
    m.registerHeapCounter("broken", () => { throw new Error("x"); });
    m.registerHeapCounter("flat", () => 5);
    for (let i = 0; i < 6; i++) tick(100);
    expect(warnings).toEqual([]);
    sounds = { count: 12, bytes: 201 * MIB };
    voices = 9;
    tick(300);
    expect(warnings).toEqual(["[HEAP] used=300MB Δ60s=+200MB | growing: audio.soundCache +2 +200.0MB (=12/201.0MB), audio.voices +7 (=9)"]);
  });

  it("compares with the newest sample a minute old and stays quiet below 150 MiB or when the heap is unknown", () => {
    const { tick, warnings, m } = monitor();
    m.registerHeapCounter("c", () => 1);
    for (const heap of [100, 150, 200, 240, 245, 248, 249, 250]) tick(heap);
    expect(warnings).toEqual([]);
    tick(399);
    expect(warnings).toEqual(["[HEAP] used=399MB Δ60s=+199MB | growing: none of the registered counters"]);
    tick(0);
    expect(warnings).toHaveLength(1);
  });

  it("warns above 2 GiB at most once a minute and prints the audit", () => {
    const { tick, warnings, m, logs, audit } = monitor();
    m.registerHeapCounter("c", () => 1);
    tick(2100);
    for (let i = 0; i < 5; i++) tick(2100);
    expect(warnings).toHaveLength(1);
    tick(2100);
    expect(warnings).toHaveLength(1);
    tick(2100);
    expect(warnings).toHaveLength(2);
    m.unregisterHeapCounter("c");
    audit();
    expect(logs).toEqual(["[HEAP] used=2100MB, ring=8 samples over 1min"]);
  });
});
