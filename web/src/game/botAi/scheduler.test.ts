import { describe, expect, it } from "vitest";
import { beginBotFrame, botTicks, brainRuns, checkHang, createBotScheduler, endBotFrame, takeLosScan, takePathSearch } from "./scheduler";

describe("bot frame budgets", () => {
  it("brains run on frames of their index's parity while the section is under 8 ms", () => {
    const s = createBotScheduler();
    beginBotFrame(s, 1000);
    expect([0, 1, 2, 3].map((i) => brainRuns(s, i, 1000))).toEqual([false, true, false, true]);
    expect(brainRuns(s, 1, 1007.9)).toBe(true);
    expect(brainRuns(s, 1, 1008)).toBe(false);
    beginBotFrame(s, 2000);
    expect([0, 1].map((i) => brainRuns(s, i, 2000))).toEqual([true, false]);
  });

  it("caps sight scans at 6 and path searches at 2 per frame, and bot time at 3.3 ticks", () => {
    const s = createBotScheduler();
    beginBotFrame(s, 0);
    expect(Array.from({ length: 8 }, () => takeLosScan(s)).filter(Boolean)).toHaveLength(6);
    expect(Array.from({ length: 3 }, () => takePathSearch(s)).filter(Boolean)).toHaveLength(2);
    beginBotFrame(s, 0);
    expect(takePathSearch(s)).toBe(true);
    expect([botTicks(16, 1), botTicks(16, 2), botTicks(100, 1)]).toEqual([1.6, 3.2, 3.3]);
  });

  it("switches the AI off after 3 slow frames in a row or one above 200 ms, and on after 120 healthy frames", () => {
    const frame = (s: ReturnType<typeof createBotScheduler>, ms: number) => {
      beginBotFrame(s, 0);
      return endBotFrame(s, ms, s.frame * 16);
    };
    const s = createBotScheduler();
    frame(s, 33);
    frame(s, 33);
    expect(s.aiEnabled).toBe(true);
    expect(frame(s, 33).some((l) => l.startsWith("[BOT AI] Auto-disabled: "))).toBe(true);
    expect(s.aiEnabled).toBe(false);
    for (let i = 0; i < 119; i++) frame(s, 32);
    expect(s.aiEnabled).toBe(false);
    expect(frame(s, 1)).toContain("[BOT AI] Re-enabled after sustained healthy frames.");
    const t = createBotScheduler();
    frame(t, 201);
    expect(t.aiEnabled).toBe(false);
  });

  it("logs \"[BOT TIMING]\" above 16 ms at most every 2000 ms", () => {
    const s = createBotScheduler();
    const timing = (clock: number, now: number) => {
      beginBotFrame(s, 0);
      return endBotFrame(s, clock, now, { botMove: clock }).filter((l) => l.startsWith("[BOT TIMING]"));
    };
    expect(timing(16, 0)).toEqual([]);
    expect(timing(17, 0)).toEqual(["[BOT TIMING] total=17.0ms botMove=17.0ms"]);
    expect(timing(17, 1999)).toEqual([]);
    expect(timing(17, 2000)).toHaveLength(1);
  });

  it("every eighth bot checks for a hang above 100 ms, which switches the AI off", () => {
    const s = createBotScheduler();
    expect(checkHang(s, 3, 0, 500, "botMove")).toBeNull();
    expect(checkHang(s, 8, 0, 100, "botMove")).toBeNull();
    expect(checkHang(s, 8, 0, 101, "botMove")).toMatch(/^\[BOT HANG\] botMove/);
    expect(s.aiEnabled).toBe(false);
  });
});
