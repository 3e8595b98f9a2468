import { describe, expect, it } from "vitest";
import { minimapMarkers, type MinimapBody, type MinimapMarkerInput } from "./minimapMarkers";
import { draggedPosition, toolPanelAccent, toolPanelBodyMaxHeight, toolPanelPosition } from "./toolPanelFrame";

describe("tool panel frame placement", () => {
  const win = { width: 1280, height: 720 };
  it.each([
    ["the default beside the right edge", { x: -1, y: -1 }, 340, { x: 925, y: 60 }],
    ["a stored position", { x: 200, y: 300 }, 340, { x: 200, y: 300 }],
    ["a stored position with one negative coordinate falls back to the default", { x: 200, y: -1 }, 340, { x: 925, y: 60 }],
    ["clamped to the right for a wide panel", { x: 1200, y: 300 }, 480, { x: 790, y: 300 }],
    ["clamped below and left", { x: 0, y: 700 }, 340, { x: 10, y: 640 }],
  ])("%s", (_, stored, width, shown) => expect(toolPanelPosition(stored, win, width)).toEqual(shown));

  it("keeps the default y at 60 unless the window is short", () => {
    expect(toolPanelPosition({ x: -1, y: -1 }, { width: 800, height: 450 })).toEqual({ x: 445, y: 35 });
  });

  it("drags within x 0 .. width − 100 and y 0 .. height − 50", () => {
    expect(draggedPosition({ x: 100, y: 100 }, { x: 5000, y: -500 }, win)).toEqual({ x: 1180, y: 0 });
    expect(draggedPosition({ x: 100, y: 100 }, { x: -500, y: 5000 }, win)).toEqual({ x: 0, y: 670 });
    expect(toolPanelBodyMaxHeight(720)).toBe(526);
    expect(toolPanelAccent("map")).toBe("#3b82f6");
  });
});

describe("minimap markers", () => {
  const body = (over: Partial<MinimapBody>): MinimapBody => ({ x: 1, y: 1, alive: true, friend: false, losVisible: true, stealthed: false, distance: 100, ...over });
  const input = (over: Partial<MinimapMarkerInput>): MinimapMarkerInput => ({
    pixelsPerTile: 2, now: 0, spectating: false, antiStealthDistance: -1, bodies: [], remotes: [], ownTeamId: 0, flags: [], player: null, ...over,
  });
  const colours = (i: MinimapMarkerInput) => minimapMarkers(i).map((m) => m.colour);

  it("shows enemies out of sight only when spectating, and stealthed enemies by the anti-stealth distance", () => {
    const hidden = body({ losVisible: false });
    expect(colours(input({ bodies: [hidden, body({ friend: true, losVisible: false }), body({ alive: false })] }))).toEqual(["#22c55e"]);
    expect(colours(input({ bodies: [hidden], spectating: true }))).toEqual(["#ef4444"]);
    const sneaky = body({ stealthed: true, distance: 100 });
    expect([-1, 0, 99, 100].map((d) => colours(input({ bodies: [sneaky], antiStealthDistance: d })).length)).toEqual([1, 0, 0, 1]);
  });

  it("takes the vehicle's radar colour, hides at −2, and marks highlighted players larger in their own shape", () => {
    const markers = minimapMarkers(input({
      bodies: [body({ vehicle: { enemyRadarColor: 0x0000ff } }), body({ vehicle: { enemyRadarColor: -2 } }), body({ name: "Ann" })],
      highlights: new Map([["ann", { colour: "#ffe500", shape: "star" }]]),
    }));
    expect(markers.map((m) => [m.colour, m.shape, m.size])).toEqual([["#0000ff", "dot", 3.6], ["#ffe500", "star", 3.6 * 1.8]]);
  });

  it("fades remote players by update age, hides other teams out of sight, and draws flags and the player", () => {
    const markers = minimapMarkers(input({
      now: 2600 + 4000,
      remotes: [
        { x: 0, y: 0, teamId: 0, lastUpdateTime: 4200, visible: false }, // 2400 ms: half opacity
        { x: 0, y: 0, teamId: 1, lastUpdateTime: 6000, visible: true },
        { x: 0, y: 0, teamId: 1, lastUpdateTime: 6000, visible: false },
        { x: 0, y: 0, teamId: 0, lastUpdateTime: 3000, visible: true }, // 3600 ms: gone
      ],
      flags: [{ x: 5, y: 5, own: true }],
      player: { x: 9, y: 9 },
    }));
    expect(markers.map((m) => [m.colour, +m.opacity.toFixed(2)])).toEqual([["#00e0e0", 0.5], ["#ff6b6b", 1], ["#22c55e", 1], ["#4ade80", 1]]);
    expect(markers.at(-1)).toMatchObject({ outline: "#ffffff", size: 3.6 * 1.1 });
    expect(minimapMarkers(input({ now: 700, flags: [{ x: 5, y: 5, own: false }] }))[0]).toMatchObject({ colour: "#ffffff", size: 3.6 * 1.2 });
  });
});
