import { describe, expect, it } from "vitest";
import { offsetFromPreview, previewLayout, previewMarker, toggledLight, withPreset } from "./lightPanelRules";
import { DEFAULT_LIGHT, LIGHT_PRESETS } from "./model";

describe("light controls", () => {
  it("switching on starts from the default light and keeps an earlier look; off keeps the look", () => {
    expect(toggledLight(undefined)).toEqual({ ...DEFAULT_LIGHT, enabled: true });
    const off = { ...DEFAULT_LIGHT, radius: 500, enabled: false };
    expect(toggledLight(off)).toEqual({ ...off, enabled: true });
    expect(toggledLight({ ...off, enabled: true })).toEqual(off);
  });

  it("a preset keeps the light's place and switch", () => {
    const light = { ...DEFAULT_LIGHT, enabled: true, offsetX: 12, offsetY: -8 };
    const spot = withPreset(light, LIGHT_PRESETS.find((p) => p.name === "Cool Spotlight")!);
    expect(spot).toMatchObject({ enabled: true, offsetX: 12, offsetY: -8, type: "spot", color: "#87CEEB", coneAngle: Math.PI / 6 });
  });
});

describe("offset preview", () => {
  it("fits the drawn, rotated object and maps clicks to world offsets and back", () => {
    const layout = previewLayout({ scale: 1, scaleX: 2, scaleY: 1, rotation: 0 }, 100, 50, 1, 160);
    // 200 x 50 world units across 80% of 160 px
    expect(layout.factor).toBeCloseTo(0.64);
    expect(layout.imageWidth).toBeCloseTo(128);
    expect(offsetFromPreview(32, -16, layout)).toEqual({ offsetX: 50, offsetY: -25 });
    expect(previewMarker({ offsetX: 50, offsetY: -25 }, layout)).toEqual({ x: 32, y: -16 });
  });

  it("a quarter turn fits the object's height across the preview", () => {
    const layout = previewLayout({ scale: 1, rotation: Math.PI / 2 }, 100, 400, 0.5, 100);
    expect(layout.factor).toBeCloseTo(80 / 200);
  });

  it("an image of no size gives a usable layout", () => {
    expect(Number.isFinite(previewLayout({ scale: 1, rotation: 0 }, 0, 0, 1, 160).factor)).toBe(true);
  });
});
