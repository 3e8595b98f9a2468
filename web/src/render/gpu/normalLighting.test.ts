import { describe, expect, it } from "vitest";
import { DEFAULT_NORMAL_LIGHTING, normalLitFragment, type NormalLighting } from "./normalLighting";

const o = (over: Partial<NormalLighting> = {}): NormalLighting => ({
  ...DEFAULT_NORMAL_LIGHTING, sunDir: [0, 0, 1], sunColor: [1, 1, 1], ambient: [0.2, 0.2, 0.2], specStrength: 0.5, specPower: 8, ...over,
});
const flat = [0.5, 0.5, 1, 1];
const d = [0.5, 0.5, 0.5, 1];
const close = (got: number[] | null, want: number[]) => {
  expect(got).not.toBeNull();
  want.forEach((v, i) => expect(got![i]).toBeCloseTo(v, 4));
};

describe("normal-lit fragments", () => {
  it.each([
    ["no normal map: diffuse × fade, alpha × uAlpha", null, { fade: 0.5, alpha: 0.8 }, [0.2, 0.2, 0.2, 0.8]],
    ["a normal texel with alpha below one half is unlit", [0.5, 0.5, 1, 0.4], { fade: 0.5 }, [0.25, 0.25, 0.25, 1]],
    ["a flat normal under an overhead sun: ambient + diffuse + specular", flat, {}, [1.1, 1.1, 1.1, 1]],
    ["without the sun only the ambient", flat, { sunEnable: false }, [0.1, 0.1, 0.1, 1]],
    ["lit colour is clamped to 1.6", flat, { sunColor: [5, 5, 5] }, [1.6, 1.6, 1.6, 1]],
    ["fade darkens the lit colour, not the alpha", flat, { fade: 0.5 }, [0.55, 0.55, 0.55, 1]],
    // a light straight above the fragment at its radius: d = 1, attenuation 2 / 7
    ["a point light", flat, { sunEnable: false, lights: [{ x: 8, y: 4, heightPx: 10, radiusPx: 10, colour: [1, 0, 0], intensity: 2 }] }, [0.1 + 0.5 * (2 / 7) + 0.5 * 0.6 * (2 / 7), 0.1, 0.1, 1]],
  ])("%s", (_n, normal, over, want) => {
    close(normalLitFragment(d, normal, [0.5, 0.25], [16, 16], o(over as Partial<NormalLighting>)), want);
  });

  it("green flips with uFlipG and the normal strength tilts the normal", () => {
    const up = [0.5, 1, 0.5, 1]; // normal (0, 1, 0): towards +y
    const light = { sunDir: [0, 1, 0] as const, ambient: [0, 0, 0] as const, specStrength: 0 };
    expect(normalLitFragment(d, up, [0, 0], [1, 1], o(light))![0]).toBeCloseTo(0.5);
    expect(normalLitFragment(d, up, [0, 0], [1, 1], o({ ...light, flipG: true }))![0]).toBeCloseTo(0);
    const tilted = [0.75, 0.5, 1, 1];
    const weak = normalLitFragment(d, tilted, [0, 0], [1, 1], o({ sunDir: [1, 0, 0], ambient: [0, 0, 0], specStrength: 0, normalStrength: 0 }))![0];
    const strong = normalLitFragment(d, tilted, [0, 0], [1, 1], o({ sunDir: [1, 0, 0], ambient: [0, 0, 0], specStrength: 0, normalStrength: 3 }))![0];
    expect(weak).toBeCloseTo(0);
    expect(strong).toBeGreaterThan(0.4);
  });

  it("only six point lights count; a nearly clear diffuse texel discards", () => {
    const light = { x: 0, y: 0, heightPx: 10, radiusPx: 10, colour: [1, 1, 1] as const, intensity: 0.1 };
    const six = normalLitFragment(d, flat, [0, 0], [1, 1], o({ sunEnable: false, lights: Array(6).fill(light) }))!;
    const eight = normalLitFragment(d, flat, [0, 0], [1, 1], o({ sunEnable: false, lights: Array(8).fill(light) }))!;
    expect(eight[0]).toBeCloseTo(six[0]);
    expect(normalLitFragment([0, 0, 0, 0.009], flat, [0, 0], [1, 1], o())).toBeNull();
  });
});
