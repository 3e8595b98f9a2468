import { describe, expect, it } from "vitest";
import { HD_DEFAULTS } from "../../stores/hdSettingsStore";
import { autoSun, frameHdLighting, orbitAngle, orbitSunDir } from "./sunMotion";

const period = 300000;
const settings = (over: Partial<typeof HD_DEFAULTS> = {}) => ({ ...HD_DEFAULTS, sunOrbit: true, sunEnabled: true, ...over });
const times = Array.from({ length: 241 }, (_, i) => (i * period) / 240);

describe("sun orbit", () => {
  it("with an arc of 0.5 swings within −π/2..π/2 and back smoothly", () => {
    const angles = times.map((t) => orbitAngle(t, settings()));
    for (const a of angles) expect(Math.abs(a)).toBeLessThanOrEqual(Math.PI / 2 + 1e-9);
    expect(angles[0]).toBeCloseTo(-Math.PI / 2);
    expect(angles[120]).toBeCloseTo(Math.PI / 2);
    expect(angles[240]).toBeCloseTo(-Math.PI / 2);
    // smooth: no jump between neighbouring frames, and still at the turning points
    for (let i = 1; i < angles.length; i++) expect(Math.abs(angles[i] - angles[i - 1])).toBeLessThan(0.04);
    expect(Math.abs(angles[121] - angles[120])).toBeLessThan(0.001);
  });

  it("with an arc of 1 turns full circles; speed and the cinematic phase shift it", () => {
    expect(orbitAngle(period / 4, settings({ sunOrbitArc: 1 }))).toBeCloseTo(Math.PI / 2);
    expect(orbitAngle(period / 8, settings({ sunOrbitArc: 1, sunOrbitSpeed: 2 }))).toBeCloseTo(Math.PI / 2);
    expect(orbitAngle(period / 4, settings({ sunOrbitArc: 1, sunOrbitSpeed: 0 }))).toBeCloseTo(Math.PI / 2);
    expect(orbitAngle(0, settings({ sunOrbitArc: 1, cinematicEnabled: true, dayNightPhase: 0.25 }))).toBeCloseTo(Math.PI / 2);
    expect(orbitAngle(0, settings({ sunOrbitArc: 1, cinematicEnabled: false, dayNightPhase: 0.25 }))).toBeCloseTo(0);
    // an arc below 0.1 counts as 0.1
    expect(orbitAngle(0, settings({ sunOrbitArc: 0 }))).toBeCloseTo(-0.1 * Math.PI);
  });

  it("keeps a locked Z while X and Y move", () => {
    const dirs = times.slice(0, 60).map((t) => orbitSunDir(t, settings({ sunDirZ: 0.9 })));
    for (const d of dirs) {
      expect(d[2]).toBe(0.9);
      expect(Math.hypot(d[0], d[1])).toBeCloseTo(0.8);
    }
    expect(new Set(dirs.map((d) => d[0].toFixed(3))).size).toBeGreaterThan(10);
    const free = orbitSunDir(0, settings({ sunLockZ: false, sunLockX: true, sunDirX: 0.33, sunOrbitArc: 1 }));
    expect(free).toEqual([0.33, 0, expect.closeTo(0.2, 9)]);
    expect(orbitSunDir(period / 2, settings({ sunLockZ: false, sunOrbitArc: 1 }))[2]).toBeCloseTo(0.8);
  });
});

describe("automatic sun", () => {
  it.each([
    // phase, direction, colour
    [0.25, [0.3, 0, 1.3], [1, 0.96, 0.88]],
    [0.75, [-1, 0, 0.2], [0.22, 0.3, 0.55]],
    [0, [0, 1, 0.2], [0.61, 0.63, 0.715]],
    [0.5, [0, -1, 0.2], [0.61, 0.63, 0.715]],
    [0.125, [0.3571068, 0.3571068, 0.9778175], [0.8857716, 0.8633452, 0.8316726]],
  ])("at phase %s points %j with colour %j and switches the sun on", (p, dir, colour) => {
    const s = autoSun(p);
    [s.sunDirX, s.sunDirY, s.sunDirZ].forEach((v, i) => expect(v).toBeCloseTo(dir[i], 6));
    [s.lightR, s.lightG, s.lightB].forEach((v, i) => expect(v).toBeCloseTo(colour[i], 6));
    expect(s.sunEnabled).toBe(true);
  });
});

describe("frame lighting", () => {
  it.each([
    ["lighting off: none", { lightingEnabled: false }, true, null],
    ["orbiting", {}, true, "orbit"],
    ["no HD sprite loaded: the set sun", {}, false, "set"],
    ["HD art off: the set sun", { hdEnabled: false }, true, "set"],
    ["sun off: the set sun", { sunEnabled: false }, true, "set"],
    ["orbit off: the set sun", { sunOrbit: false }, true, "set"],
  ] as const)("%s", (_n, over, loaded, want) => {
    const s = { ...settings({ lightingEnabled: true, sunOrbitArc: 1, sunDirX: 0.1, sunDirY: 0.2, sunDirZ: 0.3 }), hdEnabled: true, ...over };
    const l = frameHdLighting(s, period / 4, loaded);
    if (want === null) return expect(l).toBeNull();
    expect(l!.sunDir).toEqual(want === "set" ? [0.1, 0.2, 0.3] : [expect.closeTo(0, 9), expect.closeTo(0.8, 9), 0.3]);
    expect(l).toMatchObject({ sunColor: [1, 0.96, 0.88], ambient: 0.5, specPower: 24, flipG: false });
  });
});
