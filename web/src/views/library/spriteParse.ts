// Turning entry bytes into something the library can show: parsed sprites (bytes or base64),
// small client-side thumbnails of parsed sprites, and the last entries read.
import { ZPKParser, type ZpkSprite } from "../../formats/zpk";

const MAX_FIRST_FRAME_SIDE = 4095;

function fromBase64(text: string): Uint8Array | null {
  try {
    const bin = atob(text.replace(/^data:[^,]*,/, ""));
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  } catch {
    return null;
  }
}

/** A sprite the player can show, or null for anything it cannot. */
export function parseSpriteForDisplay(data: Uint8Array | ArrayBuffer | string): ZpkSprite | null {
  const bytes = typeof data === "string" ? fromBase64(data) : data instanceof Uint8Array ? data : new Uint8Array(data);
  if (!bytes || bytes.length < 4) return null;
  const sprite = ZPKParser.safeParse(bytes);
  if (!sprite || sprite.frames.length === 0) return null;
  const first = sprite.frames[0];
  const ok = (v: number) => v >= 1 && v <= MAX_FIRST_FRAME_SIDE;
  return ok(first.width) && ok(first.height) ? sprite : null;
}

export interface ClientThumbnail {
  data_url: string;
  width: number;
  height: number;
  frame_count: number;
}

/** Frame `frameIndex` (0 when out of range) scaled to fit `maxSize` without smoothing. */
export function clientThumbnail(
  data: Uint8Array,
  frameIndex: number,
  maxSize: number,
  makeCanvas: (w: number, h: number) => HTMLCanvasElement = (w, h) => Object.assign(document.createElement("canvas"), { width: w, height: h }),
): ClientThumbnail | { success: false; error: string } {
  const sprite = parseSpriteForDisplay(data);
  if (!sprite) return { success: false, error: "ZPK parse failed" };
  const index = frameIndex >= 0 && frameIndex < sprite.frames.length ? frameIndex : 0;
  const frame = sprite.frames[index];
  if (frame.width === 0 || frame.height === 0) {
    return { data_url: "", width: 0, height: 0, frame_count: sprite.frames.length };
  }
  const scale = Math.min(1, maxSize / Math.max(frame.width, frame.height));
  const w = Math.max(1, Math.floor(frame.width * scale));
  const h = Math.max(1, Math.floor(frame.height * scale));
  const rgba = ZPKParser.renderFrameToImageData(sprite, index, null, true);
  const src = makeCanvas(frame.width, frame.height);
  src.getContext("2d")!.putImageData(new ImageData(new Uint8ClampedArray(rgba.data), rgba.width, rgba.height), 0, 0);
  const out = makeCanvas(w, h);
  const ctx = out.getContext("2d")!;
  ctx.imageSmoothingEnabled = false;
  ctx.drawImage(src, 0, 0, w, h);
  return { data_url: out.toDataURL("image/png"), width: frame.width, height: frame.height, frame_count: sprite.frames.length };
}

/** The last `limit` entries read, oldest dropped first. */
export class EntryBytesCache {
  private readonly entries = new Map<string, Uint8Array>();
  constructor(private readonly limit = 30) {}

  get(key: string): Uint8Array | undefined {
    return this.entries.get(key);
  }

  set(key: string, bytes: Uint8Array): void {
    this.entries.delete(key);
    this.entries.set(key, bytes);
    while (this.entries.size > this.limit) this.entries.delete(this.entries.keys().next().value as string);
  }

  get size(): number {
    return this.entries.size;
  }
}
