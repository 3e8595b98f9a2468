import { describe, expect, it } from "vitest";
import { LOADING_SCREEN_START, type LoadingScreen, loadingScreenLines, stepLoadingScreen } from "./arcadeLoading";

describe("loading screen", () => {
  it("waits while loading, then counts down 3 s after READY! and hands over exactly once", () => {
    let screen: LoadingScreen = LOADING_SCREEN_START;
    let handOvers = 0;
    const step = (loading: boolean) => {
      const next = stepLoadingScreen(screen, loading);
      screen = next.screen;
      if (next.handOver) handOvers += 1;
    };
    for (let i = 0; i < 500; i++) step(true);
    expect(screen.countdown).toBeNull();
    step(false);
    expect(loadingScreenLines(screen, "", { current: 0, total: 0 }, 0)).toEqual(["READY!", "Resuming in 3"]);
    for (let i = 0; i < 178; i++) step(false);
    expect(handOvers).toBe(0);
    expect(loadingScreenLines(screen, "", { current: 0, total: 0 }, 0)[1]).toBe("Resuming in 1");
    step(false);
    for (let i = 0; i < 100; i++) step(false);
    expect(handOvers).toBe(1);
  });

  it.each([
    [{ current: 3, total: 12 }, "3 / 12 (25%)"],
    [{ current: 0, total: 0 }, "0 / 0 (0%)"],
    [{ current: 15, total: 12 }, "15 / 12 (100%)"],
  ])("shows progress %j as %s", (progress, line) => {
    expect(loadingScreenLines(LOADING_SCREEN_START, "Textures", progress, 2.25)).toEqual([
      "Loading Map Assets", "Textures", line, "2.3 s",
    ]);
  });
});
