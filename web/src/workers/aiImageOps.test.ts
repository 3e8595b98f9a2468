import { describe, expect, it } from "vitest";
import { prepareEditImage, removeBackgroundSoftware, seamBlendWidth, wrapBlend, type Rgba } from "./aiImageOps";
import { handleAiImageRequest } from "./aiImageRequests";
import { imageCost } from "../views/ai-generator/aiTables";
import { upscaledSavePath } from "../views/ai-generator/savePaths";

function solid(width: number, height: number, colour: (x: number, y: number) => number[]): Rgba {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set(colour(x, y), (y * width + x) * 4);
  return { data, width, height };
}
const px = (img: Rgba, x: number, y: number) => Array.from(img.data.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));

describe("prepareEditImage", () => {
  it("scales a 256x128 sprite 4 times and centres it at (0, 256) on a #0a0a0f square", () => {
    const sprite = solid(256, 128, (x, y) => [x, y, 200, 255]);
    const out = prepareEditImage(sprite);
    expect([out.width, out.height, out.factor]).toEqual([1024, 1024, 4]);
    expect(px(out, 0, 255)).toEqual([10, 10, 15, 255]);
    expect(px(out, 0, 256)).toEqual([0, 0, 200, 255]);
    expect(px(out, 7, 259)).toEqual([1, 0, 200, 255]);
    expect(px(out, 1023, 767)).toEqual([255, 127, 200, 255]);
    expect(px(out, 1023, 768)).toEqual([10, 10, 15, 255]);
  });

  it.each([
    [1000, 10, 2000, 2],
    [1024, 300, 1024, 1],
    [1, 1, 1024, 1024],
    [513, 20, 1026, 2],
  ])("%ix%i becomes a %i square at factor %i", (w, h, side, factor) => {
    const out = prepareEditImage(solid(w, h, () => [1, 2, 3, 255]));
    expect([out.width, out.height, out.factor]).toEqual([side, side, factor]);
  });
});

describe("wrapBlend", () => {
  it("makes wrap neighbours meet at the seam and leaves the middle alone", () => {
    const ramp = solid(16, 4, (x) => [x * 16, 0, 0, 255]);
    const out = wrapBlend(ramp, 4, 1);
    // Columns 0 and 15 (wrap neighbours) both take the average; so do the rows' ends vertically (all equal).
    expect(px(out, 0, 0)[0]).toBe(px(out, 15, 0)[0]);
    expect(px(out, 0, 0)[0]).toBe(120);
    expect(Math.abs(px(out, 1, 0)[0] - px(out, 14, 0)[0])).toBeLessThan(Math.abs(16 - 224));
    expect(px(out, 8, 2)[0]).toBe(128);
    expect(px(out, 8, 2)[3]).toBe(255);
    expect(Array.from(ramp.data.subarray(0, 4))).toEqual([0, 0, 0, 255]);
  });

  it("limits the blend width to half the side and keeps strength 0 as a no-op", () => {
    const img = solid(6, 6, (x, y) => [x * 40, y * 40, 7, 255]);
    expect(Array.from(wrapBlend(img, 50, 0).data)).toEqual(Array.from(img.data));
    const wide = wrapBlend(img, 50, 1);
    expect(px(wide, 0, 0)[0]).toBe(px(wide, 5, 0)[0]);
    expect(seamBlendWidth(1024, 512)).toBe(40);
    expect(seamBlendWidth(64, 64)).toBe(8);
  });
});

describe("software background removal", () => {
  const render = solid(40, 40, (x, y) => (x >= 10 && x < 30 && y >= 10 && y < 30 ? [200, 50, 50, 255] : [12, 12, 16, 255]));

  it("floods from the corners and feathers the cut edge", () => {
    const out = removeBackgroundSoftware(render);
    expect(px(out, 0, 0)[3]).toBe(0);
    expect(px(out, 20, 20)[3]).toBe(255);
    expect(px(out, 10, 20)[3]).toBe(127); // one pixel from a cleared neighbour: floor(255 x 1 / 2)
    expect(px(out, 20, 20).slice(0, 3)).toEqual([200, 50, 50]);
    expect(px(removeBackgroundSoftware(render, { feather: false }), 10, 20)[3]).toBe(255);
  });

  it("colour similarity clears enclosed background too; tiny images still work", () => {
    const ring = solid(40, 40, (x, y) => {
      const inRing = x >= 5 && x < 35 && y >= 5 && y < 35 && !(x >= 15 && x < 25 && y >= 15 && y < 25);
      return inRing ? [200, 200, 40, 255] : [12, 12, 16, 255];
    });
    expect(px(removeBackgroundSoftware(ring, { feather: false }), 20, 20)[3]).toBe(255);
    expect(px(removeBackgroundSoftware(ring, { method: "color-similarity", feather: false }), 20, 20)[3]).toBe(0);
    const tiny = removeBackgroundSoftware(solid(3, 3, () => [5, 5, 5, 255]));
    expect(Array.from(tiny.data).filter((_, i) => i % 4 === 3)).toEqual(new Array(9).fill(0));
  });
});

describe("costs and save paths", () => {
  it.each([
    ["high", "1024x1024", 0.167],
    ["high", "1536x1024", 0.25],
    ["low", "auto", 0.011],
    ["medium", "1024x1536", 0.063],
    ["ultra", "1024x1024", 0.042],
    ["low", "512x512", 0.042],
  ])("%s %s costs %f", (q, s, cost) => expect(imageCost(q, s)).toBe(cost));

  it.each([
    [{ folder: "/up", bloPath: "/game/o_crates.blo", zpkName: "crate.zpk", frameIndex: 2, totalFrames: 8 }, "/up/map objects/o_crates/crate_03.png"],
    [{ folder: "/up", bloPath: "o_crates.blo", zpkName: "crate", frameIndex: 0, totalFrames: 1 }, "/up/map objects/o_crates/crate.png"],
    [{ folder: "/up/vehicles/", category: "vehicles", bloPath: "v.blo", zpkName: "tank.zpk", frameIndex: 0, totalFrames: 2 }, "/up/vehicles/v/tank_01.png"],
    [{ folder: "C:\\up", category: "fx", bloPath: "C:\\g\\fx.blo", zpkName: "boom.zpk" }, "C:\\up\\fx\\fx\\boom.png"],
    [{ folder: "/up", bloPath: "a.blo", zpkName: "../../etc/x.zpk" }, null],
    [{ folder: "/up", bloPath: "a.blo", zpkName: "sub/x.zpk" }, null],
    [{ folder: "/up", bloPath: "a.blo", zpkName: "x\0.zpk" }, null],
    [{ folder: "/up", bloPath: "/g/...blo", zpkName: "x.zpk" }, null],
  ])("%o → %s", (source, expected) => expect(upscaledSavePath(source)).toBe(expected));
});

describe("AI image worker messages", () => {
  const sprite = (w: number, h: number): Rgba => ({ data: new Uint8ClampedArray(w * h * 4).fill(200), width: w, height: h });

  it("answers each request by id with the prepared image and hands its buffer back", () => {
    const { answer, transfer } = handleAiImageRequest({ type: "prepareEdit", id: 7, payload: { image: sprite(256, 128) } });
    expect(answer).toMatchObject({ type: "result", id: 7, payload: { width: 1024, height: 1024, factor: 4 } });
    expect(transfer).toEqual([(answer as { payload: Rgba }).payload.data.buffer]);
    const ref = handleAiImageRequest({ type: "prepareReference", id: 8, payload: { image: sprite(256, 128) } });
    expect(ref.answer).toMatchObject({ type: "result", id: 8, payload: { width: 1024, height: 512 } });
    const striped: Rgba = { data: new Uint8ClampedArray(16 * 16 * 4).map((_, i) => (i % 4 === 3 ? 255 : ((i >> 2) % 16) * 16)), width: 16, height: 16 };
    const seams = handleAiImageRequest({ type: "wrapBlend", id: 9, payload: { image: striped, options: { blendWidth: 4, strength: 1 } } });
    expect((seams.answer as { payload: Rgba }).payload.data).toEqual(wrapBlend(striped, 4, 1).data);
  });

  it.each([
    ["an unknown type", { type: "paint", id: 1, payload: { image: sprite(2, 2) } }, "Unknown message type: paint"],
    ["a missing image", { type: "prepareEdit", id: 2, payload: {} }, "Not an RGBA image"],
    ["a short buffer", { type: "removeBackground", id: 3, payload: { image: { data: new Uint8ClampedArray(3), width: 2, height: 2 } } }, "Not an RGBA image"],
  ])("refuses %s with an error answer", (_, message, error) => {
    expect(handleAiImageRequest(message).answer).toEqual({ type: "error", id: message.id, error });
  });
});
