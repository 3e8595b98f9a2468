// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import { BLOParser, ZPKParser, ZpkFlags, type ZpkSprite } from "./zpk";
import { buildZpk, defaultPalette, encodeRows } from "./testing/zpkFixtures";

const rowsOf = (pixels: number[], width: number, height: number) => ({
  width,
  height,
  payload: encodeRows(pixels, width, height),
});

describe("ZPKParser.parse header layouts", () => {
  it("reads a version-2 file with its palette at byte 32 and the later fields at their defaults", () => {
    const bytes = buildZpk({ version: 2, frames: [rowsOf([1, 2, 3, 4], 2, 2)], lightCount: 3, shadowCount: 2 });
    const sprite = ZPKParser.parse(bytes);
    expect(sprite.version).toBe(2);
    expect(sprite.palette[0]).toBe(new DataView(bytes.buffer).getUint32(32, true));
    expect(sprite.palette[77]).toBe(defaultPalette(77));
    expect(sprite.header).toMatchObject({
      frameCount: 1,
      animationTime: 100,
      lightCount: 3,
      shadowCount: 2,
      maxSolidIndex: 200,
      ySortAdjust: 0,
      blitMode: 0,
      category: "",
      description: "",
      unknown20: 0,
    });
    expect(Array.from(sprite.frames[0].pixels)).toEqual([1, 2, 3, 4]);
  });

  it.each([
    [3, 58, "Walls", ""],
    [4, 129, "Walls", "A long wall"],
    [5, 184, "Walls", "A long wall"],
  ] as const)("version %i reads category and description; palette at %i", (version, paletteAt, category, description) => {
    const bytes = buildZpk({ version, category, description, userData: [9, 8, 7], frames: [rowsOf([5], 1, 1)] });
    const sprite = ZPKParser.parse(bytes);
    expect(sprite.palette[0]).toBe(new DataView(bytes.buffer).getUint32(paletteAt, true));
    expect(sprite.header.category).toBe(category);
    expect(sprite.header.description).toBe(description);
    expect(sprite.header.ySortAdjust).toBe(7);
    expect(sprite.header.blitMode).toBe(3);
    expect(Array.from(sprite.userData)).toEqual([9, 8, 7]);
    expect(Array.from(sprite.frames[0].pixels)).toEqual([5]);
  });

  it("gives header sizes by version and 182 for anything else", () => {
    expect([2, 3, 4, 5, 9].map(ZPKParser.getHeaderSize)).toEqual([30, 56, 127, 182, 182]);
  });
});

describe("ZPKParser frames", () => {
  it("mirrors a frame stored with width -10 and writes it back with width 10 and the mirrored pixels", () => {
    const px = Array.from({ length: 20 }, (_, i) => i + 1);
    const bytes = buildZpk({ version: 4, frames: [{ width: -10, height: 2, payload: encodeRows(px, 10, 2) }] });
    const frame = ZPKParser.parse(bytes).frames[0];
    expect(frame.width).toBe(10);
    expect(Array.from(frame.pixels.subarray(0, 10))).toEqual([10, 9, 8, 7, 6, 5, 4, 3, 2, 1]);
    const again = ZPKParser.parse(ZPKParser.serialize(ZPKParser.parse(bytes)));
    const record = new DataView(ZPKParser.serialize(ZPKParser.parse(bytes)).buffer).getInt16(1208 + 4, true);
    expect(record).toBe(10);
    expect(again.frames[0].pixels).toEqual(frame.pixels);
  });

  it("flips a frame stored with a negative height top to bottom", () => {
    const bytes = buildZpk({ version: 5, frames: [{ width: 2, height: -2, payload: encodeRows([1, 2, 3, 4], 2, 2) }] });
    expect(Array.from(ZPKParser.parse(bytes).frames[0].pixels)).toEqual([3, 4, 1, 2]);
  });

  it("keeps only the pixels inside the width and starts the next row at its stored length", () => {
    // row 0: skip 1, six literals (runs past width 4); row 1: one literal
    const payload = [7, 2, 0x16, 11, 12, 13, 14, 15, 16, 0x01, 21];
    const frame = ZPKParser.parse(buildZpk({ version: 3, frames: [{ width: 4, height: 2, payload }] })).frames[0];
    expect(Array.from(frame.pixels)).toEqual([0, 11, 12, 13, 21, 0, 0, 0]);
  });

  it("leaves a row cut by the end of the data and all later rows at 0", () => {
    const payload = [2, 3, 1, 0x01, 9, 0x01, 8]; // row 1 claims 3 bytes, only 2 remain
    const frame = ZPKParser.parse(buildZpk({ version: 3, frames: [{ width: 2, height: 3, payload }] })).frames[0];
    expect(Array.from(frame.pixels)).toEqual([9, 0, 0, 0, 0, 0]);
  });

  it("copies raw frames of NoCompression sprites and leaves frames that do not fit at 0", () => {
    const bytes = buildZpk({
      version: 5,
      flags: ZpkFlags.NoCompression,
      frames: [
        { width: 2, height: 2, payload: [0, 1, 2, 3] },
        { width: 3, height: 3, payload: [4, 5] },
      ],
    });
    const sprite = ZPKParser.parse(bytes);
    expect(Array.from(sprite.frames[0].pixels)).toEqual([0, 1, 2, 3]);
    expect(Array.from(sprite.frames[1].pixels)).toEqual(new Array(9).fill(0));
  });
});

describe("ZPKParser.encodeRLEFrameClone", () => {
  it.each([
    ["20 zeros then one pixel", [...new Array(20).fill(0), 7], 21, [3, 0xf0, 0x51, 7]],
    ["an empty row", [0, 0, 0], 3, [0]],
    ["trailing zeros dropped", [4, 0, 0], 3, [2, 0x01, 4]],
    ["a zero run of exactly 15", [...new Array(15).fill(0), 1], 16, [2, 0xf1, 1]],
  ])("%s", (_, pixels, width, expected) => {
    expect(Array.from(ZPKParser.encodeRLEFrameClone(Uint8Array.from(pixels), width, 1))).toEqual(expected);
  });

  it("enters a row of encoded length 255 as 255, 255, 0 and decodes it back", () => {
    const px = new Uint8Array(239).fill(3); // 15 tokens of 15 literals + one of 14 = 255 bytes
    const encoded = ZPKParser.encodeRLEFrameClone(px, 239, 1);
    expect(Array.from(encoded.subarray(0, 3))).toEqual([255, 255, 0]);
    expect(encoded.length).toBe(3 + 255);
    const frame = { x: 0, y: 0, width: 239, height: 1, pixels: new Uint8Array(239) };
    ZPKParser.decompressFrame(encoded, 0, frame);
    expect(frame.pixels).toEqual(px);
  });
});

describe("ZPKParser.serialize", () => {
  it("turns a parsed version-3 sprite into a version-5 file with a 182-byte header", () => {
    const bytes = buildZpk({ version: 3, category: "Doors", userData: [1, 2], frames: [rowsOf([0, 5, 6, 0], 2, 2)] });
    const sprite = ZPKParser.parse(bytes);
    const out = ZPKParser.serialize(sprite);
    const view = new DataView(out.buffer);
    expect(view.getUint16(0, true)).toBe(5);
    expect(view.getUint32(184, true)).toBe(sprite.palette[0]);
    expect(out.length).toBe(1208 + 2 + 12 + ZPKParser.encodeRLEFrameClone(sprite.frames[0].pixels, 2, 2).length);
    const back = ZPKParser.parse(out);
    expect(back.version).toBe(5);
    expect(back.header).toMatchObject({ category: "Doors", description: "", ySortAdjust: 7, maxSolidIndex: 200 });
    expect(back.header.dataSize).toBe(out.length - 1208 - 2 - 12);
    expect(back.frames[0].pixels).toEqual(sprite.frames[0].pixels);
    expect(back.palette).toEqual(sprite.palette);
    expect(Array.from(back.userData)).toEqual([1, 2]);
  });

  it("round-trips a version-5 file byte for byte, unknown fields included", () => {
    const bytes = buildZpk({
      version: 5,
      category: "c",
      description: "d",
      frames: [rowsOf([1, 0, 0, 2, 3, 0], 3, 2), rowsOf([9], 1, 1)],
    });
    expect(ZPKParser.serialize(ZPKParser.parse(bytes))).toEqual(bytes);
  });

  it("cuts text fields on whole UTF-8 characters", () => {
    const sprite = ZPKParser.parse(buildZpk({ version: 5 }));
    sprite.header.category = "a".repeat(30) + "é"; // 30 + 2 bytes: the é does not fit in 31
    const back = ZPKParser.parse(ZPKParser.serialize(sprite));
    expect(back.header.category).toBe("a".repeat(30));
  });
});

describe("ZPKParser.renderFrameToImageData", () => {
  const sprite = (o: { flags?: number; light?: number; shadow?: number }, pixels: number[]): ZpkSprite =>
    ZPKParser.parse(
      buildZpk({
        version: 5,
        flags: o.flags,
        lightCount: o.light,
        shadowCount: o.shadow,
        palette: (k) => (k << 16) | ((255 - k) << 8) | 3,
        frames: [{ width: pixels.length, height: 1, payload: o.flags ? pixels : encodeRows(pixels, pixels.length, 1) }],
      }),
    );
  const px = (img: { data: Uint8ClampedArray }, i: number) => Array.from(img.data.subarray(i * 4, i * 4 + 4));

  it("draws index 0 transparent, or as the background, for compressed sprites", () => {
    const s = sprite({}, [0, 10]);
    expect(px(ZPKParser.renderFrameToImageData(s, 0), 0)).toEqual([0, 0, 0, 0]);
    expect(px(ZPKParser.renderFrameToImageData(s, 0), 1)).toEqual([10, 245, 3, 255]);
    expect(px(ZPKParser.renderFrameToImageData(s, 0, { r: 1, g: 2, b: 3 }), 0)).toEqual([1, 2, 3, 255]);
  });

  it("draws index 0 of a NoCompression sprite in its palette colour unless transparentZero is set", () => {
    const s = sprite({ flags: ZpkFlags.NoCompression }, [0, 1]);
    expect(px(ZPKParser.renderFrameToImageData(s, 0), 0)).toEqual([0, 255, 3, 255]);
    expect(px(ZPKParser.renderFrameToImageData(s, 0, null, true), 0)).toEqual([0, 0, 0, 0]);
  });

  it.each([
    [1, 255, 70],
    [1, 252, 33],
    [2, 255, 140],
    [4, 255, 255],
    [0.5, 252, 16],
  ])("shadow band of 4 with shadowAlpha %f: index %i has alpha %i", (shadowAlpha, index, alpha) => {
    const img = ZPKParser.renderFrameToImageData(sprite({ shadow: 4 }, [index]), 0, null, false, 1, 1, shadowAlpha);
    expect(px(img, 0)).toEqual([0, 0, 0, alpha]);
  });

  it("ramps the light band from dark to full strength, coloured and as alpha", () => {
    // S = 2, L = 3: light indices 251, 252, 253
    const s = sprite({ light: 3, shadow: 2 }, [251, 252, 253, 250]);
    const plain = ZPKParser.renderFrameToImageData(s, 0);
    expect([0, 1, 2].map((i) => px(plain, i))).toEqual([
      [0, 0, 0, 255],
      [128, 128, 128, 255],
      [255, 255, 255, 255],
    ]);
    expect(px(plain, 3)).toEqual([250, 5, 3, 255]);
    const asAlpha = ZPKParser.renderFrameToImageData(s, 0, null, false, 1, 2, 1, [200, 100, 0], 0.5, true);
    expect(px(asAlpha, 1)).toEqual([100, 50, 0, Math.round(Math.sqrt(0.5) * 255)]);
    const single = sprite({ light: 1 }, [255]);
    expect(px(ZPKParser.renderFrameToImageData(single, 0, null, false, 0.5), 0)).toEqual([128, 128, 128, 255]);
  });

  it("fails for a missing frame and draws a 1 x 1 transparent image for an empty frame", () => {
    const s = sprite({}, [1]);
    expect(() => ZPKParser.renderFrameToImageData(s, 3)).toThrow("Frame 3 not found");
    s.frames[0] = { x: 0, y: 0, width: 0, height: 5, pixels: new Uint8Array(0) };
    expect(ZPKParser.renderFrameToImageData(s, 0)).toEqual({ width: 1, height: 1, data: new Uint8ClampedArray(4) });
  });
});

describe("ZPKParser failures", () => {
  it.each([
    ["an unsupported version", Uint8Array.from([6, 0, 0, 0]), "Unsupported ZPK version: 6"],
    ["a cut header", buildZpk({ version: 5 }).subarray(0, 100), /cut short: the header/],
    ["a cut palette", buildZpk({ version: 2 }).subarray(0, 500), /cut short: the palette/],
    ["too many frame records", buildZpk({ version: 4, frameCount: 3 }), "Buffer too small for 3 frame infos"],
    [
      "a frame above the renderer's limit",
      buildZpk({ version: 4, frames: [{ width: 5000, height: 1, payload: [] }] }),
      /above the 4096-pixel limit/,
    ],
    [
      "frames above the pixel budget",
      buildZpk({ version: 4, frames: new Array(5).fill({ width: 4096, height: 4096, payload: [] }) }),
      /pixel/,
    ],
  ])("refuses %s", (_, bytes, message) => {
    expect(() => ZPKParser.parse(bytes)).toThrow(message);
  });

  it("safeParse logs and gives nothing", () => {
    const log = vi.spyOn(console, "error").mockImplementation(() => {});
    expect(ZPKParser.safeParse(Uint8Array.from([1, 0]))).toBeNull();
    expect(log).toHaveBeenCalledWith("Failed to parse ZPK file:", expect.any(Error));
  });
});

describe("BLOParser", () => {
  it("reads a version-1 archive with 22-byte directory records", () => {
    const bytes = new Uint8Array(8 + 22 * 2);
    const v = new DataView(bytes.buffer);
    v.setUint32(0, 1, true);
    v.setUint32(4, 2, true);
    bytes.set(new TextEncoder().encode("abcdefghijklmn"), 8); // all 14 bytes used, no NUL
    v.setUint32(22, 100, true);
    v.setUint32(26, 5, true);
    bytes.set(new TextEncoder().encode("b.zpk"), 30);
    v.setUint32(44, 105, true);
    v.setUint32(48, 7, true);
    expect(BLOParser.parse(bytes)).toEqual({
      version: 1,
      entries: [
        { name: "abcdefghijklmn", offset: 100, size: 5 },
        { name: "b.zpk", offset: 105, size: 7 },
      ],
    });
  });

  it("writes the header and directory only, names cut to width - 1 bytes", () => {
    const out = BLOParser.serialize({ version: 1, entries: [{ name: "abcdefghijklmnop", offset: 1, size: 2 }] });
    expect(out.length).toBe(8 + 22);
    expect(BLOParser.parse(out).entries[0]).toEqual({ name: "abcdefghijklm", offset: 1, size: 2 });
    const v2 = BLOParser.serialize({ version: 2, entries: [{ name: "x.zpk", offset: 3, size: 4 }] });
    expect(v2.length).toBe(48);
    expect(BLOParser.parse(v2).entries).toEqual([{ name: "x.zpk", offset: 3, size: 4 }]);
  });

  it("refuses an unknown version and a directory longer than the file", () => {
    expect(() => BLOParser.parse(Uint8Array.from([3, 0, 0, 0, 0, 0, 0, 0]))).toThrow("Unsupported BLO version: 3");
    expect(() => BLOParser.parse(Uint8Array.from([2, 0, 0, 0, 0xff, 0xff, 0xff, 0xff]))).toThrow(/runs past the end/);
  });
});
