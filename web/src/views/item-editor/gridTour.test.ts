import { describe, expect, it } from "vitest";
import { TOUR_IDLE, tourStartsByItself, tourStep, tourTimerMs, type TourEvent, type TourState } from "./gridTour";

const storage = (values: Record<string, string>) => ({ getItem: (k: string) => values[k] ?? null });

describe("grid tour", () => {
  it("starts by itself only while neither the tour's nor the spotlight's key is set", () => {
    expect(tourStartsByItself(storage({}))).toBe(true);
    expect(tourStartsByItself(storage({ itm_grid_tutorial_done: "1" }))).toBe(false);
    expect(tourStartsByItself(storage({ itm_spotlight_seen: "1" }))).toBe(false);
  });

  it("runs step 0 for 3 s, shows step 1's hint after 400 ms, and ends step 2 after 5 s", () => {
    const seen: [TourState, number | null][] = [];
    let state = TOUR_IDLE;
    for (const event of ["start", "timer", "timer", "next", "timer"] as TourEvent[]) {
      state = tourStep(state, event);
      seen.push([state, tourTimerMs(state)]);
    }
    expect(seen).toEqual([
      [{ step: 0, hintShown: false }, 3000],
      [{ step: 1, hintShown: false }, 400],
      [{ step: 1, hintShown: true }, null],
      [{ step: 2, hintShown: false }, 5000],
      [TOUR_IDLE, null],
    ]);
  });

  it("ends from any step, and ignores timers while idle", () => {
    expect(tourStep({ step: 1, hintShown: true }, "end")).toEqual(TOUR_IDLE);
    expect(tourStep(TOUR_IDLE, "timer")).toEqual(TOUR_IDLE);
  });
});
