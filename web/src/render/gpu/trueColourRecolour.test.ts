import { describe, expect, it } from "vitest";
import { DEFAULT_RECOLOUR, hsvToRgb, recolourFragment, rgbToHsv, type RecolourParams } from "./trueColourRecolour";

const p = (over: Partial<RecolourParams> = {}): RecolourParams => ({ ...DEFAULT_RECOLOUR, ...over });
const band = (code: number, shadow = 0, classWeight = 0) => [(code * 50) / 255, (shadow * 50) / 255, classWeight];
const close = (got: number[] | null, want: number[]) => {
  expect(got).not.toBeNull();
  want.forEach((v, i) => expect(got![i]).toBeCloseTo(v, 4));
};
const grey = [0.5, 0.5, 0.5, 1];

describe("true-colour recolour", () => {
  it.each([
    ["no cast shadow discards", 0, 1, null],
    ["level 1", 1, 1, 26],
    ["level 3", 3, 1, 39],
    ["levels above 4 draw as 4", 5, 1, 45],
    ["faded", 2, 0.5, 33 / 2],
  ])("a clear texel is shadow only: %s", (_n, level, alpha, want) => {
    const f = recolourFragment([0, 0, 0, 0.01], band(1, level as number), p({ alpha: alpha as number }));
    if (want === null) expect(f).toBeNull();
    else close(f, [0, 0, 0, (want as number) / 255]);
  });

  it.each([
    ["no team known: as authored, tinted", grey, band(2), { noTeam: true, tint: [1, 0.5, 1] as const }, [0.5, 0.25, 0.5, 1]],
    ["neutral band without adjustments", [0.2, 0.4, 0.6, 1], band(0), {}, [0.2, 0.4, 0.6, 1]],
    ["neutral band with value lowered", [0.2, 0.4, 0.6, 1], band(0), { satVal: [0, -0.3] as const }, [0.1, 0.2, 0.3, 1]],
    ["secondary team colour on grey", grey, band(2), { teamSecondary: [1, 0, 0] as const }, [0.5 ** 1.1, 0.5 ** 1.1 * 0.45, 0.5 ** 1.1 * 0.45, 1]],
    ["code 3 takes the tertiary colour", grey, band(3), { teamSecondary: [1, 0, 0] as const, teamTertiary: [0, 0, 1] as const }, [0.5 ** 1.1 * 0.45, 0.5 ** 1.1 * 0.45, 0.5 ** 1.1, 1]],
    ["a dark team colour counts as value 0.25", grey, band(1), { teamSecondary: [0, 0, 0] as const }, [0.5 ** 1.1 * 0.625, 0.5 ** 1.1 * 0.625, 0.5 ** 1.1 * 0.625, 1]],
    ["bright authored texels sparkle towards white", [1, 1, 1, 1], band(1), { teamSecondary: [1, 0, 0] as const }, [1, 0.45 + 0.55 * 0.35, 0.45 + 0.55 * 0.35, 1]],
    ["the class overlay by luma within the class range", grey, band(0, 0, 1), { classPlateHue: 100, classHue: 20 }, [0.22, 0.44, 0.22, 1]],
    ["a half class weight mixes halfway", grey, band(0, 0, 0.5), { classPlateHue: 100, classHue: 20 }, [0.36, 0.47, 0.36, 1]],
    ["a narrow class range saturates t", grey, band(0, 0, 1), { classPlateHue: 240, rangeC: [0, 100] as const }, [0.375, 0.375, 0.75, 1]],
    ["a premultiplied texel is un-premultiplied, then premultiplied again", [0.25, 0.25, 0.25, 0.5], band(0), {}, [0.25, 0.25, 0.25, 0.5]],
  ])("%s", (_n, colour, b, over, want) => {
    close(recolourFragment(colour, b, p(over)), want);
  });

  it("HSV round trips and wraps the hue", () => {
    close(hsvToRgb(...rgbToHsv([0.2, 0.7, 0.4])), [0.2, 0.7, 0.4]);
    close(hsvToRgb(1 + 1 / 3, 1, 1), [0, 1, 0]);
    expect(rgbToHsv([0, 0, 0])).toEqual([0, 0, 0]);
  });
});
