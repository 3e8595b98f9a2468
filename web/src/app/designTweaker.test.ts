import { describe, expect, it } from "vitest";
import {
  clampPanelPosition,
  defaultTweakValues,
  loadTweakValues,
  tweakCssProperties,
  tweakExport,
} from "./designTweaker";

describe("layout tweaker values", () => {
  it("lays stored values over the defaults, clamping and dropping what does not fit", () => {
    const values = loadTweakValues({ "veh-sidebar-w": 9999, "sk-label-fs": 14, "bogus-key": 3, "veh-sounds-pct": "50" });
    expect(values["veh-sidebar-w"]).toBe(400);
    expect(values["sk-label-fs"]).toBe(14);
    expect(values["veh-sounds-pct"]).toBe(42);
    expect(values).not.toHaveProperty("bogus-key");
    expect(loadTweakValues("not an object")).toEqual(defaultTweakValues());
  });

  it("exports only changed values, or all when nothing changed", () => {
    const defaults = defaultTweakValues();
    expect(tweakExport(defaults)).toEqual(defaults);
    expect(tweakExport({ ...defaults, "veh-sidebar-w": 300 })).toEqual({ "veh-sidebar-w": 300 });
  });

  it("names style properties with the --dt- prefix and the unit", () => {
    const props = new Map(tweakCssProperties(defaultTweakValues()));
    expect(props.get("--dt-veh-sidebar-w")).toBe("280px");
    expect(props.get("--dt-veh-sounds-pct")).toBe("42%");
  });

  it("keeps the panel inside the window", () => {
    const viewport = { width: 1000, height: 700 };
    const panel = { width: 320, height: 400 };
    expect(clampPanelPosition({ x: 2000, y: -50 }, viewport, panel)).toEqual({ x: 680, y: 0 });
    expect(clampPanelPosition({ x: 100, y: 900 }, viewport, panel)).toEqual({ x: 100, y: 300 });
  });
});
