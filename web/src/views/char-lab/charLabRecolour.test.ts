import { describe, expect, it } from "vitest";
import { recolourFragment, rgbToHsv, DEFAULT_RECOLOUR, type RecolourParams } from "../../render/gpu/trueColourRecolour";
import { charLabRecolourParams, CLASS_HUE_PRESETS, hexColour, INITIAL_RECOLOUR, TEAM_PRESETS } from "./charLabRecolour";

const full = (p: ReturnType<typeof charLabRecolourParams>, noTeam = false): RecolourParams => ({ ...DEFAULT_RECOLOUR, ...p, noTeam });

describe("character lab recolouring", () => {
  it("takes the set's ranges and plate hue, the lab's team colours, class hue (% of a turn) and shifts", () => {
    const collective = TEAM_PRESETS.find(([n]) => n === "Collective")![1];
    const p = charLabRecolourParams({ colors: collective, classHue: 50, sat: -30, val: 20, noTeam: false }, { classPlateHue: 30, classHue: 99, rangeC: [10, 200] });
    expect(p).toMatchObject({ classPlateHue: 30, rangeC: [10, 200], classHue: 180, satVal: [-0.3, 0.2], teamPrimary: [0x30 / 255, 0, 0], teamSecondary: [0x80 / 255, 0, 0], teamTertiary: [1, 0, 0] });
    expect(charLabRecolourParams({ ...INITIAL_RECOLOUR, classHue: 250, sat: -400, val: NaN }, undefined)).toMatchObject({ classHue: 360, satVal: [-1, -1] });
    expect([hexColour("#00FF00"), hexColour("green"), hexColour("#12345")]).toEqual([0x00ff00, 0, 0]);
  });

  it("a team-banded pixel takes the preset's hue, a class plate the class hue; no team draws the art as authored", () => {
    const grey = [0.5, 0.5, 0.5, 1];
    const teamBand = [100 / 255, 0, 0, 1];
    const plateBand = [0, 0, 1, 1];
    const titan = charLabRecolourParams(INITIAL_RECOLOUR, undefined);
    expect(rgbToHsv(recolourFragment(grey, teamBand, full(titan))!.slice(0, 3) as [number, number, number])[0]).toBeCloseTo(1 / 3, 5);
    const collective = charLabRecolourParams({ ...INITIAL_RECOLOUR, colors: TEAM_PRESETS[1][1] }, undefined);
    expect(rgbToHsv(recolourFragment(grey, teamBand, full(collective))!.slice(0, 3) as [number, number, number])[0]).toBeCloseTo(0, 5);
    const engineer = CLASS_HUE_PRESETS.find(([n]) => n === "Engineer")!;
    const plate = charLabRecolourParams({ ...INITIAL_RECOLOUR, classHue: engineer[1], sat: engineer[2] }, { classPlateHue: 0 });
    expect(rgbToHsv(recolourFragment(grey, plateBand, full(plate))!.slice(0, 3) as [number, number, number])[0]).toBeCloseTo(0.5, 5);
    expect(recolourFragment(grey, teamBand, full(titan, true))).toEqual(grey);
  });
});
