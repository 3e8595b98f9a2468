import { describe, expect, it } from "vitest";
import { blendColour, drawProjectileVisual, pulseFactor, TrailHistory, visualHash, type ProjectileVisual } from "./projectileVisuals";

const visual = (over: Partial<ProjectileVisual> = {}): ProjectileVisual => ({
  style: "energy_orb", trailStyle: "glow_fade", primaryColor: 0xff0000, secondaryColor: 0x0000ff, coreRadius: 4, glowRadius: 10,
  glowIntensity: 1, pulseSpeed: 0, pulseAmount: 0, trailLength: 4, trailWidth: 6, particleCount: 5, additiveBlend: false, ...over,
});

describe("projectile visuals", () => {
  it("hash, colour blend per byte and pulse", () => {
    for (const x of [0, 1.5, 1e6]) {
      expect(visualHash(x)).toBeGreaterThanOrEqual(0);
      expect(visualHash(x)).toBeLessThan(1);
    }
    expect(visualHash(0)).toBe(0);
    expect(blendColour(0x000000, 0xff8001, 0.5)).toBe(0x804001);
    expect(pulseFactor(visual({ pulseSpeed: 1, pulseAmount: 0.5 }), (Math.PI / 2) * 10)).toBeCloseTo(1.5, 9);
    expect(pulseFactor(visual({ pulseSpeed: 0, pulseAmount: 0.5 }), 5)).toBe(1);
  });

  it("energy orb: glow, inner glow, core and white centre", () => {
    const prims = drawProjectileVisual(visual(), 10, 20, 0, 0, []);
    expect(prims).toEqual([
      { kind: "circle", x: 10, y: 20, r: 10, color: 0x0000ff, alpha: 0.2 },
      { kind: "circle", x: 10, y: 20, r: 6.5, color: 0x0000ff, alpha: 0.4 },
      { kind: "circle", x: 10, y: 20, r: 4, color: 0xff0000, alpha: 1 },
      { kind: "circle", x: 10, y: 20, r: 1.6, color: 0xffffff, alpha: 0.8 },
    ]);
  });

  it("missile tip sits 3c ahead along the heading", () => {
    const [dart] = drawProjectileVisual(visual({ style: "missile" }), 0, 0, Math.PI / 2, 0, []);
    expect(dart.kind).toBe("poly");
    if (dart.kind === "poly") { expect(dart.points[0]).toBeCloseTo(0, 9); expect(dart.points[1]).toBeCloseTo(12, 9); }
  });

  it("glow-fade trail skips tiny radii and blends secondary to primary; one point draws no trail", () => {
    const trail = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 2, y: 0 }, { x: 3, y: 0 }];
    const prims = drawProjectileVisual(visual({ style: "none" }), 0, 0, 0, 0, trail);
    // k = 0 has radius 0 and is skipped
    expect(prims.map((p) => (p.kind === "circle" ? p.r : -1))).toEqual([0.75, 1.5, 2.25]);
    expect(prims[1]).toMatchObject({ color: blendColour(0x0000ff, 0xff0000, 0.5), alpha: 0.25 });
    expect(drawProjectileVisual(visual({ style: "none" }), 0, 0, 0, 0, trail.slice(0, 1))).toEqual([]);
  });

  it("ribbon skips segments under 0.1 px; particle trails are capped", () => {
    const trail = [{ x: 0, y: 0 }, { x: 0.05, y: 0 }, { x: 5, y: 0 }];
    expect(drawProjectileVisual(visual({ style: "none", trailStyle: "ribbon" }), 0, 0, 0, 0, trail)).toHaveLength(1);
    expect(drawProjectileVisual(visual({ style: "none", trailStyle: "particle_stream", particleCount: 50 }), 0, 0, 0, 3, trail)).toHaveLength(3);
    const long = Array.from({ length: 40 }, (_, i) => ({ x: i, y: 0 }));
    expect(drawProjectileVisual(visual({ style: "none", trailStyle: "spark_scatter", particleCount: 50 }), 0, 0, 0, 3, long)).toHaveLength(20);
  });

  it("trail history keeps the newest points and forgets dead projectiles", () => {
    const h = new TrailHistory();
    for (let i = 0; i < 6; i++) h.push(1, i, 0, 4);
    expect(h.push(1, 6, 0, 4).map((p) => p.x)).toEqual([3, 4, 5, 6]);
    h.push(2, 0, 0, 4);
    h.retain(new Set([2]));
    expect(h.size).toBe(1);
  });
});
