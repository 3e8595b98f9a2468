import { afterEach, describe, expect, it, vi } from "vitest";
import { createFireTrace, lastFireActions, recordFireAction, recordShot, FIRE_TRACE_SIZE } from "./fireTrace";

afterEach(() => vi.restoreAllMocks());

describe("fire trace", () => {
  it.each([
    ["a shot of the key's item", [["key", 0, 5]], 100, 5, false],
    ["a shot of another item soon after the key", [["key", 0, 5]], 100, 6, true],
    ["the key is too old", [["key", 0, 5]], 2000, 6, false],
    ["a later selection settles it", [["key", 0, 5], ["select", 50, 6]], 100, 6, false],
  ] as const)("%s", (_n, actions, t, item, reported) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const tr = createFireTrace();
    for (const [kind, at, id] of actions) recordFireAction(tr, at, kind, id);
    expect(recordShot(tr, t, item)).toBe(reported);
    expect(warn.mock.calls.some((c) => String(c[0]).startsWith("[FIRETRACE] WRONG-WEAPON FIRE"))).toBe(reported);
  });

  it("reports at most once per 5 s and keeps the last 800 actions", () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const tr = createFireTrace();
    recordFireAction(tr, 0, "key", 5);
    expect(recordShot(tr, 10, 6)).toBe(true);
    recordFireAction(tr, 20, "key", 5);
    expect(recordShot(tr, 30, 6)).toBe(false);
    for (let i = 0; i < 1000; i++) recordFireAction(tr, i, "trigger", 1, String(i));
    const all = lastFireActions(tr, 2000);
    expect(all.length).toBe(FIRE_TRACE_SIZE);
    expect(all[all.length - 1].detail).toBe("999");
    expect(all[0].detail).toBe("200");
  });
});
