import { describe, expect, it } from "vitest";
import {
  blendBrushDab, blendChannel, cpuSprayDab, mirrorSeamDab, seamlessEdgeDab, shiftHalf, techniqueDab, techniquePixel,
  type BlendMode, type Rgba,
} from "./brushKernels";
import { runBrushRequest, type BrushRequest } from "./brushProtocol";

const PARAMS = { strength: 1, hsvWeight: 0.5, edgeThreshold: 0.3, frequencyCutoff: 0.5 };

function image(width: number, height: number, pixel: (x: number, y: number) => [number, number, number, number]): Rgba {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set(pixel(x, y), (y * width + x) * 4);
  return { data, width, height };
}
const px = (img: Rgba, x: number, y: number) => Array.from(img.data.slice((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));

describe("blendChannel", () => {
  it.each<[BlendMode, number, number, number, number]>([
    ["multiply", 200, 100, 1, 78],
    ["normal", 200, 100, 0.5, 150],
    ["screen", 100, 100, 1, 161],
    ["add", 200, 100, 1, 255],
    ["overlay", 100, 200, 1, 157],
    ["overlay", 200, 100, 1, 188],
    ["multiply", 200, 100, 0, 200],
  ])("%s of %i by %i at weight %f is %i", (mode, base, blend, weight, expected) => {
    expect(blendChannel(mode, base, blend, weight)).toBe(expected);
  });
});

describe("blend brush on the CPU and worker paths", () => {
  const base = () => image(9, 9, () => [200, 200, 200, 255]);
  const blend = image(4, 4, () => [100, 100, 100, 40]);

  it("multiplies 200 by 100 to 78 at the centre and keeps alpha", () => {
    const cpu = base();
    blendBrushDab(cpu, blend, 4, 4, 3, 1, "multiply");
    expect(px(cpu, 4, 4)).toEqual([78, 78, 78, 255]);

    const worker = base();
    const request: BrushRequest = {
      type: "applyBlendBrush", id: 7,
      imageData: { data: worker.data.buffer as ArrayBuffer, width: 9, height: 9 },
      blendData: { data: blend.data.slice().buffer as ArrayBuffer, width: 4, height: 4 },
      params: { x: 4, y: 4, radius: 3, strength: 1, mode: "multiply" }, strokePoints: [],
    };
    const answer = runBrushRequest(request);
    expect(answer.type).toBe("result");
    expect(answer.id).toBe(7);
    const out = new Uint8ClampedArray(answer.imageData!.data);
    expect(Array.from(out.slice((4 * 9 + 4) * 4, (4 * 9 + 4) * 4 + 4))).toEqual([78, 78, 78, 255]);
    expect(Array.from(out)).toEqual(Array.from(cpu.data));
  });

  it("leaves pixels beyond the radius alone and clips the brush to the image", () => {
    const img = base();
    blendBrushDab(img, blend, 0, 0, 2, 1, "normal");
    expect(px(img, 3, 0)).toEqual([200, 200, 200, 255]);
    expect(px(img, 0, 0)).toEqual([100, 100, 100, 255]);
  });

  it("answers a malformed request with an error instead of throwing", () => {
    const answer = runBrushRequest({
      type: "applyBlendBrush", id: 3, imageData: { data: new ArrayBuffer(10), width: 2, height: 2 },
      blendData: null, params: { radius: 4, strength: 1 }, strokePoints: [],
    });
    expect(answer).toMatchObject({ type: "error", id: 3 });
    expect(answer.error).toMatch(/RGBA buffer/);
  });
});

describe("seamless-edge brush", () => {
  it("blends the left band of a dab at x 5 toward its partners at 236..251", () => {
    const img = image(256, 32, (x) => (x >= 236 && x <= 251 ? [255, 0, 0, 255] : [0, 0, 255, 255]));
    const before = img.data.slice();
    seamlessEdgeDab(img, 5, 16, { radius: 10, strength: 1, left: true, right: true, top: false, bottom: false });
    // Pixel x pulls toward partner 236 + x with weight (1 - d / 10): at the brush centre fully.
    expect(px(img, 5, 16)).toEqual([255, 0, 0, 255]);
    expect(px(img, 0, 16)[0]).toBe(Math.round(255 * 0.5));
    expect(px(img, 15, 16)[0]).toBe(0);
    for (let i = 0; i < before.length; i += 4) {
      const x = (i / 4) % 256;
      if (x > 15) expect(img.data[i]).toBe(before[i]);
    }
  });

  it("smooths at 0.3 x strength when the brush is away from every edge", () => {
    const img = image(64, 64, (x, y) => ((x + y) % 2 === 0 ? [200, 200, 200, 255] : [0, 0, 0, 255]));
    seamlessEdgeDab(img, 32, 32, { radius: 4, strength: 1, left: true, right: true, top: true, bottom: true });
    // (32, 32) is 200 and its four neighbours 0: 200 -> 200 - 0.3 x 200.
    expect(px(img, 32, 32)).toEqual([140, 140, 140, 255]);
    expect(px(img, 32, 37)).toEqual([0, 0, 0, 255]);
  });

  it("uses only the enabled directions", () => {
    const img = image(128, 128, (x) => (x > 100 ? [255, 255, 255, 255] : [0, 0, 0, 255]));
    const before = img.data.slice();
    seamlessEdgeDab(img, 2, 64, { radius: 5, strength: 1, left: false, right: false, top: true, bottom: true });
    // Not near the top or bottom, horizontal edges off: a smoothing of a flat area changes nothing.
    expect(Array.from(img.data)).toEqual(Array.from(before));
  });
});

describe("techniques", () => {
  it.each([
    ["normal-blend", [100, 100, 100], [200, 0, 50], 0.5, [150, 50, 75]],
    ["hard-light", [100, 100, 100], [200, 200, 200], 1, [188, 188, 188]],
    ["color-dodge", [100, 100, 100], [255, 0, 0], 1, [255, 100, 100]],
    ["color-burn", [100, 100, 100], [0, 255, 255], 1, [0, 100, 100]],
    ["frequency-separate", [10, 20, 30], [200, 200, 200], 1, [10, 20, 30]],
  ] as const)("%s", (technique, b, s, w, expected) => {
    expect(techniquePixel(technique, [...b], [...s], w, PARAMS).map(Math.round)).toEqual(expected);
  });

  it("luminance-match gives a black base the source colour and scales the others", () => {
    expect(techniquePixel("luminance-match", [0, 0, 0], [10, 20, 30], 1, PARAMS)).toEqual([10, 20, 30]);
    const out = techniquePixel("luminance-match", [100, 50, 0], [200, 100, 0], 1, PARAMS).map(Math.round);
    expect(out).toEqual([200, 100, 0]);
  });

  it("value-match keeps hue and saturation; hue-preserve keeps the hue", () => {
    expect(techniquePixel("value-match", [255, 0, 0], [0, 0, 128], 1, PARAMS)).toEqual([128, 0, 0]);
    expect(techniquePixel("hue-preserve", [255, 0, 0], [128, 128, 128], 1, PARAMS)).toEqual([128, 128, 128]);
  });

  it("edge-aware paints less across a strong edge than on a flat area", () => {
    const make = () => image(16, 16, (x) => (x < 8 ? [0, 0, 0, 255] : [255, 255, 255, 255]));
    const src = image(1, 1, () => [128, 0, 0, 255]);
    const edge = make();
    techniqueDab(edge, src, 8, 8, 3, 1, "edge-aware", PARAMS);
    const flat = make();
    techniqueDab(flat, src, 8, 8, 3, 1, "normal-blend", PARAMS);
    expect(px(edge, 8, 8)[1]).toBeGreaterThan(px(flat, 8, 8)[1]);
  });

  it("the CPU spray copies all four channels at full weight inside 90 % of the radius", () => {
    const img = image(8, 8, () => [0, 0, 0, 255]);
    cpuSprayDab(img, image(2, 2, () => [9, 8, 7, 6]), 4, 4, 3, 1);
    expect(px(img, 4, 4)).toEqual([9, 8, 7, 6]);
  });
});

describe("seam helpers", () => {
  it("mirror seam blend pulls a pixel toward its mirror across the image", () => {
    const img = image(10, 1, (x) => [x * 10, 0, 0, 255]);
    mirrorSeamDab(img, 0, 0, 2, 1, true, false);
    expect(px(img, 0, 0)[0]).toBe(90);
  });

  it("shifting by half and back restores the image, odd sizes included", () => {
    const img = image(5, 3, (x, y) => [x, y, 0, 255]);
    const shifted = shiftHalf(img);
    expect(px(shifted, 2, 1)).toEqual([0, 0, 0, 255]);
    expect(Array.from(shiftHalf(shifted, true).data)).toEqual(Array.from(img.data));
  });
});

describe("offset seamless mode", () => {
  it("refuses textures above 16,777,216 pixels", async () => {
    const { offsetModeProblem } = await import("./brushKernels");
    expect(offsetModeProblem(4096, 4096)).toBeNull();
    expect(offsetModeProblem(4097, 4096)).toMatch(/too large for offset mode/);
  });
});

describe("grid cell helpers", () => {
  it("meets two neighbours at their mean across the seam and leaves the far sides", async () => {
    const { blendNeighbourSeam } = await import("./brushKernels");
    const left = image(8, 2, () => [0, 0, 0, 255]);
    const right = image(8, 2, () => [200, 200, 200, 255]);
    blendNeighbourSeam(left, right, 4, "horizontal");
    expect(px(left, 7, 0)).toEqual([100, 100, 100, 255]);
    expect(px(right, 0, 1)).toEqual([100, 100, 100, 255]);
    expect(px(left, 3, 0)).toEqual([0, 0, 0, 255]);
    expect(px(right, 4, 0)).toEqual([200, 200, 200, 255]);
  });

  it("turns by quarter turns, swapping the sides at 90 and 270 degrees", async () => {
    const { rotated } = await import("./brushKernels");
    const img = image(3, 2, (x, y) => [x, y, 0, 255]);
    const r = rotated(img, 90);
    expect([r.width, r.height]).toEqual([2, 3]);
    expect(px(r, 1, 0)).toEqual([0, 0, 0, 255]);
    expect(px(r, 0, 0)).toEqual([0, 1, 0, 255]);
    expect(Array.from(rotated(rotated(img, 270), 90).data)).toEqual(Array.from(img.data));
  });

  it("applies a cell's colour change to a copy", async () => {
    const { withHsv } = await import("./brushKernels");
    const img = image(1, 1, () => [255, 0, 0, 255]);
    expect(px(withHsv(img, { hue: 120, sat: 1, val: 1 }), 0, 0)).toEqual([0, 255, 0, 255]);
    expect(px(withHsv(img, { hue: 0, sat: 1, val: 0.5 }), 0, 0)).toEqual([128, 0, 0, 255]);
    expect(px(img, 0, 0)).toEqual([255, 0, 0, 255]);
  });
});
