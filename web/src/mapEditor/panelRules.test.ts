import { describe, expect, it } from "vitest";
import type { EditorObject } from "./model";
import {
  appliedScaleStatus,
  drawnSize,
  hsvPopupModel,
  initialPanelRect,
  lockedScale,
  movePanel,
  panelTitle,
  parseScaleFactor,
  resizePanel,
  rotationAfterButton,
  rotationFromDegrees,
  sameAssetLabel,
  sameAssetStatus,
  selectionBadge,
  shapePresetOf,
  sliderScaledStatus,
  toggleCorner,
} from "./panelRules";

const object = (id: string, extra: Partial<EditorObject> = {}): EditorObject => ({ id, assetId: "walls/big_tower_top.png", x: 0, y: 0, rotation: 0, scale: 1, ...extra });

describe("selection texts", () => {
  it("titles the window by count, asset name, or the fallback", () => {
    expect(panelTitle([object("a"), object("b")])).toBe("Editing 2 Objects");
    expect(panelTitle([object("a")])).toBe("big_tower_top");
    expect(panelTitle([object("a", { assetId: "" })])).toBe("Asset Modifier");
  });

  it("the badge shows the scaled opaque size for one object and a count for several", () => {
    const size = drawnSize(object("a", { scale: 2, scaleX: -1.5, scaleY: 0.5 }), { width: 40, height: 30 }, 0.5);
    expect(size).toEqual({ width: 60, height: 15 });
    expect(selectionBadge(1, size)).toEqual({ text: "60×15", tooltip: "Non-transparent bounds: 60×15 (scaled)" });
    expect(selectionBadge(3, size).text).toBe("3 selected");
  });

  it("the same-asset button cuts long names, the status names the asset", () => {
    expect(sameAssetLabel("walls/big_tower_top.png")).toBe("All big_towe…");
    expect(sameAssetLabel("crate.png")).toBe("All crate");
    expect(sameAssetStatus(4, "walls/crate.png")).toBe('Selected 4 objects of type "crate"');
    expect(sameAssetStatus(4, "walls/crate.png", 2)).toBe('Selected 4 objects of type "crate" frame 2');
  });
});

describe("transform", () => {
  it("the aspect lock keeps the ratio from either axis", () => {
    expect(lockedScale("x", 3, { scaleX: 2, scaleY: 1 }, true)).toEqual({ scaleX: 3, scaleY: 1.5 });
    expect(lockedScale("y", 3, { scaleX: 2, scaleY: 1 }, true)).toEqual({ scaleX: 6, scaleY: 3 });
    expect(lockedScale("x", 3, { scaleX: 2, scaleY: 1 }, false)).toEqual({ scaleX: 3, scaleY: 1 });
  });

  it.each([
    [0, 1, 0],
    [90, 1, Math.PI / 2],
    [45, 1, 1 + Math.PI / 4],
    [-45, 1, 1 - Math.PI / 4],
    [22, 1, 1 + Math.PI / 8],
    [-22, 1, 1 - Math.PI / 8],
  ] as const)("rotation button %d from %d", (button, from, to) => expect(rotationAfterButton(button, from)).toBeCloseTo(to));

  it("a typed rotation is whole degrees; text that is no number changes nothing", () => {
    expect(rotationFromDegrees("90.4")).toBeCloseTo(Math.PI / 2);
    expect(rotationFromDegrees("abc")).toBeNull();
  });
});

describe("bulk scale texts and entry", () => {
  it.each([
    ["1.5", 1.5],
    [" 2 ", 2],
    ["0", null],
    ["-1", null],
    ["", null],
    ["abc", null],
    ["Infinity", null],
  ] as const)("%j is %s", (text, factor) => expect(parseScaleFactor(text)).toBe(factor));

  it("reports what was scaled", () => {
    expect(sliderScaledStatus(3, false)).toBe("Scaled 3 objects");
    expect(sliderScaledStatus(3, true)).toBe("Scaled 3 objects (with positions)");
    expect(appliedScaleStatus(3, 1.5, true)).toBe("Scaled 3 objects by 1.5× (sizes + positions)");
    expect(appliedScaleStatus(2, 2, false)).toBe("Scaled 2 objects by 2× (sizes)");
  });
});

describe("collision shape", () => {
  it("names the preset a shape matches; absent corners count as not cut", () => {
    expect(shapePresetOf(undefined)).toBe("rectangle");
    expect(shapePresetOf({ ne: true, sw: true })).toBe("parallelogramSlash");
    expect(shapePresetOf({ nw: true, ne: true, se: true, sw: true })).toBe("diamond");
    expect(shapePresetOf({ nw: true })).toBeNull();
  });

  it("a corner toggle gives a full record", () => {
    expect(toggleCorner({ ne: true }, "nw")).toEqual({ nw: true, ne: true, se: false, sw: false });
    expect(toggleCorner({ ne: true }, "ne")).toEqual({ nw: false, ne: false, se: false, sw: false });
  });
});

describe("the window", () => {
  it("opens at (width - 360, 80) with 320 x 660", () => expect(initialPanelRect(1400)).toEqual({ x: 1040, y: 80, width: 320, height: 660 }));

  it("resizing stays within 280 x 400 and 600 x 1000", () => {
    const r = initialPanelRect(1400);
    expect(resizePanel(r, -500, -500)).toMatchObject({ width: 280, height: 400 });
    expect(resizePanel(r, 900, 900)).toMatchObject({ width: 600, height: 1000 });
    expect(resizePanel(r, 10, 20)).toMatchObject({ width: 330, height: 680 });
  });

  it("moving keeps the title bar reachable", () => {
    const r = initialPanelRect(1400);
    const viewport = { width: 1400, height: 900 };
    expect(movePanel(r, -100, 50, viewport)).toMatchObject({ x: 940, y: 130 });
    expect(movePanel(r, 5000, 5000, viewport)).toMatchObject({ x: 1360, y: 860 });
    expect(movePanel(r, -5000, -5000, viewport)).toMatchObject({ x: 40 - 320, y: 0 });
  });
});

describe("HSV popup", () => {
  it("hue in degrees, saturation and value in per cent, 80 px above the selection but not above 60", () => {
    expect(hsvPopupModel("hue", 12.4, { x: 300, y: 400 })).toEqual({ label: "HUE", min: -180, max: 180, step: 1, value: 12.4, display: "12°", left: 300, top: 320 });
    expect(hsvPopupModel("saturation", 1.25, { x: 10, y: 100 })).toMatchObject({ label: "SAT", min: 0, max: 2, step: 0.01, display: "125%", top: 60 });
    expect(hsvPopupModel("value", 0.5, { x: 10, y: 100 })).toMatchObject({ label: "VAL", display: "50%" });
  });
});
