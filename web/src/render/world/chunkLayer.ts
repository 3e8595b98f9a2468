// Floor chunks on the GPU renderer: the visible chunks are baked (CPU bake) once, cached by chunk key
// with a bound on their number, and shown as sprites in the floor layer.
import { CanvasSource, Container, Sprite, Texture } from "pixi.js";
import { bakeChunk, CHUNK_PX, CHUNK_TEX, chunkKey, type ChunkEntity, type ChunkLevel, type Rgba } from "./floorChunks";

export const MAX_CACHED_CHUNKS = 64;

export function textureFromRgba(img: Rgba, smooth = false): Texture {
  const canvas = document.createElement("canvas");
  canvas.width = img.width;
  canvas.height = img.height;
  const ctx = canvas.getContext("2d")!;
  ctx.putImageData(new ImageData(new Uint8ClampedArray(img.data), img.width, img.height), 0, 0);
  const t = Texture.from(canvas);
  t.source.scaleMode = smooth ? "linear" : "nearest";
  return t;
}

/**
 * A CPU-baked chunk as a texture: a transparent-background chunk gets mipmaps (nearest magnification,
 * linear minification); an opaque one linear sampling without mipmaps.
 */
export function chunkTexture(img: Rgba & { transparent?: boolean }): Texture {
  const canvas = document.createElement("canvas");
  canvas.width = img.width;
  canvas.height = img.height;
  canvas.getContext("2d")!.putImageData(new ImageData(new Uint8ClampedArray(img.data), img.width, img.height), 0, 0);
  const source = new CanvasSource({ resource: canvas, autoGenerateMipmaps: !!img.transparent, scaleMode: "linear" });
  if (img.transparent) {
    source.magFilter = "nearest";
    source.minFilter = "linear";
    source.mipmapFilter = "linear";
  }
  return new Texture({ source });
}

export class ChunkLayer {
  private chunks = new Map<number, { sprite: Sprite; used: number }>();
  private frame = 0;
  bakes = 0;
  /** Bakes a chunk with HD floor art (a texture of any size, drawn over the chunk's square), or null. */
  hdBake: ((col: number, row: number, entities: readonly ChunkEntity[]) => Texture | null) | null = null;

  constructor(
    private parent: Container,
    private level: ChunkLevel,
    private floors: ReadonlyMap<number, Rgba>,
    private entitiesOf: (col: number, row: number) => readonly ChunkEntity[] = () => [],
    private dispose: (t: Texture) => void = (t) => t.destroy(true),
    /** Bakes a chunk on the GPU when it can (null: the CPU bake is used). */
    private gpuBake: ((col: number, row: number, entities: readonly ChunkEntity[]) => Texture | null) | null = null,
  ) {}

  /** Shows the chunks that intersect the world rectangle (plus one chunk of margin). */
  update(x0: number, y0: number, x1: number, y1: number) {
    this.frame++;
    const maxCol = Math.ceil((this.level.width * 16) / CHUNK_PX) - 1, maxRow = Math.ceil((this.level.height * 16) / CHUNK_PX) - 1;
    const c0 = Math.max(0, Math.floor(x0 / CHUNK_PX) - 1), c1 = Math.min(maxCol, Math.floor(x1 / CHUNK_PX) + 1);
    const r0 = Math.max(0, Math.floor(y0 / CHUNK_PX) - 1), r1 = Math.min(maxRow, Math.floor(y1 / CHUNK_PX) + 1);
    for (let row = r0; row <= r1; row++)
      for (let col = c0; col <= c1; col++) {
        const key = chunkKey(col, row);
        let c = this.chunks.get(key);
        if (!c) {
          const entities = this.entitiesOf(col, row);
          const texture = this.hdBake?.(col, row, entities) ?? this.gpuBake?.(col, row, entities) ?? chunkTexture(bakeChunk(this.level, col, row, this.floors, entities));
          this.bakes++;
          const sprite = new Sprite(texture);
          sprite.position.set(col * CHUNK_PX - 1, row * CHUNK_PX - 1);
          sprite.setSize(CHUNK_TEX, CHUNK_TEX);
          this.parent.addChild(sprite);
          this.chunks.set(key, (c = { sprite, used: 0 }));
        }
        c.used = this.frame;
        c.sprite.visible = true;
      }
    for (const c of this.chunks.values()) if (c.used !== this.frame) c.sprite.visible = false;
    if (this.chunks.size > MAX_CACHED_CHUNKS) {
      const old = [...this.chunks].filter(([, c]) => c.used !== this.frame).sort((a, b) => a[1].used - b[1].used);
      for (const [key, c] of old.slice(0, this.chunks.size - MAX_CACHED_CHUNKS)) {
        c.sprite.removeFromParent();
        this.dispose(c.sprite.texture);
        c.sprite.destroy();
        this.chunks.delete(key);
      }
    }
  }

  /** Drops every baked chunk, so the next update bakes the view afresh (HD art came or went). */
  reset() {
    for (const c of this.chunks.values()) {
      c.sprite.removeFromParent();
      this.dispose(c.sprite.texture);
      c.sprite.destroy();
    }
    this.chunks.clear();
  }

  get size() { return this.chunks.size; }
}
