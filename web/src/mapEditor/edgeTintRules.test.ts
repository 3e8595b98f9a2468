import { describe, expect, it } from "vitest";
import { applyToAllEdges, clickEdge, setEdgeField, sliderShown, toggleEdge, edgeTint } from "./edgeTintRules";
import { DEFAULT_EDGE_TINT } from "./model";

describe("edge tint grid", () => {
  it("a click picks an edge or drops it, keeping the picked order", () => {
    expect(clickEdge(["north"], "east")).toEqual(["north", "east"]);
    expect(clickEdge(["north", "east"], "north")).toEqual(["east"]);
  });

  it("a double-click switches an edge, a missing one starting from the default tint", () => {
    expect(toggleEdge(undefined, "west")).toEqual({ west: { ...DEFAULT_EDGE_TINT, enabled: true } });
    const on = { west: { enabled: true, percentage: 40, hue: 10, saturation: 0.2, value: 0 } };
    expect(toggleEdge(on, "west").west).toEqual({ ...on.west, enabled: false });
  });

  it("a slider sets every picked edge and switches it on; Sat and Val are per cent of -1..1", () => {
    const tints = setEdgeField({ north: { enabled: false, percentage: 60, hue: 5, saturation: 0, value: 0 } }, ["north", "south"], "saturation", -50);
    expect(tints.north).toEqual({ enabled: true, percentage: 60, hue: 5, saturation: -0.5, value: 0 });
    expect(tints.south).toEqual({ ...DEFAULT_EDGE_TINT, enabled: true, saturation: -0.5 });
    expect(tints.east).toBeUndefined();
    expect(sliderShown(edgeTint(tints, "north"), "saturation")).toBe(-50);
    expect(setEdgeField(undefined, ["east"], "percentage", 70).east!.percentage).toBe(70);
  });

  it("Apply to All Edges copies the first picked edge to all four", () => {
    const north = { enabled: true, percentage: 30, hue: 90, saturation: 0.1, value: -0.2 };
    const all = applyToAllEdges({ north, east: { ...DEFAULT_EDGE_TINT } }, "north");
    expect(all).toEqual({ north, south: north, east: north, west: north });
    all.south!.hue = 0;
    expect(all.north!.hue).toBe(90);
  });
});
