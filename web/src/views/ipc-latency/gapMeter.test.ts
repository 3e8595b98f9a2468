import { describe, expect, it } from "vitest";
import { appendLogLine, createGapMeter, formatGapLine, LOG_LIMIT, recordTick, resetMax } from "./gapMeter";

describe("gap meter", () => {
  it("reports only new maxima of 30 ms or more", () => {
    const m = createGapMeter("setInterval(4ms)");
    const reported = [0, 4, 8, 37, 41, 70.5, 100, 180].map((t) => recordTick(m, t));
    expect(reported).toEqual([null, null, null, null, null, null, null, 80]);
    expect(m.max).toBe(80);
    expect(m.gap).toBe(80);
  });

  it("logs nothing for gaps under 30 ms", () => {
    const m = createGapMeter("x");
    let t = 0;
    for (const gap of [5, 12, 20, 29.9]) expect(recordTick(m, (t += gap))).toBeNull();
    expect(m.max).toBeCloseTo(29.9);
  });

  it("ignores frame gaps of a second or more and starts over after a reset", () => {
    const m = createGapMeter("requestAnimationFrame", 1000);
    recordTick(m, 0);
    expect(recordTick(m, 50)).toBe(50);
    expect(recordTick(m, 1550)).toBeNull();
    expect(m.max).toBe(50);
    resetMax(m);
    expect(recordTick(m, 1590)).toBe(40);
  });

  it("formats the time of day to the millisecond and the gap to one decimal", () => {
    const at = new Date(2024, 0, 1, 9, 5, 7, 42);
    expect(formatGapLine(at, "native emit/listen (real IPC bridge)", 31.25)).toBe(
      "[09:05:07.042] native emit/listen (real IPC bridge) gap=31.3ms",
    );
  });

  it("never keeps more than 300 lines", () => {
    let log: string[] = [];
    for (let i = 0; i < LOG_LIMIT + 25; i++) log = appendLogLine(log, `line ${i}`);
    expect(log).toHaveLength(300);
    expect(log[0]).toBe("line 25");
    expect(log[299]).toBe("line 324");
  });
});
