import { describe, expect, it } from "vitest";
import {
  DAY_NIGHT_PERIOD_MS, dayNightTint, glowCircles, healthColour, impactAngle, pointLightLook, nameplateColours, readShieldAlpha, recordShieldHit, shieldLook, type ShieldHit,
} from "./lightingRules";

const rgb = (c: number) => [(c >> 16) & 255, (c >> 8) & 255, c & 255];
const store = (v: Record<string, string>) => ({ getItem: (k: string) => v[k] ?? null });

describe("day-night tint", () => {
  it.each([
    ["midnight at full strength", 0, 0, 1, [64, 77, 140]],
    ["noon at full strength", 0, 0.5, 1, [255, 250, 242]],
    ["noon at the layer's strength", 0, 0.5, 0.85, [255, 251, 244]],
    ["strength 0 leaves the view alone", 0, 0, 0, [255, 255, 255]],
    ["half a period later is noon", DAY_NIGHT_PERIOD_MS / 2, 0, 1, [255, 250, 242]],
    ["a time before zero wraps into the cycle", -DAY_NIGHT_PERIOD_MS / 2, 0, 1, [255, 250, 242]],
  ])("%s", (_n, t, phase, strength, want) => {
    expect(rgb(dayNightTint(t, phase, strength))).toEqual(want);
  });

  it("dusk sits between night and day and is continuous at the half", () => {
    // b = 0.5 exactly at a quarter cycle: the night half's end equals the day half's start
    const q = rgb(dayNightTint(DAY_NIGHT_PERIOD_MS / 4, 0, 1));
    expect(q).toEqual([255, 217, 179]);
    const after = rgb(dayNightTint(DAY_NIGHT_PERIOD_MS / 4 + 1, 0, 1));
    for (let i = 0; i < 3; i++) expect(Math.abs(after[i] - q[i])).toBeLessThanOrEqual(1);
  });

});

describe("energy shield look", () => {
  it.each([
    ["empty and unhit is invisible", 0, { visible: false, alpha: 0, tint: 0xff5a4a, frame: 0, scale: 0.7 }],
    ["full is green, opaque, last frame", 1, { visible: true, alpha: 1, tint: 0x66ff88, frame: 8, scale: 1 }],
    ["half is yellow", 0.5, { visible: true, alpha: expect.closeTo(0.725), tint: 0xffe066, frame: 4, scale: expect.closeTo(0.85) }],
    ["a sixth mixes red halfway to yellow", 1 / 6, { visible: true, tint: 0xff9d58, frame: 1 }],
  ])("%s", (_n, f, want) => {
    expect(shieldLook([], f, 1000, 8)).toMatchObject(want);
  });

  it("a fresh hit flashes white at its side even on an empty shield, fading over 280 ms", () => {
    const hits: ShieldHit[] = [];
    recordShieldHit(hits, 1000, 1.2, 1);
    const fresh = shieldLook(hits, 0, 1000, 8);
    expect(fresh).toMatchObject({ visible: true, tint: 0xffffff, flash: 1, flashAngle: 1.2 });
    expect(fresh.alpha).toBeCloseTo(0.85);
    expect(fresh.scale).toBeCloseTo(0.8);
    expect(shieldLook(hits, 0.5, 1140, 8).flash).toBeCloseTo(0.25);
    expect(shieldLook(hits, 0.5, 1300, 8)).toMatchObject({ flash: 0, tint: 0xffe066 });
    expect(hits).toHaveLength(1);
    shieldLook(hits, 0.5, 1901, 8);
    expect(hits).toHaveLength(0);
  });

  it("a full shield 100 ms after a full-strength hit is opaque and close to white", () => {
    const hits: ShieldHit[] = [];
    recordShieldHit(hits, 1000, 0, 1);
    const look = shieldLook(hits, 1, 1100, 8);
    expect(look.alpha).toBe(1);
    // the flash (1 − 100/280)² ≈ 0.41 mixes the green 58 % towards white
    expect(look.tint).toBe(0xbfffcd);
  });

  it("the strongest recent hit decides; memory keeps six; strength is clamped", () => {
    const hits: ShieldHit[] = [];
    for (let i = 0; i < 8; i++) recordShieldHit(hits, 1000 + i, i, 0.1);
    expect(hits.map((h) => h.angle)).toEqual([2, 3, 4, 5, 6, 7]);
    recordShieldHit(hits, 1000, 9, 5);
    expect(hits[5].strength).toBe(1);
    expect(shieldLook(hits, 1, 1000, 8)).toMatchObject({ flash: 1, flashAngle: 9 });
  });

  it("the alpha override needs both ends finite", () => {
    expect(readShieldAlpha(store({ "ts.shieldAlpha": JSON.stringify({ empty: 0.2, full: 0.9 }) }))).toEqual({ empty: 0.2, full: 0.9 });
    for (const bad of ['{"empty":0.2}', '{"empty":"a","full":1}', "nope"]) expect(readShieldAlpha(store({ "ts.shieldAlpha": bad }))).toEqual({ empty: 0.45, full: 1 });
    expect(shieldLook([], 0, 0, 8, { empty: 0.2, full: 0.9 }).visible).toBe(false);
    expect(shieldLook([], 0.5, 0, 8, { empty: 0.2, full: 0.9 }).alpha).toBeCloseTo(0.55);
  });
});

describe("name-plate colour themes", () => {
  it("each theme has its own colours; unknown themes are vivid; monochrome is grey", () => {
    const themes = ["vivid", "muted", "pastel", "neon", "monochrome"].map(nameplateColours);
    expect(new Set(themes.map((t) => t.hpHigh)).size).toBe(5);
    expect(nameplateColours("sparkly")).toBe(nameplateColours("vivid"));
    expect(nameplateColours(undefined)).toBe(nameplateColours("vivid"));
    const mono = nameplateColours("monochrome");
    for (const c of [mono.hpHigh, mono.hpMid, mono.hpLow, mono.energy, mono.energyLow]) expect(new Set(rgb(c)).size).toBe(1);
  });

  it("health colour steps at 50 % and 25 %", () => {
    const c = nameplateColours("vivid");
    expect([0.51, 0.5, 0.26, 0.25, 0].map((f) => healthColour(c, f))).toEqual([c.hpHigh, c.hpMid, c.hpMid, c.hpLow, c.hpLow]);
  });
});

describe("impact side", () => {
  it.each([
    ["nearest shot wins", [{ x: 50, y: 0 }, { x: 0, y: -20 }], -Math.PI / 2],
    ["shots beyond reach give none", [{ x: 200, y: 0 }], null],
    ["no shots give none", [], null],
  ])("%s", (_n, pts, want) => {
    const a = impactAngle(0, 0, pts as { x: number; y: number }[]);
    if (want === null) expect(a).toBeNull();
    else expect(a).toBeCloseTo(want as number);
  });
});

describe("point lights", () => {
  it("the glow is 24 circles from the largest (transparent rim) to a faint core", () => {
    const c = glowCircles();
    expect(c).toHaveLength(24);
    expect(c[0]).toEqual({ radius: 128, alpha: 0 });
    expect(c[23].radius).toBeCloseTo(128 / 24);
    expect(c[23].alpha).toBeCloseTo((23 / 24) ** 2.2 * 0.12);
    for (let i = 1; i < 24; i++) expect(c[i].alpha).toBeGreaterThan(c[i - 1].alpha);
  });

  it.each([
    [{ radius: 128, intensity: 1 }, 1, 1],
    [{ radius: 72, intensity: 3 }, 0.5625, 2],
    [{ radius: 72, intensity: -1 }, 0.5625, 0],
  ])("light %o scales to %d with alpha %d", (l, scale, alpha) => {
    const look = pointLightLook({ x: 0, y: 0, colour: 0xff8800, ...l });
    expect(look).toEqual({ scale, alpha, tint: 0xff8800 });
  });
});
