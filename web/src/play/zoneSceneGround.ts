// The ground of the zone scene: the level's floor chunks with the static map entities baked in,
// and the entities drawn as sprites of their own (animated or lit), culled to the view.
import { CanvasSource, RendererType, Sprite, Texture } from "pixi.js";
import type { LvlLevel } from "../formats/lvl";
import { ChunkLayer } from "../render/world/chunkLayer";
import type { ChunkEntity, ChunkLevel, Rgba } from "../render/world/floorChunks";
import { GpuChunkBaker } from "../render/world/gpuChunkBake";
import { bakeHdChunk, chunkHasHdFloor } from "../render/world/hdChunkBake";
import { EntityIndex, entityFrame, floorRefs, lvlChunkLevel, type PlacedEntity } from "../render/world/lvlScene";
import { chunkEntryOf } from "../render/world/spriteTextures";
import { bakedKey, type SpriteRef } from "../render/world/zoneSprites";
import type { MapImageSource } from "./mapImageExport";
import type { RenderSettings } from "./renderSettings";
import type { ZoneSceneContext } from "./zoneSceneContext";
import type { SceneHdMap } from "./zoneSceneHdMap";
import type { SceneTextures } from "./zoneSceneTextures";

export interface ZoneGround {
  chunkLevel: ChunkLevel;
  floorsById: Map<number, SpriteRef>;
  placed: PlacedEntity[];
  index: EntityIndex;
  /** The loaded floors, darkened; null until loaded. */
  floorImages: ReadonlyMap<number, Rgba> | null;
  chunks: ChunkLayer | null;
  gpuBaker: GpuChunkBaker | null;
  chunkEntries: Map<string, ChunkEntity["entry"]>;
  entitySprites: Map<number, Sprite>;
  shownEntities: Set<number>;
  /** HD floors and map objects (none: legacy art only). */
  hdMap: SceneHdMap | null;
  /** Entity sprites now showing their HD image. */
  hdEntities: Set<number>;
}

export function createGround(lvl: LvlLevel): ZoneGround {
  return {
    chunkLevel: lvlChunkLevel(lvl), floorsById: floorRefs(lvl), placed: [], index: new EntityIndex([]), floorImages: null,
    chunks: null, gpuBaker: null, chunkEntries: new Map(), entitySprites: new Map(), shownEntities: new Set(), hdMap: null, hdEntities: new Set(),
  };
}

/** Floors of the zone's starfield terrains are left out of the chunks: the starfield shows through. */
export function markStarfieldFloors(ground: ZoneGround, lvl: LvlLevel, cfg: RenderSettings): void {
  if (!cfg.starTerrains.size) return;
  const over = new Set<number>();
  for (const id of ground.floorsById.keys()) if (cfg.starTerrains.has((((lvl.terrainIds[id - 1] ?? 0) % 16) + 16) % 16)) over.add(id);
  ground.chunkLevel.overrideFloors = over;
}

/** The static entities baked into a chunk; with `liveHd`, objects showing HD art are left to their own sprites. */
export function chunkEntitiesOf(ground: ZoneGround, col: number, row: number, liveHd = false): ChunkEntity[] {
  const out: ChunkEntity[] = [];
  for (const i of ground.index.inChunk(col, row)) {
    const p = ground.placed[i];
    // an object with HD art draws as a sprite of its own
    if (!p.inChunk || (liveHd && ground.hdMap?.object(i))) continue;
    const frame = entityFrame(p, 0);
    const key = `${bakedKey(p.ref)}#${frame}`;
    let entry = ground.chunkEntries.get(key);
    if (!entry) ground.chunkEntries.set(key, (entry = chunkEntryOf(p.sprite, p.sprite.frames[frame])));
    out.push({ x: p.x - 1, y: p.y - 1, entry, alpha: p.alpha, lightBlend: p.sprite.lightBlend });
  }
  return out;
}

/** Sets up the chunk layer over the loaded floors. */
export function buildChunks(ctx: ZoneSceneContext, ground: ZoneGround, floors: ReadonlyMap<number, Rgba>, dispose: (t: Texture) => void): void {
  const r = ctx.r;
  // the GPU bake needs WebGL; the 2D-canvas fallback renderer bakes on the CPU
  const gpuBaker = r.app.renderer.type === RendererType.WEBGL || r.app.renderer.type === RendererType.WEBGPU ? new GpuChunkBaker(r.app.renderer, ground.chunkLevel, floors) : null;
  ground.gpuBaker = gpuBaker;
  ground.chunks = new ChunkLayer(r.layers.floor, ground.chunkLevel, floors, (col, row) => chunkEntitiesOf(ground, col, row, true), dispose,
    gpuBaker ? (col, row, ents) => (gpuBaker.canBake(col, row) ? gpuBaker.bake(col, row, ents) : null) : null);
  ground.chunks.hdBake = (col, row, ents) => {
    const hd = ground.hdMap?.floors();
    if (!hd?.size || !chunkHasHdFloor(ground.chunkLevel, col, row, hd)) return null;
    const canvas = bakeHdChunk(ground.chunkLevel, col, row, floors, hd, ents);
    return canvas ? new Texture({ source: new CanvasSource({ resource: canvas, scaleMode: "linear" }) }) : null;
  };
}

/** The map image bakes every chunk of the level from the loaded floors and the map entities. */
export function groundMapSource(ctx: ZoneSceneContext, ground: ZoneGround): MapImageSource {
  const lvl = ctx.assets.lvl;
  return {
    width: lvl.width, height: lvl.height, levelFile: ctx.assets.settings.LvlFile ?? "",
    chunkParts: (col, row) => (ground.floorImages && ctx.scene.entitiesReady ? { level: ground.chunkLevel, floors: ground.floorImages, entities: chunkEntitiesOf(ground, col, row) } : null),
    starfield: ctx.cfg.starTerrains.size > 0
      ? { near: ctx.cfg.starfieldGapNear, far: ctx.cfg.starfieldGapFar, isStarTile: (tx, ty) => tx >= 0 && ty >= 0 && tx < lvl.width && ty < lvl.height && ctx.cfg.starTerrains.has(ground.chunkLevel.terrainAt(tx, ty)) }
      : undefined,
  };
}

export function drawGround(ctx: ZoneSceneContext, ground: ZoneGround, tex: SceneTextures, nowMs: number, x0: number, y0: number, x1: number, y1: number): void {
  const stats = ctx.scene.stats;
  if (ground.hdMap?.frame()) ground.chunks?.reset();
  if (ground.chunks) {
    ground.chunks.update(x0, y0, x1, y1);
    stats.chunks = ground.chunks.size;
    stats.chunksBaked = ground.chunks.bakes;
    stats.gpuBakes = ground.gpuBaker?.bakes ?? 0;
  }
  drawEntities(ctx, ground, tex, nowMs, x0, y0, x1, y1);
}

function drawEntities(ctx: ZoneSceneContext, ground: ZoneGround, tex: SceneTextures, nowMs: number, x0: number, y0: number, x1: number, y1: number) {
  if (!ctx.scene.entitiesReady) return;
  const vis = ground.index.visible(x0, y0, x1, y1, 64);
  let shown = 0;
  for (const i of ground.shownEntities) if (!vis.has(i)) { const s = ground.entitySprites.get(i); if (s) s.visible = false; }
  for (const i of vis) {
    const p = ground.placed[i];
    const hd = ground.hdMap?.object(i) ?? null;
    if (p.inChunk && !hd) {
      const s = ground.entitySprites.get(i);
      if (s) s.visible = false;
      continue;
    }
    let s = ground.entitySprites.get(i);
    if (!s) {
      s = new Sprite(Texture.EMPTY);
      s.position.set(p.x, p.y);
      s.alpha = p.alpha;
      s.zIndex = p.z;
      if (p.sprite.lightBlend) s.blendMode = "add";
      s.label = "map-entity";
      ctx.r.layers.entities.addChild(s);
      ground.entitySprites.set(i, s);
    }
    if (hd) {
      s.texture = hd.texture;
      s.renderable = true;
      s.position.set(hd.x, hd.y);
      s.setSize(hd.w, hd.h);
      ground.hdEntities.add(i);
    } else {
      if (ground.hdEntities.delete(i)) {
        s.position.set(p.x, p.y);
        s.scale.set(1);
      }
      tex.drawFrame(s, p.ref, p.sprite, entityFrame(p, nowMs));
    }
    s.visible = true;
    shown++;
  }
  ground.shownEntities = vis;
  ctx.scene.stats.entitiesShown = shown;
}
