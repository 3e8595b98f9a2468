// @vitest-environment node
import { describe, expect, it } from "vitest";
import { createStallWatch, stallLine, STALL_LOG_SIZE, type StallEntry } from "./stallWatch";

const MB = 1024 * 1024;

function watch() {
  const timers: { fn: () => void; ms: number }[] = [];
  const logs: string[] = [];
  const warnings: string[] = [];
  const reports: string[] = [];
  let heap = 100 * MB;
  let observer: (e: StallEntry) => void = () => undefined;
  const w = createStallWatch({
    wallClock: () => Date.UTC(2026, 11, 17, 23, 5, 9, 42),
    usedHeap: () => heap,
    userAgent: () => "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 Safari/605.1.15",
    setInterval: (fn, ms) => void timers.push({ fn, ms }),
    observe: (fn) => (observer = fn),
    writeReport: async (t) => void reports.push(t),
    log: (t) => logs.push(t),
    warn: (t) => warnings.push(t),
  });
  const tick = (ms: number) => timers.filter((t) => t.ms === ms).forEach((t) => t.fn());
  return { w, logs, warnings, reports, tick, setHeap: (mb: number) => (heap = mb * MB), stall: (e: StallEntry) => observer(e) };
}

describe("stall watch", () => {
  it.each([
    [
      "a long frame with its parts and scripts",
      { kind: "loaf", duration: 212.4, startTime: 1000, blockingDuration: 162, styleAndLayoutStart: 1180, renderStart: 1150,
        scripts: [{ name: "step", sourceFile: "http://x/assets/index-1.js", charPosition: 120, duration: 90 },
          { name: "draw", sourceFile: "a.js", charPosition: 5, duration: 19 }, { name: "", sourceFile: "b.js", charPosition: 7, duration: 30 },
          { name: "c", sourceFile: "c.js", charPosition: 1, duration: 25 }, { name: "d", sourceFile: "d.js", charPosition: 2, duration: 21 }] },
      -60,
      "[STALL 212ms loaf] phase=gameplay blocking=162ms style+layout=32ms render=62ms heapΔ=-60MB (240MB) GC? scripts: step@index-1.js:120=90ms | ?@b.js:7=30ms | c@c.js:1=25ms",
    ],
    [
      "a long task without scripts",
      { kind: "longtask", duration: 180, startTime: 0 },
      120,
      "[STALL 180ms longtask] phase=gameplay heapΔ=+120MB (240MB) ALLOC-STORM? scripts: (none \u2014 GC / GPU upload / IPC bridge)",
    ],
  ])("describes %s", (_, entry, delta, line) => {
    expect(stallLine(entry as StallEntry, "gameplay", delta, 240)).toBe(line);
  });

  it("arms once, logs phases and heap, warns on stalls of at least 150 ms and writes the report only when lines are new", async () => {
    const { w, logs, warnings, reports, tick, setHeap, stall } = watch();
    w.armStallWatch();
    w.armStallWatch();
    expect(logs).toEqual(["[INIT] stallWatch armed (threshold 150ms) heap=100MB ua=Safari/605.1.15"]);
    w.setStallPhase("zone-load");
    setHeap(180);
    tick(250);
    stall({ kind: "longtask", duration: 149, startTime: 0 });
    stall({ kind: "longtask", duration: 150, startTime: 0 });
    expect(warnings).toEqual(["[STALL 150ms longtask] phase=zone-load heap\u0394=+80MB (180MB) scripts: (none \u2014 GC / GPU upload / IPC bridge)"]);
    tick(30000);
    expect(logs.at(-1)).toBe("[HEAP] 180MB phase=zone-load");
    tick(10000);
    tick(10000);
    await Promise.resolve();
    expect(reports).toHaveLength(1);
    expect(reports[0].split("\n")[0]).toBe("23:05:09.042 [INIT] stallWatch armed (threshold 150ms) heap=100MB ua=Safari/605.1.15");
    expect(w.stallReport().split("\n")[0]).toBe("=== stall report: 4 lines ===");
    for (let i = 0; i < STALL_LOG_SIZE; i++) w.setStallPhase("gameplay");
    expect(w.stallReport().split("\n")).toHaveLength(STALL_LOG_SIZE + 1);
  });
});
