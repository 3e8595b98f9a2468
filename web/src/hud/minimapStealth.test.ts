import { describe, expect, it } from "vitest";
import { minimapMarkers, type MinimapBody, type MinimapMarkerInput } from "./minimapMarkers";
import { antiStealthDistanceOf, markHighlights } from "./minimapRules";

const enemy = (distance: number, stealthed = true): MinimapBody => ({ x: 100, y: 100, alive: true, friend: false, losVisible: true, stealthed, distance, name: "Shade" });
const input = (over: Partial<MinimapMarkerInput>): MinimapMarkerInput => ({
  pixelsPerTile: 2, now: 0, spectating: false, antiStealthDistance: 0, bodies: [], remotes: [], ownTeamId: null, flags: [], player: null, ...over,
});

describe("minimap stealth and marks", () => {
  it.each([
    [[], 0],
    [[{ antiStealthDistance: 0 }, { antiStealthDistance: 200 }, { antiStealthDistance: 120 }], 200],
    [[{ antiStealthDistance: 300 }, { antiStealthDistance: -1 }], -1],
    [[{ name: "no field" }], 0],
  ])("active utilities %j give anti-stealth distance %d", (utilities, distance) => {
    expect(antiStealthDistanceOf(utilities)).toBe(distance);
  });

  it("shows a stealthed enemy only inside the player's anti-stealth distance", () => {
    const shown = (distance: number, anti: number) => minimapMarkers(input({ bodies: [enemy(distance)], antiStealthDistance: anti })).length;
    expect(shown(150, 200)).toBe(1);
    expect(shown(250, 200)).toBe(0);
    expect(shown(10, 0)).toBe(0);
    expect(shown(5000, -1)).toBe(1);
    expect(minimapMarkers(input({ bodies: [enemy(5000, false)], antiStealthDistance: 0 }))).toHaveLength(1);
  });

  it("draws a marked player in its mark's shape and colour, larger", () => {
    const highlights = markHighlights(["Shade"], { Shade: { shape: "star", color: "#ff2fa0" } });
    const [plain] = minimapMarkers(input({ bodies: [enemy(0, false)] }));
    const [marked] = minimapMarkers(input({ bodies: [enemy(0, false)], highlights }));
    expect(marked).toMatchObject({ shape: "star", colour: "#ff2fa0" });
    expect(marked.size).toBeCloseTo(plain.size * 1.8);
  });

  it("colours own flags green and others red outside the white blink", () => {
    const flags = minimapMarkers(input({ now: 100, flags: [{ x: 0, y: 0, own: true }, { x: 5, y: 5, own: false }] }));
    expect(flags.map((f) => f.colour)).toEqual(["#22c55e", "#ef4444"]);
    expect(minimapMarkers(input({ now: 700, flags: [{ x: 0, y: 0, own: true }] }))[0].colour).toBe("#ffffff");
  });
});
