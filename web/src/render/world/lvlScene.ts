// A parsed level as the world renderer draws it: floors for the chunk bake, the placed map entities
// (which are baked into chunks and which are sprites, their depth and animation), and the index
// that culls entities to the view.
import { SortOrder, type LvlEntity, type LvlLevel } from "../../formats/lvl";
import { CHUNK_PX, entityChunkSpan, TILE, type ChunkLevel } from "./floorChunks";
import { sortY, ySortZ, Z_BANDS } from "./spriteBake";
import type { BakedSprite } from "./spriteTextures";
import { usableRef, type SpriteRef } from "./zoneSprites";

/** Floor sprites by floor id as the chunk level numbers them (LVL floor index + 1; 0 = none). */
export function floorRefs(lvl: LvlLevel): Map<number, SpriteRef> {
  const out = new Map<number, SpriteRef>();
  lvl.floors.forEach((f, i) => { if (usableRef(f.fileName, f.id)) out.set(i + 1, { archive: f.fileName!, entry: f.id }); });
  return out;
}

/** The chunk baker's view of a level. */
export function lvlChunkLevel(lvl: LvlLevel): ChunkLevel {
  const W = lvl.width, H = lvl.height;
  const floorOf = (tx: number, ty: number) => (lvl.tiles[ty * W + tx]?.bitsA ?? 0) & 127;
  return {
    width: W, height: H, offsetX: lvl.offsetX | 0, offsetY: lvl.offsetY | 0,
    contentWidth: lvl._contentWidth ?? W, contentHeight: lvl._contentHeight ?? H,
    floorAt: (tx, ty) => (tx >= 0 && ty >= 0 && tx < W && ty < H && lvl.tiles[ty * W + tx] ? floorOf(tx, ty) + 1 : 0),
    terrainAt: (tx, ty) => ((((lvl.terrainIds[floorOf(tx, ty)] ?? 0) % 16) + 16) % 16),
  };
}

export const transluencyAlpha = (t: number) => (t === 1 ? 0.5 : t === 2 ? 0.33 : t === 3 ? 0.25 : 1);

/** The sprite an entity draws: its object's archive entry with the entity's light and HSV. */
export function entityRef(lvl: LvlLevel, e: LvlEntity, hasLight = true): SpriteRef | null {
  const o = lvl.objects[e.objectId];
  if (!o || !usableRef(o.fileName, o.id)) return null;
  const ref: SpriteRef = { archive: o.fileName!, entry: o.id };
  if (hasLight) ref.lightPermutation = Math.max(0, Math.min(3, e.lightColor | 0)) * 24 + Math.max(0, Math.min(23, e.lightIntensity | 0));
  if (e.hue || e.saturation || e.value) ref.hsv = { h: e.hue | 0, s: e.saturation | 0, v: e.value | 0 };
  return ref;
}

export interface PlacedEntity {
  entity: LvlEntity;
  ref: SpriteRef;
  sprite: BakedSprite;
  /** Top-left of the logical box in world pixels. */
  x: number; y: number; w: number; h: number;
  alpha: number;
  animated: boolean;
  /** Baked into the floor chunks (never drawn as a sprite). */
  inChunk: boolean;
  z: number;
}

const isFirst = (o: number) => o === SortOrder.StaticFirst || o === SortOrder.DynamicFirst;
const isLast = (o: number) => o === SortOrder.StaticLast || o === SortOrder.DynamicLast;

/**
 * Places the level's entities. Floor-level entities that do not animate go into the chunks; the rest
 * are sprites: floor-level ones in the floor band, last ones in the overlay band (both in file order),
 * the others y-sorted by the bottom of their box plus the sprite's adjustment.
 */
export function placeEntities(lvl: LvlLevel, spriteOf: (e: LvlEntity) => { ref: SpriteRef; sprite: BakedSprite } | null): PlacedEntity[] {
  const out: PlacedEntity[] = [];
  lvl.entities.forEach((e, i) => {
    const got = spriteOf(e);
    if (!got) return;
    const { ref, sprite } = got;
    const animated = sprite.frames.length > 1 && (e.animationTime > 0 || sprite.animTime > 0);
    const order = e.sortOrder | 0;
    const inChunk = order === SortOrder.StaticFirst && !animated;
    const z = isFirst(order) ? Z_BANDS.floor + i : isLast(order) ? Z_BANDS.overlay + i : ySortZ(sortY(2, e.y, sprite.height, sprite.ySortAdjust), e.x);
    out.push({ entity: e, ref, sprite, x: e.x, y: e.y, w: sprite.width, h: sprite.height, alpha: transluencyAlpha(e.transluency), animated, inChunk, z });
  });
  return out;
}

/** Frame of a placed entity at a time: its own frame, stepped through all frames over the animation time (10 ms units). */
export function entityFrame(p: Pick<PlacedEntity, "entity" | "sprite" | "animated">, nowMs: number): number {
  const n = p.sprite.frames.length;
  const start = Math.max(0, Math.min(n - 1, p.entity.frameIndex | 0));
  if (!p.animated || n <= 1) return start;
  const cycle = p.entity.animationTime > 0 ? p.entity.animationTime : p.sprite.animTime;
  if (!(cycle > 0)) return start;
  const t = Math.floor(Math.max(0, nowMs + (p.entity.timeDelta | 0) * 10) / 10) % cycle;
  return (start + Math.floor((t * n) / cycle)) % n;
}

/** Placed entities by chunk, for the chunk bake and for culling to the view. */
export class EntityIndex {
  private cells = new Map<string, number[]>();
  constructor(readonly items: readonly { x: number; y: number; w: number; h: number }[]) {
    items.forEach((it, i) => {
      const s = entityChunkSpan(it.x, it.y, it.w, it.h);
      for (let r = s.r0; r <= s.r1; r++)
        for (let c = s.c0; c <= s.c1; c++) {
          const k = `${c},${r}`;
          let list = this.cells.get(k);
          if (!list) this.cells.set(k, (list = []));
          list.push(i);
        }
    });
  }
  inChunk(col: number, row: number): readonly number[] { return this.cells.get(`${col},${row}`) ?? []; }
  /** Indices of items whose box meets the rectangle grown by `margin` on every side. */
  visible(x0: number, y0: number, x1: number, y1: number, margin: number): Set<number> {
    const out = new Set<number>();
    const ax = x0 - margin, ay = y0 - margin, bx = x1 + margin, by = y1 + margin;
    for (let r = Math.floor(ay / CHUNK_PX) - 1; r <= Math.floor(by / CHUNK_PX) + 1; r++)
      for (let c = Math.floor(ax / CHUNK_PX) - 1; c <= Math.floor(bx / CHUNK_PX) + 1; c++)
        for (const i of this.inChunk(c, r)) {
          const it = this.items[i];
          if (it.x < bx && it.x + it.w > ax && it.y < by && it.y + it.h > ay) out.add(i);
        }
    return out;
  }
}

/** World rectangle of the level's tiles in pixels. */
export const levelPixels = (lvl: Pick<LvlLevel, "width" | "height">) => ({ w: lvl.width * TILE, h: lvl.height * TILE });
