import { describe, expect, it } from "vitest";
import {
  chamferDistance,
  featherAlpha,
  handleClippingMagic,
  refineHints,
  removeBackground,
  separateObjects,
} from "./clippingMagicCore";
import type { RgbaImage } from "../lib/pixels";

type Rgb = [number, number, number];

function image(width: number, height: number, colourAt: (x: number, y: number) => Rgb): RgbaImage {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      data.set([...colourAt(x, y), 255], (y * width + x) * 4);
    }
  }
  return { data, width, height };
}

function mask(width: number, height: number, marked: (x: number, y: number) => boolean): Uint8Array {
  const m = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) m[y * width + x] = marked(x, y) ? 1 : 0;
  return m;
}

const alphaAt = (img: RgbaImage, x: number, y: number) => img.data[(y * img.width + x) * 4 + 3];
const count = (m: Uint8Array) => m.reduce((n, v) => (v ? n + 1 : n), 0);

describe("chamfer distance", () => {
  it("costs 1 per straight step and 1.414 per diagonal, width + height where nothing is marked", () => {
    const d = chamferDistance(mask(5, 5, (x, y) => x === 0 && y === 0), 5, 5);
    expect(d[0]).toBe(0);
    expect(d[4]).toBe(4);
    expect(d[2 * 5 + 2]).toBeCloseTo(2.828, 3);
    expect(d[1 * 5 + 3]).toBeCloseTo(3.414, 3);
    expect(Array.from(chamferDistance(new Uint8Array(6), 3, 2))).toEqual([5, 5, 5, 5, 5, 5]);
  });
});

describe("removeBackground", () => {
  const halves = image(8, 8, (x) => (x < 4 ? [0, 0, 0] : [255, 255, 255]));

  it("without strokes in hard mode keeps every pixel but the strong edges", () => {
    const out = removeBackground(halves, new Uint8Array(64), new Uint8Array(64), { fillHoles: false });
    for (let y = 0; y < 8; y++) {
      for (let x = 0; x < 8; x++) {
        const strongEdge = y > 0 && y < 7 && (x === 3 || x === 4);
        expect(alphaAt(out, x, y), `${x},${y}`).toBe(strongEdge ? 0 : 255);
      }
    }
    expect(Array.from(out.data.filter((_, i) => i % 4 === 0))).toEqual(Array.from(halves.data.filter((_, i) => i % 4 === 0)));
  });

  it("cuts a square out of its background from one stroke of each", () => {
    const sq = image(24, 24, (x, y) => (x >= 8 && x < 16 && y >= 8 && y < 16 ? [220, 40, 30] : [10, 10, 15]));
    const fg = mask(24, 24, (x, y) => x === 12 && y === 12);
    const bg = mask(24, 24, (x, y) => x === 0 || y === 0 || x === 23 || y === 23);
    for (const hardEdges of [true, false]) {
      const out = removeBackground(sq, fg, bg, { hardEdges });
      for (const [x, y] of [[9, 9], [15, 15], [12, 8]]) expect(alphaAt(out, x, y), `${x},${y}`).toBeGreaterThan(200);
      for (const [x, y] of [[20, 20], [3, 12], [20, 12]]) expect(alphaAt(out, x, y), `${x},${y}`).toBeLessThan(55);
    }
  });

  it("fills enclosed background regions up to the size the fill threshold allows", () => {
    // A 20x20 ring: its 4x4 hole (16 px) against a limit of floor(400 x (0.01 + t x 0.0014)).
    const ring = image(20, 20, (x, y) => {
      const inRing = x >= 4 && x < 16 && y >= 4 && y < 16;
      const inHole = x >= 8 && x < 12 && y >= 8 && y < 12;
      return inRing && !inHole ? [200, 200, 30] : [10, 10, 15];
    });
    const fg = mask(20, 20, (x, y) => ring.data[(y * 20 + x) * 4] === 200);
    const bg = mask(20, 20, (x, y) => (x === 0 && y === 0) || (x === 10 && y === 10));
    const cut = (fillThreshold: number) => removeBackground(ring, fg, bg, { fillThreshold });
    expect(alphaAt(cut(21), 9, 9)).toBe(0); // limit 15
    expect(alphaAt(cut(22), 9, 9)).toBe(255); // limit 16: even the stroke inside is filled
    expect(alphaAt(cut(22), 10, 10)).toBe(255);
    expect(alphaAt(cut(100), 0, 0)).toBe(0); // background that reaches the border stays
  });

  it("feathers with a normalised Gaussian that keeps flat areas unchanged", () => {
    const alpha = new Float32Array(9 * 3);
    for (let y = 0; y < 3; y++) for (let x = 0; x < 9; x++) alpha[y * 9 + x] = x < 4 ? 1 : 0;
    const blurred = featherAlpha(alpha, 9, 3, 2);
    expect(blurred[0]).toBeCloseTo(1, 5);
    expect(blurred[8]).toBeCloseTo(0, 5);
    expect(blurred[3]).toBeGreaterThan(0.5);
    expect(blurred[4]).toBeLessThan(0.5);
    expect(blurred[3] + blurred[4]).toBeCloseTo(1, 5);
  });
});

describe("refineHints", () => {
  const flat = image(41, 41, () => [90, 90, 90]);
  const none = new Uint8Array(41 * 41);

  it("grows a keep hint to the 313-pixel diamond of 12 steps on a flat image", () => {
    const keep = mask(41, 41, (x, y) => x === 20 && y === 20);
    const { foregroundMask, backgroundMask } = refineHints({
      imageData: flat, foregroundMask: none, backgroundMask: none.slice().fill(1), keepHints: keep, removeHints: none,
    });
    expect(count(foregroundMask)).toBe(313);
    expect(foregroundMask[20 * 41 + 32]).toBe(1);
    expect(foregroundMask[20 * 41 + 33]).toBe(0);
    expect(foregroundMask[26 * 41 + 26]).toBe(1);
    expect(backgroundMask[20 * 41 + 20]).toBe(0);
    expect(count(backgroundMask)).toBe(41 * 41 - 313);
  });

  it("stops at colour changes and edges, and removal grows blocked by keep hints", () => {
    const split = image(30, 9, (x) => (x < 15 ? [90, 90, 90] : [90 + 28, 90, 90]));
    const keep = mask(30, 9, (x, y) => x === 12 && y === 4);
    const remove = mask(30, 9, (x, y) => x === 11 && y === 4);
    const none9 = new Uint8Array(30 * 9);
    const grown = refineHints({
      imageData: split, foregroundMask: none9, backgroundMask: none9, keepHints: keep, removeHints: none9, maxDistance: 20,
    }).foregroundMask;
    for (let x = 15; x < 30; x++) expect(grown[4 * 30 + x]).toBe(0);
    expect(grown[1 * 30 + 14]).toBe(1);
    expect(grown[4 * 30 + 1]).toBe(1);
    expect(grown[4 * 30 + 0]).toBe(0); // border pixels count as edges
    const { foregroundMask, backgroundMask } = refineHints({
      imageData: split, foregroundMask: none9, backgroundMask: none9, keepHints: keep, removeHints: remove, maxDistance: 20,
    });
    expect(foregroundMask[4 * 30 + 12]).toBe(1);
    expect(backgroundMask[4 * 30 + 12]).toBe(0);
    expect(foregroundMask[4 * 30 + 11]).toBe(0);
    expect(backgroundMask[4 * 30 + 10]).toBe(1);
    // The strong edge between the halves (columns 14 and 15) blocks growth even at a loose threshold.
    const loose = refineHints({
      imageData: split, foregroundMask: none9, backgroundMask: none9, keepHints: keep, removeHints: none9,
      colorThreshold: 100, edgeThreshold: 5, maxDistance: 20,
    });
    expect(loose.foregroundMask[4 * 30 + 14]).toBe(0);
  });
});

describe("separateObjects", () => {
  const background: Rgb = [10, 10, 15];

  it("uses the distance threshold 80 for five colour clusters", () => {
    const withObjectAt = (distance: number) =>
      image(60, 60, (x, y) => (x >= 10 && x < 50 && y >= 10 && y < 50 ? [10 + distance, 10, 15] : background));
    expect(separateObjects(withObjectAt(79)).objectCount).toBe(0);
    expect(separateObjects(withObjectAt(80)).objectCount).toBe(1);
    expect(separateObjects(withObjectAt(79), { colorClusters: 6 }).objectCount).toBe(1);
  });

  it("keeps an object of 500 pixels after opening and drops one of 499", () => {
    // A rectangle without its corners survives the opening unchanged; crosses added on its top
    // edge add four pixels each.
    const shape = (w: number, h: number, crosses: number[]) => {
      const inRect = (x: number, y: number) =>
        x >= 10 && x < 10 + w && y >= 10 && y < 10 + h && !((x === 10 || x === 9 + w) && (y === 10 || y === 9 + h));
      const inCross = (x: number, y: number) =>
        crosses.some((cx) => (Math.abs(x - (10 + cx)) + Math.abs(y - 9) <= 1));
      return image(80, 80, (x, y) => (inRect(x, y) || inCross(x, y) ? [240, 240, 240] : background));
    };
    const kept = separateObjects(shape(21, 24, []));
    expect(kept.objectCount).toBe(1);
    expect(kept.foregroundMask.reduce((n, v) => n + (v === 255 ? 1 : 0), 0)).toBe(500);
    expect(kept.backgroundMask[0]).toBe(255);
    const dropped = separateObjects(shape(15, 33, [3, 8]));
    expect(dropped.objectCount).toBe(0);
    expect(separateObjects(shape(15, 33, [3, 8]), { minObjectSize: 499 }).objectCount).toBe(1);
  });

  it("takes the corner pixel as the background on images too small for a patch", () => {
    const tiny = image(10, 10, (x, y) => (x >= 3 && x < 8 && y >= 3 && y < 8 ? [250, 250, 250] : background));
    const { objectCount, foregroundMask } = separateObjects(tiny, { minObjectSize: 1 });
    expect(objectCount).toBe(1);
    expect(foregroundMask[5 * 10 + 5]).toBe(255);
  });
});

describe("worker messages", () => {
  it("answers results and errors by id and logs each message's time", () => {
    const lines: string[] = [];
    const img = image(4, 4, () => [1, 2, 3]);
    const ok = handleClippingMagic(
      { type: "separateObjects", id: 7, payload: { imageData: img, options: { minObjectSize: 1 } } },
      (l) => lines.push(l),
    );
    expect(ok.answer).toMatchObject({ type: "result", id: 7, payload: { objectCount: 0 } });
    expect(ok.transfer).toHaveLength(2);
    expect(lines.at(-1)).toMatch(/^\[Worker\] separateObjects: \d+\.\dms$/);

    expect(handleClippingMagic({ type: "blur", id: 8, payload: {} }).answer).toEqual({
      type: "error", id: 8, error: "Unknown message type: blur",
    });
    const broken = handleClippingMagic({ type: "removeBackground", id: 9, payload: {} });
    expect(broken.answer).toMatchObject({ type: "error", id: 9 });
  });
});
