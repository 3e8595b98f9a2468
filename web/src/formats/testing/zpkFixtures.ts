// Sprite files built byte by byte for tests and benchmarks, independent of the parser.

export interface FixtureFrame {
  x?: number;
  y?: number;
  /** Stored width; negative means mirrored left to right. */
  width: number;
  height: number;
  /** Stored payload (row table + rows, or raw pixels). */
  payload: number[] | Uint8Array;
}

export interface FixtureOptions {
  version: 2 | 3 | 4 | 5;
  frames?: FixtureFrame[];
  flags?: number;
  lightCount?: number;
  shadowCount?: number;
  userData?: number[];
  category?: string;
  description?: string;
  /** Palette entry k as a u32 (0x00RRGGBB); default k * 0x010203 masked to 24 bits. */
  palette?: (k: number) => number;
  /** Overrides the frame count written to the header. */
  frameCount?: number;
}

const HEADER_SIZE: Record<number, number> = { 2: 30, 3: 56, 4: 127, 5: 182 };

export const defaultPalette = (k: number) => ((k * 0x010203) ^ 0x00a05000) & 0xffffff;

/** Encodes rows as the reference layout: per row a length, then skip/count tokens and literals. */
export function encodeRows(pixels: ArrayLike<number>, width: number, height: number): number[] {
  const table: number[] = [];
  const body: number[] = [];
  for (let y = 0; y < height; y++) {
    let last = width - 1;
    while (last >= 0 && pixels[y * width + last] === 0) last--;
    const row: number[] = [];
    let x = 0;
    while (x <= last) {
      let skip = 0;
      while (x <= last && pixels[y * width + x] === 0 && skip < 15) x++, skip++;
      const lits: number[] = [];
      while (x <= last && pixels[y * width + x] !== 0 && lits.length < 15) lits.push(pixels[y * width + x++]);
      row.push((skip << 4) | lits.length, ...lits);
    }
    if (row.length >= 255) table.push(255, row.length & 255, row.length >> 8);
    else table.push(row.length);
    body.push(...row);
  }
  return [...table, ...body];
}

export function buildZpk(o: FixtureOptions): Uint8Array {
  const frames = o.frames ?? [];
  const userData = o.userData ?? [];
  const hs = HEADER_SIZE[o.version];
  const payloadSize = frames.reduce((n, f) => n + f.payload.length, 0);
  const total = 2 + hs + 1024 + userData.length + 12 * frames.length + payloadSize;
  const out = new Uint8Array(total);
  const v = new DataView(out.buffer);
  const enc = new TextEncoder();
  v.setUint16(0, o.version, true);
  const frameCount = o.frameCount ?? frames.length;
  if (o.version === 5) {
    v.setUint32(2, payloadSize, true);
    v.setUint16(6, frameCount, true);
    v.setUint16(8, 100, true);
    v.setUint16(10, 8, true);
    v.setUint16(12, 9, true);
    v.setUint16(14, 1, true);
    v.setUint16(16, frames.length, true);
    v.setUint16(18, o.lightCount ?? 0, true);
    v.setUint16(20, o.shadowCount ?? 0, true);
    v.setUint16(22, userData.length, true);
    v.setUint16(24, 7, true);
    v.setUint32(26, o.flags ?? 0, true);
    v.setUint16(30, 3, true);
    v.setUint16(32, 2, true);
    v.setUint16(34, 0x1234, true);
    v.setUint8(36, 200);
    out.set(enc.encode(o.category ?? "").subarray(0, 31), 40);
    out.set(enc.encode(o.description ?? "").subarray(0, 47), 72);
    out[120] = 0xab;
  } else {
    v.setUint16(2, frameCount, true);
    v.setUint16(4, 100, true);
    v.setUint16(6, 8, true);
    v.setUint16(8, 9, true);
    v.setUint16(10, 1, true);
    v.setUint16(12, frames.length, true);
    v.setUint16(14, o.lightCount ?? 0, true);
    v.setUint16(16, o.shadowCount ?? 0, true);
    v.setUint16(18, userData.length, true);
    v.setUint8(20, o.flags ?? 0);
    v.setUint8(21, 200);
    if (o.version === 2) {
      v.setUint32(28, payloadSize, true);
    } else {
      v.setUint32(22, payloadSize, true);
      out.set(enc.encode(o.category ?? "").subarray(0, 15), 26);
      v.setUint8(42, 3);
      v.setUint8(43, 2);
      v.setUint16(44, 7, true);
      if (o.version === 4) out.set(enc.encode(o.description ?? "").subarray(0, 47), 49);
    }
  }
  let at = 2 + hs;
  const palette = o.palette ?? defaultPalette;
  for (let k = 0; k < 256; k++) v.setUint32(at + k * 4, palette(k) >>> 0, true);
  at += 1024;
  out.set(userData, at);
  at += userData.length;
  let offset = 0;
  frames.forEach((f, k) => {
    const r = at + k * 12;
    v.setInt16(r, f.x ?? 0, true);
    v.setInt16(r + 2, f.y ?? 0, true);
    v.setInt16(r + 4, f.width, true);
    v.setInt16(r + 6, f.height, true);
    v.setUint32(r + 8, offset, true);
    offset += f.payload.length;
  });
  at += 12 * frames.length;
  for (const f of frames) {
    out.set(f.payload, at);
    at += f.payload.length;
  }
  return out;
}

/** A deterministic pseudo-random source for generated fixtures. */
export function fixtureRandom(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Pixels with transparent runs, long runs and solid stretches. */
export function randomPixels(rand: () => number, width: number, height: number): Uint8Array {
  const px = new Uint8Array(width * height);
  for (let i = 0; i < px.length; ) {
    const run = 1 + Math.floor(rand() * 40);
    const solid = rand() < 0.55;
    for (let j = 0; j < run && i < px.length; j++, i++) px[i] = solid ? 1 + Math.floor(rand() * 255) : 0;
  }
  return px;
}

/** A BLO version-2 archive holding the named entries (offsets from the start of the file). */
export function buildBlo(entries: { name: string; data: Uint8Array }[]): Uint8Array {
  const dir = 8 + 40 * entries.length;
  const total = dir + entries.reduce((n, e) => n + e.data.length, 0);
  const out = new Uint8Array(total);
  const v = new DataView(out.buffer);
  v.setUint32(0, 2, true);
  v.setUint32(4, entries.length, true);
  let offset = dir;
  entries.forEach((e, i) => {
    const at = 8 + 40 * i;
    out.set(new TextEncoder().encode(e.name).subarray(0, 31), at);
    v.setUint32(at + 32, offset, true);
    v.setUint32(at + 36, e.data.length, true);
    out.set(e.data, offset);
    offset += e.data.length;
  });
  return out;
}
