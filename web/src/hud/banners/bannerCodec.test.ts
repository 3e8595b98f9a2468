import { describe, expect, it } from "vitest";
import { cellsOfPicture, decodeBanner, encodeBanner, importBox, readBannerBmp, uniformCfgLine, uniformTeamColours, type BannerRow } from "./bannerCodec";

const blank = (): BannerRow[] => Array.from({ length: 12 }, () => new Array<string | null>(18).fill(null));

describe("banner wire form", () => {
  it("writes column by column as little-endian RGB565", () => {
    const rows = blank();
    rows[1][0] = "#FF0000";
    rows[0][1] = "#0000ff";
    const bytes = encodeBanner(rows);
    expect(bytes.length).toBe(432);
    expect([bytes[2], bytes[3]]).toEqual([0x00, 0xf8]);
    expect([bytes[24], bytes[25]]).toEqual([0x1f, 0x00]);
  });

  it.each([
    ["#FFFFFF", "#F8FCF8"],
    ["#000000", null],
    ["#123456", "#103450"],
    ["red", null],
    [null, null],
  ])("%s comes back as %s", (sent, received) => {
    const rows = blank();
    rows[11][17] = sent;
    expect(decodeBanner(encodeBanner(rows))[11][17]).toBe(received);
  });

  it("sends only the top-left 18 × 12 cells and reads missing bytes as transparent", () => {
    const big: BannerRow[] = Array.from({ length: 20 }, () => new Array<string | null>(30).fill("#FFFFFF"));
    const back = decodeBanner(encodeBanner(big));
    expect(back.length).toBe(12);
    expect(back.every((r) => r.length === 18 && r.every((c) => c === "#F8FCF8"))).toBe(true);
    const cut = decodeBanner(encodeBanner(big).subarray(0, 25));
    expect([cut[11][0], cut[0][1]]).toEqual(["#F8FCF8", null]);
  });
});

/** A BMP with the given pixel rows (bottom-up unless `topDown`) of 24 or 32 bits, or 8 bits with a palette. */
function bmp(width: number, height: number, bpp: 8 | 24 | 32, pixel: (x: number, y: number) => number[], opts: { topDown?: boolean; compression?: number } = {}) {
  const stride = Math.ceil((width * bpp) / 32) * 4;
  const palette = bpp === 8 ? 1024 : 0;
  const offset = 54 + palette;
  const out = new Uint8Array(offset + stride * height);
  const v = new DataView(out.buffer);
  out.set([0x42, 0x4d]);
  v.setUint32(10, offset, true);
  v.setUint32(14, 40, true);
  v.setInt32(18, width, true);
  v.setInt32(22, opts.topDown ? -height : height, true);
  v.setUint16(28, bpp, true);
  v.setUint32(30, opts.compression ?? 0, true);
  if (bpp === 8) out.set([30, 20, 10, 0], 54 + 4 * 7);
  for (let y = 0; y < height; y++) {
    const row = offset + (opts.topDown ? y : height - 1 - y) * stride;
    for (let x = 0; x < width; x++) out.set(pixel(x, y), row + x * (bpp === 8 ? 1 : bpp / 8));
  }
  return out;
}

describe("BMP reader", () => {
  it("reads bottom-up 24-bit and top-down 32-bit rows with alpha", () => {
    const a = readBannerBmp(bmp(3, 2, 24, (x, y) => [x, y, 200]))!;
    expect([a.width, a.height]).toEqual([3, 2]);
    expect([...a.data.subarray(4 * 4, 4 * 5)]).toEqual([200, 1, 1, 255]);
    const b = readBannerBmp(bmp(2, 2, 32, (x, y) => [1, 2, 3, 50 + x + y], { topDown: true }))!;
    expect([...b.data.subarray(12, 16)]).toEqual([3, 2, 1, 52]);
  });

  it("looks 8-bit pixels up in the palette", () => {
    const pic = readBannerBmp(bmp(5, 1, 8, () => [7]))!;
    expect([...pic.data.subarray(16, 20)]).toEqual([10, 20, 30, 255]);
  });

  it.each([
    ["too short", new Uint8Array(53)],
    ["not BM", Object.assign(bmp(1, 1, 24, () => [0, 0, 0]), { 0: 0x41 })],
    ["compressed", bmp(1, 1, 24, () => [0, 0, 0], { compression: 1 })],
    ["16-bit", (() => { const b = bmp(1, 1, 24, () => [0, 0, 0]); new DataView(b.buffer).setUint16(28, 16, true); return b; })()],
    ["too wide", (() => { const b = bmp(1, 1, 24, () => [0, 0, 0]); new DataView(b.buffer).setInt32(18, 1025, true); return b; })()],
    ["cut short", bmp(4, 4, 24, () => [0, 0, 0]).subarray(0, 80)],
  ])("refuses a file that is %s", (_, bytes) => expect(readBannerBmp(bytes)).toBeNull());

  it("cuts a 200 × 50 BMP to its top-left 128 × 50 cells, black and see-through cells empty", () => {
    const pic = readBannerBmp(bmp(200, 50, 32, (x) => (x === 0 ? [0, 0, 0, 255] : x === 1 ? [9, 9, 9, 100] : [0, 0, 255, 255]), { topDown: true }))!;
    const cells = cellsOfPicture(pic);
    expect([cells.width, cells.height, cells.pixels.length, cells.pixels[0].length]).toEqual([128, 50, 50, 128]);
    expect(cells.pixels[3].slice(0, 3)).toEqual([null, null, "#FF0000"]);
    expect(importBox(200, 50)).toEqual({ width: 128, height: 50 });
  });
});

describe("uniform colours", () => {
  it("copies the custom colours as the configuration's line", () => {
    expect(uniformCfgLine([{ r: 255, g: 107, b: 107 }, { r: 255, g: 217, b: 61 }, { r: 0, g: 10, b: 300 }])).toBe("Colors=0xFF6B6B,0xFFD93D,0x000AFF");
  });

  it("hands the custom colours to the renderer, or none for the server's", () => {
    expect(uniformTeamColours([{ r: 255, g: 107, b: 107 }, { r: 1, g: 2, b: 3 }, { r: 0, g: 0, b: 255 }])).toEqual([0xff6b6b, 0x010203, 0x0000ff]);
    expect(uniformTeamColours(null)).toBeNull();
  });
});
