// Chunk bake on the GPU: the same picture as the CPU bake, composed from pooled sprites (one per
// 16 px floor tile and object, a tiling sprite per row run of a larger floor) and rendered into a
// 514 × 514 render texture. Chunks with floor overrides (transparent background) stay on the CPU.
import { Container, Graphics, RenderTexture, Sprite, Texture, TilingSprite, type Renderer } from "pixi.js";
import { textureFromRgba } from "./chunkLayer";
import { CHUNK_PX, CHUNK_TEX, CHUNK_TILES, TILE, type ChunkEntity, type ChunkLevel, type Rgba } from "./floorChunks";

export const PLAIN_POOL = 1356;

export function isTouchDevice(): boolean {
  if (typeof window === "undefined") return false;
  return "ontouchstart" in window || (typeof window.matchMedia === "function" && window.matchMedia("(pointer: coarse)").matches);
}
export const TILING_POOL = 20;

export class GpuChunkBaker {
  private root = new Container();
  private bg = new Graphics().rect(0, 0, CHUNK_TEX, CHUNK_TEX).fill(0x000000);
  private plain: Sprite[] = [];
  private tiling: TilingSprite[] = [];
  private floorTextures = new Map<number, Texture>();
  private entryTextures = new WeakMap<Rgba, Texture>();
  private owned: Texture[] = [];
  bakes = 0;

  /** Mipmaps only on touch devices or at a render resolution of 1.5 or less. */
  private mipmaps: boolean;

  constructor(private renderer: Renderer, private level: ChunkLevel, private floors: ReadonlyMap<number, Rgba>, touch = isTouchDevice()) {
    this.mipmaps = touch || renderer.resolution <= 1.5;
    this.root.addChild(this.bg);
    this.grow(this.plain, PLAIN_POOL, () => new Sprite(Texture.EMPTY));
    this.grow(this.tiling, TILING_POOL, () => new TilingSprite({ texture: Texture.EMPTY, width: 16, height: 16 }));
  }

  private grow<T extends Container>(pool: T[], n: number, make: () => T) {
    for (let i = 0; i < n; i++) {
      const s = make();
      s.visible = false;
      pool.push(s);
      this.root.addChild(s);
    }
  }

  private floorTexture(id: number): Texture | null {
    let t = this.floorTextures.get(id);
    if (!t) {
      const img = this.floors.get(id);
      if (!img || !img.width || !img.height) return null;
      t = textureFromRgba(img);
      this.owned.push(t);
      this.floorTextures.set(id, t);
    }
    return t;
  }

  private entryTexture(e: Rgba): Texture {
    let t = this.entryTextures.get(e);
    if (!t) {
      t = textureFromRgba(e);
      this.owned.push(t);
      this.entryTextures.set(e, t);
    }
    return t;
  }

  /** Whether the chunk can be baked here (no override floor in it). */
  canBake(col: number, row: number): boolean {
    const ov = this.level.overrideFloors;
    if (!ov?.size) return true;
    for (let ty = row * CHUNK_TILES; ty < (row + 1) * CHUNK_TILES; ty++)
      for (let tx = col * CHUNK_TILES; tx < (col + 1) * CHUNK_TILES; tx++)
        if (tx >= 0 && ty >= 0 && tx < this.level.width && ty < this.level.height && ov.has(this.level.floorAt(tx, ty))) return false;
    return true;
  }

  bake(col: number, row: number, entities: readonly ChunkEntity[]): Texture {
    const L = this.level;
    let nPlain = 0, nTiling = 0;
    const nextPlain = () => {
      if (nPlain >= this.plain.length) this.grow(this.plain, 256, () => new Sprite(Texture.EMPTY));
      return this.plain[nPlain++];
    };
    const nextTiling = () => {
      if (nTiling >= this.tiling.length) this.grow(this.tiling, 20, () => new TilingSprite({ texture: Texture.EMPTY, width: 16, height: 16 }));
      return this.tiling[nTiling++];
    };
    const originX = col * CHUNK_PX - 1, originY = row * CHUNK_PX - 1;
    const drawable = (tx: number, ty: number): number => {
      if (tx < 0 || ty < 0 || tx >= L.width || ty >= L.height) return 0;
      const id = L.floorAt(tx, ty);
      if (!id || L.overrideFloors?.has(id)) return 0;
      if (L.terrainAt(tx, ty) === 0 && (tx >= L.contentWidth || ty >= L.contentHeight)) return 0;
      return this.floors.get(id) ? id : 0;
    };
    for (let ly = -1; ly <= CHUNK_TILES; ly++) {
      const ty = row * CHUNK_TILES + ly;
      for (let lx = -1; lx <= CHUNK_TILES; lx++) {
        const tx = col * CHUNK_TILES + lx;
        const id = drawable(tx, ty);
        if (!id) continue;
        const tex = this.floorTexture(id);
        if (!tex) continue;
        const img = this.floors.get(id)!;
        if (img.width === TILE && img.height === TILE) {
          const s = nextPlain();
          s.texture = tex;
          s.position.set(tx * TILE - originX, ty * TILE - originY);
          s.visible = true;
          continue;
        }
        // a run of the same larger floor along the row, tiled from the world position
        let end = lx;
        while (end < CHUNK_TILES && drawable(tx + (end - lx) + 1, ty) === id) end++;
        const s = nextTiling();
        s.texture = tex;
        s.width = (end - lx + 1) * TILE;
        s.height = TILE;
        const wx = tx * TILE, wy = ty * TILE;
        s.position.set(wx - originX, wy - originY);
        s.tilePosition.set(-(((wx + L.offsetX * TILE) % img.width) + img.width) % img.width, -(((wy + L.offsetY * TILE) % img.height) + img.height) % img.height);
        s.visible = true;
        lx = end;
      }
    }
    for (const e of entities) {
      const s = nextPlain();
      s.texture = this.entryTexture(e.entry);
      s.position.set(e.x - originX, e.y - originY);
      s.alpha = Math.min(1, Math.max(0, e.alpha));
      s.blendMode = e.lightBlend ? "screen" : "normal";
      s.visible = true;
    }
    const target = RenderTexture.create({ width: CHUNK_TEX, height: CHUNK_TEX, resolution: 1, antialias: false, autoGenerateMipmaps: this.mipmaps, scaleMode: "linear" });
    this.renderer.render({ container: this.root, target, clear: true, clearColor: [0, 0, 0, 1] });
    if (this.mipmaps) target.source.updateMipmaps();
    // pooled sprites go back hidden, opaque and normally blended
    for (let i = 0; i < nPlain; i++) { const s = this.plain[i]; s.visible = false; s.alpha = 1; s.blendMode = "normal"; }
    for (let i = 0; i < nTiling; i++) this.tiling[i].visible = false;
    this.bakes++;
    return target;
  }

  destroy() {
    this.root.destroy({ children: true });
    for (const t of this.owned) t.destroy(true);
    this.owned = [];
  }
}
