import { describe, expect, it } from "vitest";
import { entityPaintOrder, generateMinimap, type MinimapRequest, type MinimapSprite } from "./minimapCore";

const RED = 0xff0000, GREEN = 0x00ff00, BLUE = 0x0000ff, WHITE = 0xffffff;
const palette = (() => {
  const p = new Array<number>(256).fill(0);
  [RED, GREEN, BLUE, WHITE].forEach((c, i) => (p[i + 1] = c));
  return p;
})();

/** A sprite whose pixel at (x, y) is `at(x, y)`. */
function sprite(width: number, height: number, at: (x: number, y: number) => number, extra: Partial<MinimapSprite> = {}): MinimapSprite {
  const pixels = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) pixels[y * width + x] = at(x, y);
  return { palette, pixels, width, height, shadowCount: 0, lightCount: 0, ...extra };
}

function request(partial: Partial<MinimapRequest>): MinimapRequest {
  return { type: "generate", tileFloorIds: [0], mapWidth: 1, mapHeight: 1, offsetX: 0, offsetY: 0, ppt: 1, floors: [], objects: [], entities: [], objectCount: 0, ...partial };
}

const rgbAt = (img: { pixels: Uint8ClampedArray; width: number }, x: number, y: number) => [...img.pixels.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4)];
const BG = [26, 26, 42, 255];

describe("minimap floors", () => {
  // 48 × 16: red, green and blue 16-px blocks side by side.
  const stripes = sprite(48, 16, (x) => 1 + Math.floor(x / 16));

  it("cuts a 48 × 16 floor into three blocks across, and offsetX 1 makes tile 0 use block 1", () => {
    const img = generateMinimap(request({ tileFloorIds: [0, 0, 0, 0], mapWidth: 4, floors: [{ index: 0, data: stripes }] }));
    expect([0, 1, 2, 3].map((x) => rgbAt(img, x, 0))).toEqual([[255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255], [255, 0, 0, 255]]);
    const shifted = generateMinimap(request({ tileFloorIds: [0], offsetX: 1, floors: [{ index: 0, data: stripes }] }));
    expect(rgbAt(shifted, 0, 0)).toEqual([0, 255, 0, 255]);
    const negative = generateMinimap(request({ tileFloorIds: [0], offsetX: -1, floors: [{ index: 0, data: stripes }] }));
    expect(rgbAt(negative, 0, 0)).toEqual([0, 0, 255, 255]);
  });

  it("with ppt 2 gives a 16 × 16 block four cells of 8 × 8 pixels, and means the colours of a mixed cell", () => {
    // quadrants: red, green / blue, and a bottom-right half white half transparent-then-red
    const quads = sprite(16, 16, (x, y) => (y < 8 ? (x < 8 ? 1 : 2) : x < 8 ? 3 : y < 12 ? 4 : 1));
    const img = generateMinimap(request({ ppt: 2, floors: [{ index: 0, data: quads }] }));
    expect(img).toMatchObject({ width: 2, height: 2 });
    expect([rgbAt(img, 0, 0), rgbAt(img, 1, 0), rgbAt(img, 0, 1), rgbAt(img, 1, 1)]).toEqual([
      [255, 0, 0, 255], [0, 255, 0, 255], [0, 0, 255, 255], [255, 128, 128, 255],
    ]);
  });

  it("paints the background where nothing counts: shadow and light indices only, index 0, -1, unknown floors", () => {
    const banded = sprite(16, 16, (x) => (x < 8 ? 250 : 255), { shadowCount: 3, lightCount: 4 });
    const img = generateMinimap(request({ tileFloorIds: [0, 1, -1, 7], mapWidth: 4, floors: [{ index: 0, data: banded }, { index: 1, data: sprite(16, 16, () => 0) }] }));
    expect([0, 1, 2, 3].map((x) => rgbAt(img, x, 0))).toEqual([BG, BG, BG, BG]);
  });

  it("refuses a floor-id list shorter than the level and a bad ppt", () => {
    expect(() => generateMinimap(request({ tileFloorIds: [0], mapWidth: 2 }))).toThrow(/1 floor ids for a 2 × 1 level/);
    expect(() => generateMinimap(request({ ppt: 0 }))).toThrow(/pixels per tile/);
  });
});

describe("minimap objects", () => {
  it("paints entities in sort order: order 1 by y + x / 2, order 7 as 0", () => {
    const e = (objectId: number, x: number, y: number, sortOrder: number) => ({ objectId, frameIndex: 0, x, y, sortOrder });
    const a = e(1, 0, 100, 1);
    const b = e(2, 300, 0, 1);
    const c = e(3, 0, 0, 7);
    const d = e(4, 5, 0, 0);
    expect(entityPaintOrder([b, d, a, c])).toEqual([c, d, a, b]);
  });

  it("paints opaque cells over the floor at the entity's tile, clipped to the map, later entities on top", () => {
    // a 32 × 16 object: left half white, right half transparent; frame offset (16, 0)
    const obj = sprite(32, 16, (x) => (x < 16 ? 4 : 0), { frameX: 16, frameY: 0 });
    const red = sprite(16, 16, () => 1, { frameX: 0, frameY: 0 });
    const img = generateMinimap(request({
      tileFloorIds: new Array(4).fill(-1), mapWidth: 4, objectCount: 2,
      objects: [{ key: "0-0", objIndex: 0, frameIndex: 0, data: obj }, { key: "1-2", objIndex: 1, frameIndex: 2, data: red }],
      entities: [
        { objectId: 2, frameIndex: 0, x: 0, y: 0, sortOrder: 0 }, // 2 mod 2 = object 0 at tile 1
        { objectId: 3, frameIndex: 2, x: 48, y: 0, sortOrder: 2 }, // object 1 at tile 3, painted last
        { objectId: 0, frameIndex: 0, x: 48, y: 0, sortOrder: 0 }, // tile 4: outside the map
        { objectId: 0, frameIndex: 9, x: 0, y: 0, sortOrder: 0 }, // no such frame
      ],
    }));
    expect([0, 1, 2, 3].map((x) => rgbAt(img, x, 0))).toEqual([BG, [255, 255, 255, 255], BG, [255, 0, 0, 255]]);
  });
});
