import { describe, expect, it } from "vitest";
import { fittingZoom, previewFrameInterval, steppedZoom, tintPreviewPixels } from "./graphicPreview";

const pixel = (r: number, g: number, b: number, a = 255) => new Uint8ClampedArray([r, g, b, a]);
const none = { hue: 0, saturation: 0, value: 0, lightPermutation: -1 };

describe("graphic preview colours", () => {
  it("leaves pixels alone without a shift or a light permutation, and never touches transparent ones", () => {
    const data = pixel(10, 20, 30);
    tintPreviewPixels(data, none);
    expect([...data]).toEqual([10, 20, 30, 255]);
    const clear = pixel(10, 20, 30, 0);
    tintPreviewPixels(clear, { ...none, hue: 40, lightPermutation: 0 });
    expect([...clear]).toEqual([10, 20, 30, 0]);
  });

  it("turns red to green by a hue step of 120 / 2.83 and raises value by a hundredth per step", () => {
    const data = pixel(200, 0, 0);
    tintPreviewPixels(data, { ...none, hue: 120 / 2.83 });
    expect([...data]).toEqual([0, 200, 0, 255]);
    const brighter = pixel(100, 100, 100);
    tintPreviewPixels(brighter, { ...none, value: 20 });
    expect([...brighter].slice(0, 3)).toEqual([151, 151, 151]);
  });

  it.each([
    // p, input, output: white band at full strength with the 0.3 floor, red band, blue band, band end
    [0, [0, 0, 0], [54, 54, 54]],
    [24, [0, 0, 0], [54, 0, 0]],
    [72, [255, 255, 255], [255, 255, 255]],
    [72, [0, 0, 0], [0, 14, 54]],
    [23, [0, 0, 0], [0, 0, 0]],
    [96, [5, 5, 5], [5, 5, 5]],
  ])("light permutation %i turns %o into %o", (p, input, output) => {
    const data = pixel(input[0], input[1], input[2]);
    tintPreviewPixels(data, { ...none, lightPermutation: p });
    expect([...data].slice(0, 3)).toEqual(output);
  });
});

describe("graphic preview timing and zoom", () => {
  it.each([
    [5, 7, 50],
    [0, 7, 70],
    [0, 0, 100],
    [2, 0, 30],
  ])("item time %i, sprite time %i: a frame every %i ms", (item, sprite, ms) => {
    expect(previewFrameInterval(item, sprite)).toBe(ms);
  });

  it("fits a frame into the box with the largest zoom step and steps from there", () => {
    expect(fittingZoom({ width: 40, height: 20 }, { width: 180, height: 180 })).toBe(4);
    expect(fittingZoom({ width: 2000, height: 20 }, { width: 180, height: 180 })).toBe(0.25);
    expect(steppedZoom(4, true)).toBe(6);
    expect(steppedZoom(4, false)).toBe(3);
    expect(steppedZoom(8, true)).toBe(8);
  });
});
