import { describe, expect, it } from "vitest";
import { projectileVisualOf } from "./projectileLook";
import { starfieldTerrains, zoneFlag, zoneNumber, zoneSetting } from "./zoneSettings";

describe("zone settings", () => {
  const cfg = {
    "Render.starfieldGapNear": "120",
    friendlyseeenergy: "0",
    "[Terrain3] starfield": "1",
    "Terrain4.starfield": "2",
    "Terrain5.Starfield": "1",
    "Arena.enemySeeEnergy": "x",
  };
  it("finds keys with or without their section, in any case", () => {
    expect(zoneSetting(cfg, "starfieldGapNear")).toBe("120");
    expect(zoneSetting(cfg, "starfieldgapnear", "render")).toBe("120");
    expect(zoneSetting(cfg, "starfieldGapNear", "Arena")).toBeUndefined();
    expect(zoneNumber(cfg, "starfieldGapFar", 350)).toBe(350);
    expect(zoneFlag(cfg, "friendlySeeEnergy", true)).toBe(false);
    expect(zoneFlag(cfg, "enemySeeEnergy", false)).toBe(false);
    expect(zoneFlag(cfg, "specsSeeEnergy", true)).toBe(true);
  });
  it("starfield terrains are those whose flag is 1", () => {
    expect([...starfieldTerrains(cfg)]).toEqual([3, 5]);
  });
});

describe("projectile looks", () => {
  it("reads an item's visual extension into bounded finite values", () => {
    const v = projectileVisualOf({ visual: { style: "plasma", trailStyle: "ribbon", primaryColor: 0x1ff0000, coreRadius: NaN, trailLength: 1e9, additiveBlend: true } })!;
    expect(v.style).toBe("plasma");
    expect(v.primaryColor).toBe(0xff0000);
    expect(v.coreRadius).toBe(3);
    expect(v.trailLength).toBe(256);
    expect(v.additiveBlend).toBe(true);
  });
  it("has none without an extension or with an unknown style", () => {
    expect(projectileVisualOf({})).toBeNull();
    expect(projectileVisualOf({ visual: { style: "laser" } })).toBeNull();
  });
});
