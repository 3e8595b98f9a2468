import { describe, expect, it } from "vitest";
import { charLabColumn, charLabFrame } from "./charLabFrames";
import { lightLabTexture } from "./lightLabTextures";

const frame = (w: number, h: number, px: number[]) => {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < w * h; i++) data.set(px, i * 4);
  return { data, width: w, height: h };
};

describe("lightLabTexture", () => {
  it.each(["baked_buffer", "baked_padded"] as const)("%s bakes alpha 128 red 200 to red 100 alpha 255", (method) => {
    const t = lightLabTexture(method, frame(1, 1, [200, 60, 0, 128]));
    expect(Array.from(t.data.slice(0, 4))).toEqual([100, 30, 0, 255]);
    expect(t.alpha).toBe(1);
  });

  it("leaves fully clear and fully opaque pixels as they are", () => {
    const t = lightLabTexture("baked_buffer", { data: new Uint8ClampedArray([9, 9, 9, 0, 7, 7, 7, 255]), width: 2, height: 1 });
    expect(Array.from(t.data)).toEqual([9, 9, 9, 0, 7, 7, 7, 255]);
  });

  it("uploads a 20 x 10 frame as 32 x 32 in Baked+Pad32 and draws it 20 x 10", () => {
    const t = lightLabTexture("baked_padded", frame(20, 10, [50, 50, 50, 255]));
    expect(t).toMatchObject({ width: 32, height: 32, frameWidth: 20, frameHeight: 10 });
    expect(t.data.length).toBe(32 * 32 * 4);
    expect(Array.from(t.data.slice((9 * 32 + 19) * 4, (9 * 32 + 20) * 4))).toEqual([50, 50, 50, 255]);
    expect(Array.from(t.data.slice((9 * 32 + 20) * 4, (9 * 32 + 21) * 4))).toEqual([0, 0, 0, 0]);
    expect(lightLabTexture("baked_padded", frame(40, 10, [1, 1, 1, 255]))).toMatchObject({ width: 40, height: 32 });
  });

  it("gives sprite alpha the mean partial alpha, and 1 without partial pixels", () => {
    const src = { data: new Uint8ClampedArray([0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0, 255, 0, 0, 0, 0]), width: 4, height: 1 };
    const t = lightLabTexture("sprite_alpha", src);
    expect(t.alpha).toBeCloseTo(150 / 255);
    expect(Array.from(t.data)).toEqual(Array.from(src.data));
    expect(lightLabTexture("sprite_alpha", frame(2, 2, [1, 2, 3, 255])).alpha).toBe(1);
    expect(lightLabTexture("raw", src).alpha).toBe(1);
  });
});

describe("charLabColumn", () => {
  it("death plays 8 frames and holds the last for 6 frame times", () => {
    const columns = Array.from({ length: 16 }, (_, i) => charLabColumn("death", i));
    expect(columns).toEqual([0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 7, 7, 0, 1]);
  });

  it("walk and standing loop their frames; the frame index follows the direction", () => {
    expect(charLabColumn("walk", 13)).toBe(1);
    expect(charLabColumn("standing", 5)).toBe(1);
    expect(charLabFrame("walk", 2, 13)).toBe(2 * 12 + 1);
    expect(charLabFrame("walk", -1, 0)).toBe(63 * 12);
  });
});
