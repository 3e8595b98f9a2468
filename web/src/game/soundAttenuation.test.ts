import { describe, expect, it } from "vitest";
import { attenuate, hearingRadius, mergePlays } from "./soundAttenuation";

describe("world sound attenuation", () => {
  it.each([
    ["inside 64 px: full volume, centred", 40, -60, { volume: Math.SQRT2, pan: 0 }],
    ["beyond the radius: silent", 1201, 0, null],
    ["far right pans (almost) fully right", 1000, 0, { pan: 1 }],
    ["far left pans (almost) fully left", -1000, 0, { pan: -1 }],
  ])("%s", (_, dx, dy, want) => {
    const got = attenuate(dx, dy, 1200);
    if (want === null) expect(got).toBeNull();
    else {
      expect(got!.pan).toBeCloseTo(want.pan, 4);
      if ("volume" in want) expect(got!.volume).toBe(want.volume);
    }
  });

  it("fades with distance straight below the camera and never exceeds the centre volume", () => {
    const v = [100, 400, 800, 1100].map((d) => attenuate(0, d, 1200)!.volume);
    for (let i = 1; i < v.length; i++) expect(v[i]).toBeLessThan(v[i - 1]);
    expect(v[0]).toBeLessThanOrEqual(Math.SQRT2);
    // at the edge the level bottoms out at -10000 → 10^-5 (divided by sin 45°)
    expect(attenuate(0, 1200, 1200)!.volume).toBeCloseTo(1e-5 * Math.SQRT2, 9);
  });

  it("the hearing radius follows the view width over the zoom within 800..2400", () => {
    expect([hearingRadius(1280, 2), hearingRadius(1280, 1), hearingRadius(1280, 0.25)]).toEqual([800, 1280, 2400]);
  });

  it("one play per sound per frame at the loudest volume", () => {
    expect(mergePlays([{ name: "a", volume: 0.2 }, { name: "b", volume: 0.1 }, { name: "a", volume: 0.9 }])).toEqual([
      { name: "a", volume: 0.9 }, { name: "b", volume: 0.1 },
    ]);
  });
});
