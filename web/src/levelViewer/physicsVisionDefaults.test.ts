import { describe, expect, it } from "vitest";
import { PV_DEFAULTS_KEY, builtInPatterns, createPvDefaultsStore, readPattern } from "./physicsVisionDefaults";

function memory(initial: Record<string, string> = {}) {
  const data = new Map(Object.entries(initial));
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

describe("physics/vision defaults", () => {
  it("has the wall and rock patterns built in", () => {
    const { __wall__, __rock__ } = builtInPatterns();
    expect(__wall__.physics[0].slice(8, 13)).toEqual([1, 0, 0, 0, 1]);
    expect(__wall__.vision[19].slice(8, 13)).toEqual([0, 3, 3, 3, 0]);
    expect(__rock__.physics[10].slice(7, 14)).toEqual([1, 0, 0, 0, 0, 0, 1]);
    expect(__rock__.physics[8][10]).toBe(0);
    expect(__rock__.physics[8][11]).toBe(1);
    expect(__rock__.vision.flat().every((v) => v === 0)).toBe(true);
  });

  it("sets, gets, removes and persists; clear restores only the built-ins", () => {
    const storage = memory();
    const store = createPvDefaultsStore(storage).getState();
    const crate = { ...builtInPatterns().__rock__, vision: builtInPatterns().__wall__.vision };
    store.set("o_boxes::crate::0", crate);
    expect(JSON.parse(storage.data.get(PV_DEFAULTS_KEY)!)["o_boxes::crate::0"].vision[0][9]).toBe(3);
    const api = createPvDefaultsStore(storage);
    const again = api.getState();
    expect(again.get("o_boxes::crate::0")).toEqual(crate);
    again.remove("__wall__");
    expect(again.get("__wall__")).toBeNull();
    again.clear();
    expect(Object.keys(api.getState().patterns).sort()).toEqual(["__rock__", "__wall__"]);
  });

  it("imports by merging, skipping malformed patterns and clamping values", () => {
    const store = createPvDefaultsStore(memory({ [PV_DEFAULTS_KEY]: "not json" })).getState();
    expect(Object.keys(store.patterns).sort()).toEqual(["__rock__", "__wall__"]);
    const grid = (v: number) => Array.from({ length: 20 }, () => new Array(20).fill(v));
    const taken = store.import({ a: { physics: grid(40), vision: grid(-2) }, b: { physics: grid(1) }, c: { physics: [[1]], vision: [[1]] } });
    expect(taken).toBe(1);
    expect(store.get("a")?.physics[3][3]).toBe(31);
    expect(store.get("a")?.vision[3][3]).toBe(0);
    expect(store.get("__wall__")).not.toBeNull();
    expect(readPattern(null)).toBeNull();
  });
});
