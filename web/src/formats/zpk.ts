// ZPK sprites read and written in the page: versions 2 to 5 read, version 5 written; frames
// decoded to palette indices and rendered to RGBA. Also the BLO archive directory reader.
// Pure module: no DOM, usable in the page and in workers.
import { readFixedText, writeFixedText, encodeTextCut } from "./text";

// ---- layout -------------------------------------------------------------------------------

const VERSION_SIZE = 2;
const PALETTE_ENTRIES = 256;
const PALETTE_SIZE = PALETTE_ENTRIES * 4;
const FRAME_RECORD_SIZE = 12;
const LONG_ROW_MARK = 255;
const UNKNOWN76_SIZE = 64;
const HEADER_SIZES: Record<number, number> = { 2: 30, 3: 56, 4: 127, 5: 182 };
const CATEGORY_WIDTH_V34 = 16;
const CATEGORY_WIDTH_V5 = 32;
const DESCRIPTION_WIDTH = 48;

/** Largest frame side the renderer draws; larger frames are refused when read. */
export const MAX_FRAME_SIDE = 4096;
/** Most decoded pixels one sprite may hold (all frames together). */
export const MAX_SPRITE_PIXELS = 64 * 1024 * 1024;

export const ZpkFlags = {
  None: 0,
  DupeRowsVertically: 1,
  DupeRowsHorizontally: 2,
  ColumnsAreHalfRotation: 4,
  ColumnsAreQuarterRotation: 8,
  NoPixels: 16,
  RowsAreHalfRotation: 32,
  RowsAreQuarterRotation: 64,
  NoCompression: 128,
  Unknown8: 256,
} as const;

export interface ZpkHeader {
  dataSize: number;
  frameCount: number;
  animationTime: number;
  width: number;
  height: number;
  rowCount: number;
  columnCount: number;
  lightCount: number;
  shadowCount: number;
  userDataSize: number;
  ySortAdjust: number;
  compressionFlags: number;
  blitMode: number;
  rowMeaning: number;
  unknown20: number;
  maxSolidIndex: number;
  sortTransform: number;
  userPaletteStart: number;
  userPalette: number;
  category: string;
  description: string;
  unknown76: Uint8Array;
}

export interface ZpkFrame {
  x: number;
  y: number;
  width: number;
  height: number;
  pixels: Uint8Array;
}

export interface ZpkSprite {
  version: number;
  header: ZpkHeader;
  palette: Uint32Array;
  userData: Uint8Array;
  frames: ZpkFrame[];
}

/** An RGBA picture shaped like the page's ImageData (width × height × 4 bytes). */
export interface RgbaImage {
  width: number;
  height: number;
  data: Uint8ClampedArray;
}

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

export function defaultZpkHeader(): ZpkHeader {
  return {
    dataSize: 0,
    frameCount: 0,
    animationTime: 0,
    width: 0,
    height: 0,
    rowCount: 1,
    columnCount: 1,
    lightCount: 0,
    shadowCount: 0,
    userDataSize: 0,
    ySortAdjust: 0,
    compressionFlags: 0,
    blitMode: 0,
    rowMeaning: 0,
    unknown20: 0,
    maxSolidIndex: 255,
    sortTransform: 0,
    userPaletteStart: 0,
    userPalette: 0,
    category: "",
    description: "",
    unknown76: new Uint8Array(UNKNOWN76_SIZE),
  };
}

function bytesOf(view: DataView): Uint8Array {
  return new Uint8Array(view.buffer, view.byteOffset, view.byteLength);
}

function asBytes(data: ArrayBuffer | Uint8Array): Uint8Array {
  return data instanceof Uint8Array ? data : new Uint8Array(data);
}

function need(bytes: Uint8Array, end: number, what: string): void {
  if (end > bytes.length) {
    throw new RangeError(`ZPK file is cut short: ${what} needs ${end} bytes, the file has ${bytes.length}`);
  }
}

const clampByte = (v: number) => (v < 0 ? 0 : v > 255 ? 255 : v);

// ---- the parser -----------------------------------------------------------------------------

export class ZPKParser {
  static getHeaderSize(version: number): number {
    return HEADER_SIZES[version] ?? 182;
  }

  static readString(view: DataView, offset: number, width: number): string {
    return readFixedText(bytesOf(view), offset, width);
  }

  static writeString(view: DataView, offset: number, text: string, width: number): void {
    writeFixedText(bytesOf(view), offset, text, width);
  }

  /** Reads the header of `version` starting at `offset` (the byte after the version word). */
  static readVersionedHeader(view: DataView, offset: number, version: number): { header: ZpkHeader; offset: number } {
    const h = defaultZpkHeader();
    const u8 = (at: number) => view.getUint8(offset + at - VERSION_SIZE);
    const u16 = (at: number) => view.getUint16(offset + at - VERSION_SIZE, true);
    const u32 = (at: number) => view.getUint32(offset + at - VERSION_SIZE, true);
    const text = (at: number, width: number) => ZPKParser.readString(view, offset + at - VERSION_SIZE, width);
    if (version === 5) {
      h.dataSize = u32(2);
      h.frameCount = u16(6);
      h.animationTime = u16(8);
      h.width = u16(10);
      h.height = u16(12);
      h.rowCount = u16(14);
      h.columnCount = u16(16);
      h.lightCount = u16(18);
      h.shadowCount = u16(20);
      h.userDataSize = u16(22);
      h.ySortAdjust = u16(24);
      h.compressionFlags = u32(26);
      h.blitMode = u16(30);
      h.rowMeaning = u16(32);
      h.unknown20 = u16(34);
      h.maxSolidIndex = u8(36);
      h.sortTransform = u8(37);
      h.userPaletteStart = u8(38);
      h.userPalette = u8(39);
      h.category = text(40, CATEGORY_WIDTH_V5);
      h.description = text(72, DESCRIPTION_WIDTH);
      const start = view.byteOffset + offset + 120 - VERSION_SIZE;
      h.unknown76 = new Uint8Array(view.buffer.slice(start, start + UNKNOWN76_SIZE));
      return { header: h, offset: offset + 182 };
    }
    h.frameCount = u16(2);
    h.animationTime = u16(4);
    h.width = u16(6);
    h.height = u16(8);
    h.rowCount = u16(10);
    h.columnCount = u16(12);
    h.lightCount = u16(14);
    h.shadowCount = u16(16);
    h.userDataSize = u16(18);
    h.compressionFlags = u8(20);
    h.maxSolidIndex = u8(21);
    if (version === 2) {
      h.dataSize = u32(28);
      return { header: h, offset: offset + 30 };
    }
    h.dataSize = u32(22);
    h.category = text(26, CATEGORY_WIDTH_V34);
    h.blitMode = u8(42);
    h.rowMeaning = u8(43);
    h.ySortAdjust = u16(44);
    h.sortTransform = u8(46);
    h.userPaletteStart = u8(47);
    h.userPalette = u8(48);
    if (version === 4) {
      h.description = text(49, DESCRIPTION_WIDTH);
      return { header: h, offset: offset + 95 };
    }
    return { header: h, offset: offset + 47 };
  }

  static parse(data: ArrayBuffer | Uint8Array): ZpkSprite {
    const bytes = asBytes(data);
    need(bytes, VERSION_SIZE, "the version");
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const version = view.getUint16(0, true);
    if (version < 2 || version > 5) throw new Error(`Unsupported ZPK version: ${version}`);
    const headerSize = ZPKParser.getHeaderSize(version);
    need(bytes, VERSION_SIZE + headerSize, "the header");
    const { header } = ZPKParser.readVersionedHeader(view, VERSION_SIZE, version);
    let at = VERSION_SIZE + headerSize;

    need(bytes, at + PALETTE_SIZE, "the palette");
    const palette = new Uint32Array(PALETTE_ENTRIES);
    for (let i = 0; i < PALETTE_ENTRIES; i++) palette[i] = view.getUint32(at + i * 4, true);
    at += PALETTE_SIZE;

    need(bytes, at + header.userDataSize, "the user data");
    const userData = bytes.slice(at, at + header.userDataSize);
    at += header.userDataSize;

    const recordsEnd = at + header.frameCount * FRAME_RECORD_SIZE;
    if (recordsEnd > bytes.length) throw new RangeError(`Buffer too small for ${header.frameCount} frame infos`);
    const areaStart = recordsEnd;
    const raw = (header.compressionFlags & ZpkFlags.NoCompression) !== 0;

    type Record = { x: number; y: number; w: number; h: number; offset: number };
    const records: Record[] = [];
    let totalPixels = 0;
    for (let k = 0; k < header.frameCount; k++) {
      const r = at + k * FRAME_RECORD_SIZE;
      const rec = {
        x: view.getInt16(r, true),
        y: view.getInt16(r + 2, true),
        w: view.getInt16(r + 4, true),
        h: view.getInt16(r + 6, true),
        offset: view.getUint32(r + 8, true),
      };
      const w = Math.abs(rec.w);
      const h = Math.abs(rec.h);
      if (w > MAX_FRAME_SIDE || h > MAX_FRAME_SIDE) {
        throw new RangeError(`Frame ${k} is ${w} x ${h} pixels, above the ${MAX_FRAME_SIDE}-pixel limit`);
      }
      totalPixels += w * h;
      if (totalPixels > MAX_SPRITE_PIXELS) {
        throw new RangeError(`Sprite frames exceed the budget of ${MAX_SPRITE_PIXELS} pixels`);
      }
      records.push(rec);
    }

    const frames: ZpkFrame[] = records.map((rec) => {
      const frame: ZpkFrame = {
        x: rec.x,
        y: rec.y,
        width: Math.abs(rec.w),
        height: Math.abs(rec.h),
        pixels: new Uint8Array(Math.abs(rec.w) * Math.abs(rec.h)),
      };
      const start = areaStart + rec.offset;
      if (raw) {
        const size = frame.pixels.length;
        if (start + size <= bytes.length) frame.pixels.set(bytes.subarray(start, start + size));
      } else {
        ZPKParser.decompressFrame(bytes, start, frame);
      }
      if (rec.w < 0) ZPKParser.flipHorizontal(frame);
      if (rec.h < 0) ZPKParser.flipVertical(frame);
      return frame;
    });

    return { version, header, palette, userData, frames };
  }

  static safeParse(data: ArrayBuffer | Uint8Array): ZpkSprite | null {
    try {
      return ZPKParser.parse(data);
    } catch (err) {
      console.error("Failed to parse ZPK file:", err);
      return null;
    }
  }

  /** Fills `frame.pixels` from the row table and rows at `start`; damaged rows are clipped, never thrown. */
  static decompressFrame(bytes: Uint8Array, start: number, frame: ZpkFrame): void {
    const { width, height, pixels } = frame;
    const end = bytes.length;
    const lengths: number[] = [];
    let p = start;
    for (let r = 0; r < height; r++) {
      if (p >= end) break;
      let length = bytes[p++];
      if (length === LONG_ROW_MARK) {
        if (p + 2 > end) break;
        length = bytes[p] | (bytes[p + 1] << 8);
        p += 2;
      }
      lengths.push(length);
    }
    for (let r = 0; r < lengths.length; r++) {
      const length = lengths[r];
      if (length === 0) continue;
      if (p + length > end) break; // this row and all later rows stay 0
      const rowBase = r * width;
      let c = 0;
      let x = 0;
      while (c < length && x < width) {
        const token = bytes[p + c++];
        x += token >> 4;
        let count = token & 15;
        while (count > 0 && c < length && x < width) {
          pixels[rowBase + x++] = bytes[p + c++];
          count--;
        }
      }
      p += length;
    }
  }

  static flipHorizontal(frame: ZpkFrame): void {
    const { width, height, pixels } = frame;
    for (let r = 0; r < height; r++) pixels.subarray(r * width, (r + 1) * width).reverse();
  }

  static flipVertical(frame: ZpkFrame): void {
    const { width, height, pixels } = frame;
    const row = new Uint8Array(width);
    for (let top = 0, bottom = height - 1; top < bottom; top++, bottom--) {
      row.set(pixels.subarray(top * width, (top + 1) * width));
      pixels.copyWithin(top * width, bottom * width, (bottom + 1) * width);
      pixels.set(row, bottom * width);
    }
  }

  /** The row table followed by every row's tokens. */
  static encodeRLEFrameClone(pixels: Uint8Array, width: number, height: number): Uint8Array {
    // Worst case per row: one token per literal pair plus a token per 15 zeros.
    const table = new Uint8Array(height * 3);
    const body = new Uint8Array(height * (width + Math.ceil(width / 15) + 2));
    let t = 0;
    let b = 0;
    for (let r = 0; r < height; r++) {
      const base = r * width;
      let last = width - 1;
      while (last >= 0 && pixels[base + last] === 0) last--;
      const rowStart = b;
      let i = 0;
      while (i <= last) {
        let zeros = 0;
        while (zeros < 15 && i <= last && pixels[base + i] === 0) {
          zeros++;
          i++;
        }
        let count = 0;
        while (count < 15 && i + count <= last && pixels[base + i + count] !== 0) count++;
        body[b++] = (zeros << 4) | count;
        for (let j = 0; j < count; j++) body[b++] = pixels[base + i + j];
        i += count;
      }
      const length = b - rowStart;
      if (length >= LONG_ROW_MARK) {
        table[t++] = LONG_ROW_MARK;
        table[t++] = length & 0xff;
        table[t++] = (length >> 8) & 0xff;
      } else {
        table[t++] = length;
      }
    }
    const out = new Uint8Array(t + b);
    out.set(table.subarray(0, t), 0);
    out.set(body.subarray(0, b), t);
    return out;
  }

  static serialize(sprite: ZpkSprite): Uint8Array {
    const h = sprite.header;
    const raw = (h.compressionFlags & ZpkFlags.NoCompression) !== 0;
    const payloads = sprite.frames.map((f) =>
      raw ? f.pixels.slice(0, f.width * f.height) : ZPKParser.encodeRLEFrameClone(f.pixels, f.width, f.height),
    );
    const dataSize = payloads.reduce((n, p) => n + p.length, 0);
    const userData = sprite.userData ?? new Uint8Array(0);
    const headerEnd = VERSION_SIZE + 182;
    const total = headerEnd + PALETTE_SIZE + userData.length + FRAME_RECORD_SIZE * payloads.length + dataSize;
    const out = new Uint8Array(total);
    const view = new DataView(out.buffer);
    view.setUint16(0, 5, true);
    view.setUint32(2, dataSize, true);
    view.setUint16(6, sprite.frames.length, true);
    view.setUint16(8, h.animationTime, true);
    view.setUint16(10, h.width, true);
    view.setUint16(12, h.height, true);
    view.setUint16(14, h.rowCount, true);
    view.setUint16(16, h.columnCount, true);
    view.setUint16(18, h.lightCount, true);
    view.setUint16(20, h.shadowCount, true);
    view.setUint16(22, userData.length, true);
    view.setUint16(24, h.ySortAdjust, true);
    view.setUint32(26, h.compressionFlags >>> 0, true);
    view.setUint16(30, h.blitMode, true);
    view.setUint16(32, h.rowMeaning, true);
    view.setUint16(34, h.unknown20, true);
    view.setUint8(36, h.maxSolidIndex);
    view.setUint8(37, h.sortTransform);
    view.setUint8(38, h.userPaletteStart);
    view.setUint8(39, h.userPalette);
    ZPKParser.writeString(view, 40, h.category ?? "", CATEGORY_WIDTH_V5);
    ZPKParser.writeString(view, 72, h.description ?? "", DESCRIPTION_WIDTH);
    if (h.unknown76) out.set(h.unknown76.subarray(0, UNKNOWN76_SIZE), 120);
    let at = headerEnd;
    for (let i = 0; i < PALETTE_ENTRIES; i++) view.setUint32(at + i * 4, (sprite.palette[i] ?? 0) >>> 0, true);
    at += PALETTE_SIZE;
    out.set(userData, at);
    at += userData.length;
    let offset = 0;
    sprite.frames.forEach((f, k) => {
      const r = at + k * FRAME_RECORD_SIZE;
      view.setInt16(r, f.x, true);
      view.setInt16(r + 2, f.y, true);
      view.setInt16(r + 4, f.width, true);
      view.setInt16(r + 6, f.height, true);
      view.setUint32(r + 8, offset, true);
      offset += payloads[k].length;
    });
    at += FRAME_RECORD_SIZE * payloads.length;
    for (const p of payloads) {
      out.set(p, at);
      at += p.length;
    }
    return out;
  }

  static hasTransparency(sprite: ZpkSprite): boolean {
    return (sprite.header.compressionFlags & ZpkFlags.NoCompression) === 0;
  }

  static renderFrameToImageData(
    sprite: ZpkSprite,
    frameIndex: number,
    background?: Rgb | null,
    transparentZero = false,
    lightAlpha = 1,
    lightGamma = 1,
    shadowAlpha = 1,
    lightColor?: [number, number, number] | null,
    lightBrightness = 1,
    lightAsAlpha = false,
  ): RgbaImage {
    const frame = sprite.frames[frameIndex];
    if (!frame) throw new Error(`Frame ${frameIndex} not found`);
    const { width, height } = frame;
    if (width <= 0 || height <= 0 || width > MAX_FRAME_SIDE || height > MAX_FRAME_SIDE) {
      return { width: 1, height: 1, data: new Uint8ClampedArray(4) };
    }
    const lut = ZPKParser.colourTable(
      sprite,
      background,
      transparentZero,
      lightAlpha,
      lightGamma,
      shadowAlpha,
      lightColor,
      lightBrightness,
      lightAsAlpha,
    );
    const data = new Uint8ClampedArray(width * height * 4);
    const out32 = new Uint32Array(data.buffer);
    const { pixels } = frame;
    const n = width * height;
    for (let i = 0; i < n; i++) out32[i] = lut[pixels[i]];
    return { width, height, data };
  }

  // One RGBA word per palette index (bytes r, g, b, a in memory order).
  private static colourTable(
    sprite: ZpkSprite,
    background: Rgb | null | undefined,
    transparentZero: boolean,
    lightAlpha: number,
    lightGamma: number,
    shadowAlpha: number,
    lightColor: [number, number, number] | null | undefined,
    lightBrightness: number,
    lightAsAlpha: boolean,
  ): Uint32Array {
    const bytes = new Uint8Array(256 * 4);
    const set = (i: number, r: number, g: number, b: number, a: number) => {
      bytes[i * 4] = clampByte(r);
      bytes[i * 4 + 1] = clampByte(g);
      bytes[i * 4 + 2] = clampByte(b);
      bytes[i * 4 + 3] = clampByte(a);
    };
    const S = sprite.header.shadowCount;
    const L = sprite.header.lightCount;
    const zeroTransparent = transparentZero || ZPKParser.hasTransparency(sprite);
    const lightStart = 256 - S - L;
    for (let i = 0; i < 256; i++) {
      if (i === 0 && zeroTransparent) {
        if (background) set(0, background.r, background.g, background.b, 255);
        else set(0, 0, 0, 0, 0);
      } else if (S > 0 && i >= 256 - S) {
        const alpha = Math.min(255, Math.round((20 + ((i - (256 - S) + 1) / S) * 50) * shadowAlpha));
        set(i, 0, 0, 0, alpha);
      } else if (L > 0 && i >= lightStart && i < 256 - S) {
        let [r, g, b] = lightColor ?? [255, 255, 255];
        if (lightBrightness < 1) {
          r = Math.round(r * lightBrightness);
          g = Math.round(g * lightBrightness);
          b = Math.round(b * lightBrightness);
        }
        const n = L === 1 ? 1 : (i - lightStart) / (L - 1);
        const strength = (lightGamma !== 1 ? Math.pow(n, 1 / lightGamma) : n) * lightAlpha;
        if (lightAsAlpha) set(i, r, g, b, Math.round(strength * 255));
        else set(i, Math.round(r * strength), Math.round(g * strength), Math.round(b * strength), 255);
      } else {
        const v = sprite.palette[i] ?? 0;
        set(i, (v >>> 16) & 255, (v >>> 8) & 255, v & 255, 255);
      }
    }
    return new Uint32Array(bytes.buffer);
  }
}

// ---- BLO archive directory ----------------------------------------------------------------

export interface BloDirectoryEntry {
  name: string;
  offset: number;
  size: number;
}

export interface BloDirectory {
  version: number;
  entries: BloDirectoryEntry[];
}

const bloNameWidth = (version: number) => (version === 1 ? 14 : 32);

export class BLOParser {
  static parse(data: ArrayBuffer | Uint8Array): BloDirectory {
    const bytes = asBytes(data);
    if (bytes.length < 8) throw new RangeError(`BLO file is cut short: ${bytes.length} bytes, the header needs 8`);
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const version = view.getUint32(0, true);
    if (version !== 1 && version !== 2) throw new Error(`Unsupported BLO version: ${version}`);
    const count = view.getUint32(4, true);
    const width = bloNameWidth(version);
    const recordSize = width + 8;
    if (count > (bytes.length - 8) / recordSize) {
      throw new RangeError(`BLO directory of ${count} entries runs past the end of a ${bytes.length}-byte file`);
    }
    const entries: BloDirectoryEntry[] = [];
    for (let i = 0; i < count; i++) {
      const at = 8 + i * recordSize;
      entries.push({
        name: readFixedText(bytes, at, width),
        offset: view.getUint32(at + width, true),
        size: view.getUint32(at + width + 4, true),
      });
    }
    return { version, entries };
  }

  /** The header and directory only: 8 + (name width + 8) × entries bytes, no entry data. */
  static serialize(directory: BloDirectory): Uint8Array {
    const width = bloNameWidth(directory.version);
    const recordSize = width + 8;
    const out = new Uint8Array(8 + recordSize * directory.entries.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, directory.version, true);
    view.setUint32(4, directory.entries.length, true);
    directory.entries.forEach((e, i) => {
      const at = 8 + i * recordSize;
      out.set(encodeTextCut(e.name, width - 1), at);
      view.setUint32(at + width, e.offset >>> 0, true);
      view.setUint32(at + width + 4, e.size >>> 0, true);
    });
    return out;
  }
}
