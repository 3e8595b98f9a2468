import { describe, expect, it } from "vitest";
import { parseZoneSettings } from "../formats/zoneCfg";
import { projectileVisualOf } from "./projectileLook";
import { renderSettingsFromPairs, renderSettingsOf } from "./renderSettings";

describe("render settings of a zone", () => {
  it("reads starfield terrains, gaps, energy bars, the shield mode and team colours from the sections", () => {
    const s = renderSettingsOf(parseZoneSettings([
      "[Render]", "StarfieldGapNear=120", "starfieldGapFar=2",
      "[Arena]", "FriendlySeeEnergy=0", "EnemySeeEnergy=1",
      "[Soul]", "EnergyShieldMode=0",
      "[Terrain3]", "Starfield=1", "[Terrain4]", "Starfield=2", "[Terrain15]", "starfield=1",
      "[TeamInfo0]", "Name=Red", "Colors=0xFF0000,0x00FF00,0x0000FF",
      "[TeamInfo1]", "Colors=FF0000,00FF00",
      "[TeamInfo3]", "colors=#102030, 405060 ,708090,111111",
    ].join("\n")));
    expect([...s.starTerrains]).toEqual([3, 15]);
    expect([s.starfieldGapNear, s.starfieldGapFar]).toEqual([120, 350]);
    expect([s.friendlySeeEnergy, s.enemySeeEnergy, s.specsSeeEnergy, s.energyShieldMode]).toEqual([false, true, true, 0]);
    expect([...s.teamColours]).toEqual([[0, [0xff0000, 0x00ff00, 0x0000ff]], [3, [0x102030, 0x405060, 0x708090]]]);
  });
  it("defaults without a file, and takes what the flat pairs hold", () => {
    const d = renderSettingsOf(parseZoneSettings(""));
    expect([d.starfieldGapNear, d.starfieldGapFar, d.friendlySeeEnergy, d.enemySeeEnergy, d.specsSeeEnergy, d.energyShieldMode]).toEqual([250, 350, true, false, true, 0]);
    expect(renderSettingsFromPairs({}).energyShieldMode).toBe(1);
    const f = renderSettingsFromPairs({ enemyseeenergy: "1", StarfieldGapNear: "300" });
    expect([f.enemySeeEnergy, f.starfieldGapNear, f.starTerrains.size]).toEqual([true, 300, 0]);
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
