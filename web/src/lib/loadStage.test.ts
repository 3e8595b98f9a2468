// @vitest-environment node
import { expect, it } from "vitest";
import { createLoadStage, LOAD_STAGE_KEY } from "./loadStage";

it("stores the last stage, logs times since the previous and the first mark, and clears with a total", () => {
  let now = 1000;
  const stored = new Map<string, string>();
  const logs: string[] = [];
  let broken = false;
  const stage = createLoadStage({
    now: () => now,
    storage: () => ({
      setItem: (k: string, v: string) => { if (broken) throw new Error("quota"); stored.set(k, v); },
      removeItem: (k: string) => void stored.delete(k),
    }),
    log: (t) => logs.push(t),
  });
  stage.markLoadStage("level");
  now += 250;
  stage.markLoadStage("sprites");
  expect(stored.get(LOAD_STAGE_KEY)).toBe("sprites");
  now += 100;
  broken = true;
  stage.markLoadStage("sounds");
  stage.logLoadPhase("decode", 1200);
  stage.clearLoadStage();
  stage.clearLoadStage();
  expect(stored.has(LOAD_STAGE_KEY)).toBe(false);
  expect(logs).toEqual([
    "[LOAD-TIMING] +0ms (total 0ms) \u2014 level",
    "[LOAD-TIMING] +250ms (total 250ms) \u2014 sprites",
    "[LOAD-TIMING] +100ms (total 350ms) \u2014 sounds",
    '[LOAD-TIMING] phase "decode": 150ms',
    "[LOAD-TIMING] DONE \u2014 total 350ms (onReady)",
  ]);
});
