import { describe, expect, it, vi } from "vitest";
import { defaultZpkHeader, type ZpkSprite } from "../formats/zpk";
import { createPaletteSpriteLoader, frameThumbnail, type SpriteLoadDeps } from "./paletteSprites";

function sprite(frames: { width: number; height: number; pixels: number[] }[]): ZpkSprite {
  const palette = new Uint32Array(256);
  palette[1] = 0x112233;
  palette[2] = 0xff8000;
  return {
    version: 4,
    header: { ...defaultZpkHeader(), width: 2, height: 1 },
    palette,
    userData: new Uint8Array(0),
    frames: frames.map((f) => ({ x: 0, y: 0, width: f.width, height: f.height, pixels: Uint8Array.from(f.pixels) })),
  };
}

describe("palette cell thumbnails", () => {
  it("draws indices through the palette with index 0 transparent, taking the header size when the frame has none", () => {
    const result = frameThumbnail(sprite([{ width: 0, height: 0, pixels: [0, 2] }]), 0);
    expect("image" in result && [result.image.width, result.image.height, [...result.image.data]]).toEqual([2, 1, [0, 0, 0, 0, 255, 128, 0, 255]]);
  });

  it("names what is missing", () => {
    expect(frameThumbnail(sprite([]), 0)).toEqual({ problem: "No frames in ZPK" });
    expect(frameThumbnail(sprite([{ width: 1, height: 1, pixels: [1] }]), 3)).toEqual({ problem: "Frame 3 out of range" });
    expect(frameThumbnail(sprite([{ width: 1, height: 1, pixels: [] }]), 0)).toEqual({ problem: "No pixel data in frame" });
  });
});

describe("palette sprite loader", () => {
  const deps = (over: Partial<SpriteLoadDeps>): SpriteLoadDeps => ({
    getCached: async () => null,
    putCached: async () => {},
    extract: async () => new Uint8Array([1]),
    parse: async () => sprite([]),
    ...over,
  });

  it("extracts and parses once, then answers from memory", async () => {
    const extract = vi.fn(async () => new Uint8Array([1]));
    const put = vi.fn(async () => {});
    const loader = createPaletteSpriteLoader(deps({ extract, putCached: put }));
    expect("sprite" in (await loader.load("/o_a.blo", "a.zpk"))).toBe(true);
    await loader.load("/o_a.blo", "a.zpk");
    expect(extract).toHaveBeenCalledTimes(1);
    expect(put).toHaveBeenCalledWith("/o_a.blo::a.zpk", expect.anything());
  });

  it("tells an empty extraction, a failed parse and a thrown error apart", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(await createPaletteSpriteLoader(deps({ extract: async () => new Uint8Array() })).load("/a", "b")).toEqual({ error: "empty" });
    expect(await createPaletteSpriteLoader(deps({ parse: async () => null })).load("/a", "b")).toEqual({ error: "parse" });
    expect(await createPaletteSpriteLoader(deps({ extract: async () => { throw new Error("x"); } })).load("/a", "b")).toEqual({ error: "network" });
  });
});
