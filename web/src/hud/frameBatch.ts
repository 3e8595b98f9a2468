// Reads the answer of the batch frame render: a u32 little-endian JSON length, the JSON list of
// results (one per request, in order) and the block of index pixels that the results point into.
// Every offset and size is checked against the block before it is used.
import { defaultZpkHeader, type ZpkFrame, type ZpkSprite } from "../formats/zpk";

export interface FrameBatchRequest {
  blo_path: string;
  entry_name: string;
  index: number;
  frame_indices: number[];
}

export type FrameBatchResult = { index: number; sprite: ZpkSprite } | { index: number; error: string };

const NO_COMPRESSION = 128;
const PALETTE_ENTRIES = 256;

const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

function slice(block: Uint8Array, offset: number, size: number, what: string): Uint8Array {
  if (!Number.isInteger(offset) || !Number.isInteger(size) || offset < 0 || size < 0 || offset + size > block.length)
    throw new RangeError(`${what} at ${offset} (+${size}) is outside the ${block.length}-byte data block`);
  return block.subarray(offset, offset + size);
}

function spriteOf(r: Record<string, unknown>, block: Uint8Array): ZpkSprite {
  const h = isRecord(r.header) ? r.header : {};
  const header = {
    ...defaultZpkHeader(),
    animationTime: num(h.animation_time),
    width: num(h.width),
    height: num(h.height),
    rowCount: num(h.row_count),
    columnCount: num(h.column_count),
    lightCount: num(h.light_count),
    shadowCount: num(h.shadow_count),
    ySortAdjust: num(h.y_sort_adjust),
    compressionFlags: h.no_compression ? NO_COMPRESSION : 0,
  };
  const [palOffset, palLength] = Array.isArray(r.pal) ? r.pal.map(num) : [0, 0];
  const palBytes = slice(block, palOffset, Math.min(palLength, PALETTE_ENTRIES * 4), "palette");
  const palette = new Uint32Array(PALETTE_ENTRIES);
  const view = new DataView(palBytes.buffer, palBytes.byteOffset, palBytes.byteLength);
  for (let i = 0; i * 4 + 4 <= palBytes.length; i++) palette[i] = view.getUint32(i * 4, true);
  const frames: ZpkFrame[] = (Array.isArray(r.frames) ? r.frames : []).filter(isRecord).map((f, i) => {
    const width = num(f.w);
    const height = num(f.h);
    const size = num(f.s);
    if (size > 0 && size < width * height) throw new RangeError(`frame ${i} holds ${size} bytes for ${width} × ${height} pixels`);
    return { x: num(f.x), y: num(f.y), width, height, pixels: size > 0 ? slice(block, num(f.o), size, `frame ${i}`).slice() : new Uint8Array(0) };
  });
  header.frameCount = frames.length;
  return { version: 5, header, palette, userData: new Uint8Array(0), frames };
}

/** The results of one batch answer; a malformed answer as a whole throws with a plain message. */
export function decodeFrameBatch(bytes: Uint8Array): FrameBatchResult[] {
  if (bytes.length < 4) throw new RangeError("batch answer is shorter than its length field");
  const jsonLength = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(0, true);
  if (4 + jsonLength > bytes.length) throw new RangeError(`batch answer announces ${jsonLength} bytes of JSON but holds ${bytes.length - 4}`);
  const list: unknown = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + jsonLength)));
  if (!Array.isArray(list)) throw new TypeError("batch answer's JSON is not a list");
  const block = bytes.subarray(4 + jsonLength);
  return list.filter(isRecord).map((r) => {
    const index = num(r.i);
    if (r.ok !== true) return { index, error: typeof r.error === "string" ? r.error : "render failed" };
    try {
      return { index, sprite: spriteOf(r, block) };
    } catch (err) {
      return { index, error: err instanceof Error ? err.message : String(err) };
    }
  });
}
