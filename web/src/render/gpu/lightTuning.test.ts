import { describe, expect, it } from "vitest";
import { LIGHT_TUNING_DEFAULTS, loadLightTuning, onLightTuning, resetLightTuning, setLightTuning } from "./lightTuning";

function memory(init: Record<string, string> = {}) {
  const m = new Map(Object.entries(init));
  return { getItem: (k: string) => m.get(k) ?? null, setItem: (k: string, v: string) => void m.set(k, v), m };
}

describe("light-band tuning", () => {
  it.each([
    ["nothing stored", null, LIGHT_TUNING_DEFAULTS],
    ["unreadable JSON", "{", LIGHT_TUNING_DEFAULTS],
    ["a scale of 0.9 loads as 0.6", '{"lpAlphaScale":0.9}', { ...LIGHT_TUNING_DEFAULTS, lpAlphaScale: 0.6 }],
    ["sane values merge over the defaults", '{"lpAlphaScale":0.7,"lpAlphaFloor":0.2}', { lpAlphaFloor: 0.2, lpPowerCurve: 1, lpAlphaScale: 0.7 }],
    ["a floor of 0.5 is out of range", '{"lpAlphaFloor":0.5}', LIGHT_TUNING_DEFAULTS],
    ["a scale below 0.5 is out of range", '{"lpAlphaScale":0.49}', LIGHT_TUNING_DEFAULTS],
    ["a curve of 1.3 is kept, above is not", '{"lpPowerCurve":1.3}', { ...LIGHT_TUNING_DEFAULTS, lpPowerCurve: 1.3 }],
    ["a curve above 1.3", '{"lpPowerCurve":1.31}', LIGHT_TUNING_DEFAULTS],
    ["text values", '{"lpAlphaFloor":"0.1"}', LIGHT_TUNING_DEFAULTS],
  ])("%s", (_n, stored, want) => {
    expect(loadLightTuning(memory(stored === null ? {} : { lightTuning: stored }))).toEqual(want);
  });

  it("setting merges, applies and saves; resetting restores the defaults and saves", () => {
    const s = memory();
    const seen: number[] = [];
    const off = onLightTuning((t) => seen.push(t.lpAlphaFloor));
    loadLightTuning(s);
    expect(setLightTuning({ lpAlphaFloor: 0.3 }, s)).toEqual({ ...LIGHT_TUNING_DEFAULTS, lpAlphaFloor: 0.3 });
    expect(JSON.parse(s.m.get("lightTuning")!)).toEqual({ ...LIGHT_TUNING_DEFAULTS, lpAlphaFloor: 0.3 });
    expect(setLightTuning({ lpPowerCurve: 1.2 }, s).lpAlphaFloor).toBe(0.3);
    expect(resetLightTuning(s)).toEqual(LIGHT_TUNING_DEFAULTS);
    expect(JSON.parse(s.m.get("lightTuning")!)).toEqual(LIGHT_TUNING_DEFAULTS);
    expect(seen).toEqual([0.3, 0.3, 0.05]);
    off();
  });

  it("a failed save still applies the value", () => {
    const broken = { getItem: () => null, setItem: () => { throw new Error("full"); } };
    expect(setLightTuning({ lpAlphaScale: 0.55 }, broken).lpAlphaScale).toBe(0.55);
  });
});
