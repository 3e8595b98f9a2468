import { describe, expect, it } from "vitest";
import { markerShape, nameplateEnergyDisplay, physicsOverlayColour, portalTimer, radarColour, showsEnergy, showsHealth, showsTurretLabel, starJitter, turretBarColour } from "./hudRules";

describe("in-world bars", () => {
  it.each([
    [2, "enemy", false],
    [2, "friend", true],
    [2, "spectator", true],
    [0, "friend", false],
    [0, "spectator", true],
    [1, "enemy", true],
  ] as const)("displayHealth %d to %s → %s", (d, viewer, shown) => expect(showsHealth(d, viewer)).toBe(shown));

  it("energy by the zone's three switches", () => {
    const z = { friendlySeeEnergy: true, enemySeeEnergy: false, specsSeeEnergy: true };
    expect([showsEnergy(z, "friend"), showsEnergy(z, "enemy"), showsEnergy(z, "spectator")]).toEqual([true, false, true]);
  });

  it("turret bars and labels", () => {
    expect(turretBarColour(60, 100, true)).toBe(0x33ff55);
    expect(turretBarColour(50, 100, true)).toBe(0xffee33);
    expect(turretBarColour(80, 100, false)).toBe(0xff2222);
    expect(turretBarColour(20, 100, true, 30)).toBe(0xff2222);
    expect([showsTurretLabel(0, true), showsTurretLabel(2, false), showsTurretLabel(2, true), showsTurretLabel(1, false)]).toEqual([false, false, true, true]);
  });

  it("portal timer text and colour ends", () => {
    expect(portalTimer(5000)).toEqual({ text: "◉ 5s", color: 0x44ddff, pulse: 0.1 });
    expect(portalTimer(1200)).toMatchObject({ text: "◉ 2s", pulse: 0.2 });
    expect(portalTimer(0).color).toBe(0xff4400);
  });
});

describe("radar", () => {
  it.each([
    [-2, 5, true, null],
    [0, 5, true, "#000000"],
    [0x1234567, 0, false, "#234567"],
    [-1, 0xabcdef, false, "#abcdef"],
    [-1, 0, true, "#22c55e"],
    [-1, -5, false, "#ef4444"],
  ])("vehicle %d zone %d friend %s → %s", (v, z, f, want) => expect(radarColour(v, z, f)).toBe(want));

  it("marker shapes", () => {
    expect(markerShape("square", 2)).toEqual([-2, -2, 2, -2, 2, 2, -2, 2]);
    expect(markerShape("star", 1)).toHaveLength(20);
    expect(Math.max(...markerShape("cross", 1)!)).toBeCloseTo(1.3, 9);
    expect(markerShape("blob", 3)).toBeNull();
  });
});

describe("overlays", () => {
  it.each([
    [0, 0], [1, 0xff0000], [10, 0x00ff00], [15, 0xffff00], [16, 0xff8800], [25, 0x800080], [26, 0xff6644], [29, 0xff6644], [30, 0x008080], [31, 0x0044aa],
  ])("physics %d", (v, c) => expect(physicsOverlayColour(v)).toBe(c));

  it("star jitter is deterministic, within twice the spacing, and differs between layers", () => {
    const a = starJitter(3, 4, 250, true);
    expect(starJitter(3, 4, 250, true)).toEqual(a);
    expect(starJitter(3, 4, 250, false)).not.toEqual(a);
    for (let i = 0; i < 50; i++) {
      const j = starJitter(i, i * 3, 350, false);
      expect(j.dx).toBeGreaterThanOrEqual(0);
      expect(j.dx).toBeLessThan(700);
    }
  });
});

describe("name-plate energy display", () => {
  it.each([
    [{}, { text: false, graphic: false, bar: true }],
    [{ nameplateEnergyMode: "text" }, { text: true, graphic: false, bar: false }],
    [{ nameplateEnergyMode: "both" }, { text: true, graphic: false, bar: true }],
    [{ nameplateEnergyMode: "graphic" }, { text: false, graphic: true, bar: false }],
    [{ nameplateEnergyMode: "none" }, { text: false, graphic: false, bar: false }],
    [{ nameplateEnergyMode: "bar", energyShowText: true, energyShowBar: false }, { text: true, graphic: false, bar: false }],
    [{ nameplateEnergyMode: "none", energyShowGraphic: true }, { text: false, graphic: true, bar: false }],
  ])("%j shows %j", (overlays, shown) => {
    expect(nameplateEnergyDisplay(overlays)).toEqual(shown);
  });
});
