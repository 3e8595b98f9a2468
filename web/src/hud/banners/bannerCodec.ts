// The banner's wire form and the BMP reader of the banner import. On the wire a banner is 18
// columns × 12 rows, column by column, each pixel a little-endian RGB565 value; 0 is
// transparent, so pure black cannot be sent.

export const BANNER_WIDTH = 18;
export const BANNER_HEIGHT = 12;
export const BANNER_WIRE_BYTES = BANNER_WIDTH * BANNER_HEIGHT * 2;

/** A row of cells: "#" plus six upper-case hex digits, or null for transparent. */
export type BannerRow = (string | null)[];

const HEX_COLOUR = /^#[0-9a-fA-F]{6}$/;

function rgb565(colour: string | null | undefined): number {
  if (!colour || !HEX_COLOUR.test(colour)) return 0;
  const v = parseInt(colour.slice(1), 16);
  const r = (v >> 16) & 0xff;
  const g = (v >> 8) & 0xff;
  const b = v & 0xff;
  return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}

const hex2 = (n: number) => n.toString(16).toUpperCase().padStart(2, "0");

/** The 432 wire bytes of the top-left 18 × 12 cells of a picture (missing cells are transparent). */
export function encodeBanner(rows: readonly BannerRow[]): Uint8Array {
  const out = new Uint8Array(BANNER_WIRE_BYTES);
  const view = new DataView(out.buffer);
  for (let x = 0; x < BANNER_WIDTH; x++)
    for (let y = 0; y < BANNER_HEIGHT; y++) view.setUint16((x * BANNER_HEIGHT + y) * 2, rgb565(rows[y]?.[x]), true);
  return out;
}

/** 12 rows of 18 cells; a missing byte pair is transparent. */
export function decodeBanner(bytes: ArrayLike<number>): BannerRow[] {
  const rows: BannerRow[] = Array.from({ length: BANNER_HEIGHT }, () => new Array<string | null>(BANNER_WIDTH).fill(null));
  for (let x = 0; x < BANNER_WIDTH; x++)
    for (let y = 0; y < BANNER_HEIGHT; y++) {
      const at = (x * BANNER_HEIGHT + y) * 2;
      if (at + 1 >= bytes.length) continue;
      const v = (bytes[at] & 0xff) | ((bytes[at + 1] & 0xff) << 8);
      if (v === 0) continue;
      rows[y][x] = `#${hex2(((v >> 11) & 0x1f) << 3)}${hex2(((v >> 5) & 0x3f) << 2)}${hex2((v & 0x1f) << 3)}`;
    }
  return rows;
}

export interface RgbaPicture {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

const MAX_BMP_SIDE = 1024;

/** An 8-, 24- or 32-bit uncompressed BMP as RGBA (rows top to bottom); null for anything else. */
export function readBannerBmp(bytes: Uint8Array): RgbaPicture | null {
  if (bytes.length < 54 || bytes[0] !== 0x42 || bytes[1] !== 0x4d) return null;
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const dataOffset = view.getUint32(10, true);
  const headerSize = view.getUint32(14, true);
  const width = view.getInt32(18, true);
  const rawHeight = view.getInt32(22, true);
  const bpp = view.getUint16(28, true);
  const topDown = rawHeight < 0;
  const height = Math.abs(rawHeight);
  if (headerSize >= 20 && view.getUint32(30, true) !== 0) return null;
  if (bpp !== 8 && bpp !== 24 && bpp !== 32) return null;
  if (width < 1 || height < 1 || width > MAX_BMP_SIDE || height > MAX_BMP_SIDE) return null;
  const stride = Math.ceil((width * bpp) / 32) * 4;
  if (dataOffset + stride * height > bytes.length) return null;
  const paletteAt = 14 + headerSize;
  if (bpp === 8 && paletteAt + 256 * 4 > dataOffset) return null;
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    const row = dataOffset + (topDown ? y : height - 1 - y) * stride;
    for (let x = 0; x < width; x++) {
      const o = (y * width + x) * 4;
      let at: number;
      if (bpp === 8) at = paletteAt + bytes[row + x] * 4;
      else at = row + x * (bpp / 8);
      data[o] = bytes[at + 2];
      data[o + 1] = bytes[at + 1];
      data[o + 2] = bytes[at];
      data[o + 3] = bpp === 32 ? bytes[at + 3] : 255;
    }
  }
  return { width, height, data };
}

/** Banner cells of an RGBA picture cut to at most 128 × 128: alpha below 128 and pure black are transparent. */
export function cellsOfPicture(pic: RgbaPicture, max = 128): { width: number; height: number; pixels: BannerRow[] } {
  const width = Math.min(max, pic.width);
  const height = Math.min(max, pic.height);
  const pixels: BannerRow[] = [];
  for (let y = 0; y < height; y++) {
    const row: BannerRow = [];
    for (let x = 0; x < width; x++) {
      const o = (y * pic.width + x) * 4;
      const [r, g, b, a] = [pic.data[o], pic.data[o + 1], pic.data[o + 2], pic.data[o + 3]];
      row.push(a < 128 || (r === 0 && g === 0 && b === 0) ? null : `#${hex2(r)}${hex2(g)}${hex2(b)}`);
    }
    pixels.push(row);
  }
  return { width, height, pixels };
}

/** The box an imported non-BMP image is drawn into: each side cut to 128 (a 200 × 50 picture fills 128 × 50). */
export const importBox = (width: number, height: number, max = 128) => ({ width: Math.min(max, width), height: Math.min(max, height) });

export interface UniformColour {
  r: number;
  g: number;
  b: number;
}

/** The "Copy CFG" line: "Colors=0x" and the three channels as RRGGBB joined by ",0x". */
export function uniformCfgLine(colours: readonly [UniformColour, UniformColour, UniformColour]): string {
  const c = (v: number) => hex2(Math.max(0, Math.min(255, Math.round(v))));
  return `Colors=0x${colours.map((k) => `${c(k.r)}${c(k.g)}${c(k.b)}`).join(",0x")}`;
}

/** The custom uniform as the renderer's three 0xRRGGBB team colours; null keeps the server's. */
export function uniformTeamColours(custom: readonly UniformColour[] | null): readonly [number, number, number] | null {
  if (!custom || custom.length < 3) return null;
  const pack = (c: UniformColour) => ((c.r & 255) << 16) | ((c.g & 255) << 8) | (c.b & 255);
  return [pack(custom[0]), pack(custom[1]), pack(custom[2])];
}
