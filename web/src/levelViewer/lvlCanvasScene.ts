// The level canvas's scene on the GPU renderer: floor chunks (512-pixel canvases, at most 150
// kept), culled entities in draw order, physics and vision marks, the level-object overlay with
// its links, grids and selection marks. It reads the level and view state; it owns no edits.
import { ColorMatrixFilter, Container, Graphics, Sprite, Texture, type Application } from "pixi.js";
import { LIO_TYPE_COLORS, LioType, type LioEntry } from "../formats/lio";
import type { LvlLevel } from "../formats/lvl";
import { ZPKParser, type ZpkSprite } from "../formats/zpk";
import {
  CHUNK_PX, CHUNK_TILES, ENTITY_GRID, TILE, VIEW_MARGIN, blendOf, chunksToEvict, drawOrder, entityAlpha, entityDepth, entityZIndex,
  floorOf, hasLinkDot, hideScatter, isLinked, layerOf, linkPairs, lioBox, overlayMarkScale, overlayStep, physicsOf, visibleTiles, visionOf, zHeightOf,
} from "./canvasRules";

export interface SceneLevel {
  level: LvlLevel;
  floorSprites: ReadonlyMap<number, ZpkSprite>;
  objectSprites: ReadonlyMap<number, ZpkSprite>;
  physicsZpk: ZpkSprite | null;
  visionZpk: ZpkSprite | null;
}

export interface SceneView {
  camX: number;
  camY: number;
  zoom: number;
  width: number;
  height: number;
  showPhysics: boolean;
  showVision: boolean;
  grid: 0 | 1 | 2;
  selectedEntities: ReadonlySet<number>;
  tileSelection: { x0: number; y0: number; x1: number; y1: number } | null;
  marquee: { x0: number; y0: number; x1: number; y1: number } | null;
  polygon: { x: number; y: number }[];
  lio: { visible: boolean; entries: readonly LioEntry[]; visibleTypes: readonly number[]; opacity: number; selected: readonly number[]; showLinks: boolean } | null;
  linkDrag: { from: { x: number; y: number }; to: { x: number; y: number } } | null;
  nowMs: number;
}

interface Chunk {
  sprite: Sprite;
  lastSeen: number;
  visible: boolean;
}

function rgbaCanvas(img: { width: number; height: number; data: Uint8ClampedArray }): HTMLCanvasElement {
  const c = document.createElement("canvas");
  c.width = img.width;
  c.height = img.height;
  c.getContext("2d")?.putImageData(new ImageData(new Uint8ClampedArray(img.data), img.width, img.height), 0, 0);
  return c;
}

export function createLvlScene(app: Application) {
  const world = new Container({ label: "world" });
  const floor = new Container({ label: "floor" });
  const entities = new Container({ label: "entities", sortableChildren: true });
  const movePreview = new Container({ label: "tile-move-preview" });
  const lioLayer = new Graphics({ label: "lio-overlay" });
  const overlays = new Container({ label: "overlays" });
  const ui = new Graphics({ label: "ui" });
  floor.zIndex = 0;
  entities.zIndex = 100;
  movePreview.zIndex = 4000;
  lioLayer.zIndex = 190000;
  overlays.zIndex = 200000;
  world.sortableChildren = true;
  world.addChild(floor, entities, movePreview, lioLayer, overlays);
  app.stage.addChild(world, ui);

  let data: SceneLevel | null = null;
  const chunks = new Map<string, Chunk>();
  const floorCanvases = new Map<number, HTMLCanvasElement | null>();
  const frameTextures = new Map<string, { texture: Texture; x: number; y: number; height: number } | null>();
  const filters = new Map<string, ColorMatrixFilter>();
  let order: number[] = [];
  let spatial = new Map<string, number[]>();
  const entitySprites = new Map<number, Sprite>();
  const markPool: Sprite[] = [];
  const overlayFrames = new Map<string, Texture | null>();
  let tick = 0;

  const floorCanvas = (f: number) => {
    if (!floorCanvases.has(f)) {
      const sprite = data?.floorSprites.get(f);
      let canvas: HTMLCanvasElement | null = null;
      try {
        if (sprite?.frames[0]) canvas = rgbaCanvas(ZPKParser.renderFrameToImageData(sprite, 0));
      } catch {
        canvas = null;
      }
      floorCanvases.set(f, canvas);
    }
    return floorCanvases.get(f) ?? null;
  };

  function bakeChunk(cx: number, cy: number): HTMLCanvasElement {
    const level = data!.level;
    const canvas = document.createElement("canvas");
    canvas.width = CHUNK_PX;
    canvas.height = CHUNK_PX;
    const ctx = canvas.getContext("2d")!;
    ctx.fillStyle = "#1a1a2a";
    ctx.fillRect(0, 0, CHUNK_PX, CHUNK_PX);
    const contentW = level._contentWidth ?? level.width;
    const contentH = level._contentHeight ?? level.height;
    const patterns = new Map<number, CanvasPattern | null>();
    for (let ly = 0; ly < CHUNK_TILES; ly++) {
      const ty = cy * CHUNK_TILES + ly;
      if (ty >= level.height) break;
      for (let lx = 0; lx < CHUNK_TILES; lx++) {
        const tx = cx * CHUNK_TILES + lx;
        if (tx >= level.width) break;
        const f = floorOf(level.tiles[ty * level.width + tx]);
        if (f === 0 && (tx >= contentW || ty >= contentH)) continue;
        if (!patterns.has(f)) {
          const src = floorCanvas(f);
          const pattern = src ? ctx.createPattern(src, "repeat") : null;
          patterns.set(f, pattern);
        }
        const pattern = patterns.get(f);
        if (!pattern) continue;
        // anchor the pattern at the tile's world position shifted by the level offset
        pattern.setTransform(new DOMMatrix().translate(-(cx * CHUNK_PX) - level.offsetX * TILE, -(cy * CHUNK_PX) - level.offsetY * TILE));
        ctx.fillStyle = pattern;
        ctx.fillRect(lx * TILE, ly * TILE, TILE, TILE);
      }
    }
    return canvas;
  }

  function frameTexture(objectId: number, frame: number) {
    const key = `${objectId}:${frame}`;
    if (!frameTextures.has(key)) {
      const sprite = data?.objectSprites.get(objectId);
      const f = sprite?.frames[frame] ?? sprite?.frames[0];
      let value: { texture: Texture; x: number; y: number; height: number } | null = null;
      if (sprite && f) {
        try {
          value = { texture: Texture.from(rgbaCanvas(ZPKParser.renderFrameToImageData(sprite, sprite.frames.indexOf(f)))), x: f.x, y: f.y, height: f.height };
        } catch {
          value = null;
        }
      }
      frameTextures.set(key, value);
    }
    return frameTextures.get(key) ?? null;
  }

  function filterOf(h: number, s: number, v: number) {
    const key = `${h}:${s}:${v}`;
    let f = filters.get(key);
    if (!f) {
      f = new ColorMatrixFilter();
      f.hue((h / 256) * 360, false);
      f.saturate(s / 100, true);
      f.brightness(1 + v / 100, true);
      filters.set(key, f);
    }
    return f;
  }

  function indexEntities() {
    const level = data!.level;
    order = drawOrder(level.entities, (e) => {
      const sprite = data!.objectSprites.get(e.objectId);
      return { frameHeight: sprite?.frames[e.frameIndex]?.height ?? 0, ySortAdjust: sprite?.header.ySortAdjust ?? 0 };
    });
    spatial = new Map();
    level.entities.forEach((e, i) => {
      const key = `${Math.floor(e.x / ENTITY_GRID)},${Math.floor(e.y / ENTITY_GRID)}`;
      const list = spatial.get(key) ?? [];
      list.push(i);
      spatial.set(key, list);
    });
  }

  function clearAll() {
    for (const c of chunks.values()) c.sprite.destroy({ texture: true, textureSource: true });
    chunks.clear();
    for (const s of entitySprites.values()) s.destroy();
    entitySprites.clear();
    for (const t of frameTextures.values()) t?.texture.destroy(true);
    frameTextures.clear();
    floorCanvases.clear();
    overlayFrames.clear();
  }

  function drawFloors(view: SceneView) {
    const level = data!.level;
    const vx0 = Math.floor(view.camX / CHUNK_PX) - 1;
    const vy0 = Math.floor(view.camY / CHUNK_PX) - 1;
    const vx1 = Math.floor((view.camX + view.width / view.zoom) / CHUNK_PX) + 1;
    const vy1 = Math.floor((view.camY + view.height / view.zoom) / CHUNK_PX) + 1;
    for (const c of chunks.values()) c.visible = false;
    for (let cy = Math.max(0, vy0); cy <= Math.min(Math.ceil(level.height / CHUNK_TILES) - 1, vy1); cy++) {
      for (let cx = Math.max(0, vx0); cx <= Math.min(Math.ceil(level.width / CHUNK_TILES) - 1, vx1); cx++) {
        const key = `${cx},${cy}`;
        let chunk = chunks.get(key);
        if (!chunk) {
          const sprite = new Sprite(Texture.from(bakeChunk(cx, cy)));
          sprite.position.set(cx * CHUNK_PX, cy * CHUNK_PX);
          floor.addChild(sprite);
          chunk = { sprite, lastSeen: tick, visible: true };
          chunks.set(key, chunk);
        }
        chunk.visible = true;
        chunk.lastSeen = tick;
      }
    }
    for (const c of chunks.values()) c.sprite.visible = c.visible;
    for (const key of chunksToEvict(chunks)) {
      chunks.get(key)!.sprite.destroy({ texture: true, textureSource: true });
      chunks.delete(key);
    }
  }

  function drawEntities(view: SceneView) {
    const level = data!.level;
    const x0 = view.camX - VIEW_MARGIN;
    const y0 = view.camY - VIEW_MARGIN;
    const x1 = view.camX + view.width / view.zoom + VIEW_MARGIN;
    const y1 = view.camY + view.height / view.zoom + VIEW_MARGIN;
    const wanted = new Set<number>();
    for (let gy = Math.floor(y0 / ENTITY_GRID); gy <= Math.floor(y1 / ENTITY_GRID); gy++)
      for (let gx = Math.floor(x0 / ENTITY_GRID); gx <= Math.floor(x1 / ENTITY_GRID); gx++) for (const i of spatial.get(`${gx},${gy}`) ?? []) wanted.add(i);
    for (const [i, s] of entitySprites) if (!wanted.has(i)) {
      s.destroy();
      entitySprites.delete(i);
    }
    let counter = 0;
    for (const i of order) {
      counter++;
      if (!wanted.has(i)) continue;
      const e = level.entities[i];
      const art = frameTexture(e.objectId, e.frameIndex);
      const sprite = data!.objectSprites.get(e.objectId);
      if (!art || !sprite) continue;
      let s = entitySprites.get(i);
      if (!s) {
        s = new Sprite(art.texture);
        entities.addChild(s);
        entitySprites.set(i, s);
      }
      s.texture = art.texture;
      s.position.set(e.x + art.x, e.y + art.y - zHeightOf(e));
      const depth = entityDepth(e, { frameHeight: art.height, ySortAdjust: sprite.header.ySortAdjust });
      s.zIndex = entityZIndex(counter, layerOf(e), depth);
      s.alpha = entityAlpha(e.transluency, sprite.header.blitMode, view.zoom);
      s.blendMode = blendOf(sprite.header) === "screen" ? "screen" : "normal";
      s.filters = e.hue || e.saturation || e.value ? [filterOf(e.hue, e.saturation, e.value)] : null;
      s.tint = view.selectedEntities.has(i) ? 0x88ffff : 0xffffff;
    }
  }

  function overlayTexture(kind: "p" | "v", value: number): Texture | null {
    const key = `${kind}${value}`;
    if (!overlayFrames.has(key)) {
      const sprite = kind === "p" ? data?.physicsZpk : data?.visionZpk;
      let t: Texture | null = null;
      try {
        if (sprite && sprite.frames.length > 0) t = Texture.from(rgbaCanvas(ZPKParser.renderFrameToImageData(sprite, sprite.frames[value] ? value : 0)));
      } catch {
        t = null;
      }
      overlayFrames.set(key, t);
    }
    return overlayFrames.get(key) ?? null;
  }

  function drawOverlays(view: SceneView) {
    let used = 0;
    const step = overlayStep(view.zoom);
    if ((view.showPhysics || view.showVision) && step > 0) {
      const level = data!.level;
      const r = visibleTiles({ x: view.camX, y: view.camY }, view, view.zoom, level);
      const scale = overlayMarkScale(view.zoom) * step;
      for (let ty = r.y0 - (r.y0 % step); ty <= r.y1; ty += step) {
        for (let tx = r.x0 - (r.x0 % step); tx <= r.x1; tx += step) {
          const t = level.tiles[ty * level.width + tx];
          if (!t) continue;
          const marks: [Texture | null, number][] = [];
          if (view.showPhysics && physicsOf(t)) marks.push([overlayTexture("p", physicsOf(t)), 0.7]);
          if (view.showVision && visionOf(t)) marks.push([overlayTexture("v", visionOf(t)), 0.85]);
          for (const [tex, alpha] of marks) {
            if (!tex) continue;
            let s = markPool[used];
            if (!s) {
              s = new Sprite();
              s.anchor.set(0.5);
              overlays.addChild(s);
              markPool.push(s);
            }
            used++;
            s.texture = tex;
            s.visible = true;
            s.alpha = alpha;
            s.position.set(tx * TILE + TILE / 2, ty * TILE + TILE / 2);
            s.scale.set(Math.min(scale, 8));
          }
        }
      }
    }
    for (let i = used; i < markPool.length; i++) markPool[i].visible = false;
  }

  function drawLio(view: SceneView) {
    lioLayer.clear();
    const lio = view.lio;
    if (!lio || !lio.visible) return;
    const x0 = view.camX - 500;
    const y0 = view.camY - 500;
    const x1 = view.camX + view.width / view.zoom + 500;
    const y1 = view.camY + view.height / view.zoom + 500;
    const px = 1 / view.zoom;
    const level = data!.level;
    for (const e of lio.entries) {
      if (!lio.visibleTypes.includes(e.general.type)) continue;
      const b = lioBox(e);
      if (b.x1 < x0 || b.x0 > x1 || b.y1 < y0 || b.y0 > y1) continue;
      const colour = LIO_TYPE_COLORS[e.general.type] ?? 0xffffff;
      lioLayer.rect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0).fill({ color: colour, alpha: lio.opacity * 0.25 }).stroke({ color: colour, alpha: lio.opacity, width: px });
      if (e.general.type === LioType.Hide) {
        for (const p of hideScatter(e, (tx, ty) => (tx >= 0 && ty >= 0 && tx < level.width && ty < level.height ? physicsOf(level.tiles[ty * level.width + tx]) : 0)))
          lioLayer.circle(p.x, p.y, 2 * px).fill({ color: colour, alpha: 0.8 });
      }
      if (lio.selected.includes(e.general.id)) {
        lioLayer.rect(b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0).stroke({ color: 0xffffff, width: 3 * px });
        if (e.general.type !== LioType.Door && e.general.type !== LioType.Switch) {
          const h = 6 * px;
          const mx = (b.x0 + b.x1) / 2;
          const my = (b.y0 + b.y1) / 2;
          for (const [hx, hy] of [[b.x0, b.y0], [mx, b.y0], [b.x1, b.y0], [b.x1, my], [b.x1, b.y1], [mx, b.y1], [b.x0, b.y1], [b.x0, my]])
            lioLayer.rect(hx - h / 2, hy - h / 2, h, h).fill({ color: 0xffffff });
        }
      }
      const dotShown = lio.showLinks && hasLinkDot(e) && (e.general.type === LioType.Portal || e.general.type === LioType.WarpField || lio.selected.includes(e.general.id));
      if (dotShown) {
        const linked = isLinked(e, lio.entries);
        lioLayer.circle(e.general.offsetX, e.general.offsetY, 5 * px).fill(linked ? { color: colour } : { color: 0x555555, alpha: 0.6 });
      }
    }
    if (lio.showLinks) {
      const byId = new Map(lio.entries.map((e) => [e.general.id, e]));
      const offset = (view.nowMs * 0.04) % 18;
      for (const [a, b] of linkPairs(lio.entries, lio.selected)) {
        const ea = byId.get(a)!;
        const eb = byId.get(b)!;
        dashed(lioLayer, ea.general.offsetX, ea.general.offsetY, eb.general.offsetX, eb.general.offsetY, px, offset);
      }
    }
    if (view.linkDrag) dashed(lioLayer, view.linkDrag.from.x, view.linkDrag.from.y, view.linkDrag.to.x, view.linkDrag.to.y, px, 0);
  }

  function drawUi(view: SceneView) {
    ui.clear();
    const toScreen = (x: number, y: number) => ({ x: (x - view.camX) * view.zoom, y: (y - view.camY) * view.zoom });
    if (view.grid > 0) {
      const lines = (spacingX: number, spacingY: number, alpha: number) => {
        const startX = Math.floor(view.camX / spacingX) * spacingX;
        const startY = Math.floor(view.camY / spacingY) * spacingY;
        for (let x = startX; x <= view.camX + view.width / view.zoom; x += spacingX) {
          const s = toScreen(x, 0).x;
          ui.moveTo(s, 0).lineTo(s, view.height);
        }
        for (let y = startY; y <= view.camY + view.height / view.zoom; y += spacingY) {
          const s = toScreen(0, y).y;
          ui.moveTo(0, s).lineTo(view.width, s);
        }
        ui.stroke({ color: 0xffffff, alpha, width: 1 });
      };
      if (view.grid === 2 && TILE * view.zoom >= 4) lines(TILE, TILE, 0.12);
      lines(320, 160, view.grid === 1 ? 0.15 : 0.25);
    }
    if (view.tileSelection) {
      const s = view.tileSelection;
      const a = toScreen(Math.min(s.x0, s.x1) * TILE, Math.min(s.y0, s.y1) * TILE);
      const b = toScreen((Math.max(s.x0, s.x1) + 1) * TILE, (Math.max(s.y0, s.y1) + 1) * TILE);
      ui.rect(a.x, a.y, b.x - a.x, b.y - a.y).fill({ color: 0x00ff00, alpha: 0.2 }).stroke({ color: 0x00ff00, width: 2 });
    }
    if (view.marquee) {
      const m = view.marquee;
      const a = toScreen(Math.min(m.x0, m.x1), Math.min(m.y0, m.y1));
      const b = toScreen(Math.max(m.x0, m.x1), Math.max(m.y0, m.y1));
      ui.rect(a.x, a.y, b.x - a.x, b.y - a.y).fill({ color: 0x00aaff, alpha: 0.15 }).stroke({ color: 0x00ffff, width: 1 });
    }
    if (view.polygon.length > 0) {
      const first = toScreen(view.polygon[0].x, view.polygon[0].y);
      ui.moveTo(first.x, first.y);
      for (const p of view.polygon.slice(1)) {
        const s = toScreen(p.x, p.y);
        ui.lineTo(s.x, s.y);
      }
      ui.stroke({ color: 0xff00ff, width: 2 });
    }
  }

  return {
    setLevel(next: SceneLevel | null) {
      clearAll();
      data = next;
      if (data) indexEntities();
    },
    /** The entities changed (moved, added, removed): re-sort and re-cull. */
    entitiesChanged() {
      if (!data) return;
      for (const s of entitySprites.values()) s.destroy();
      entitySprites.clear();
      indexEntities();
    },
    /** Tiles changed: their chunks are baked again. */
    tilesChanged(indices: readonly number[]) {
      if (!data) return;
      const w = data.level.width;
      const keys = new Set(indices.map((i) => `${Math.floor((i % w) / CHUNK_TILES)},${Math.floor(Math.floor(i / w) / CHUNK_TILES)}`));
      for (const key of keys) {
        const c = chunks.get(key);
        if (!c) continue;
        c.sprite.destroy({ texture: true, textureSource: true });
        chunks.delete(key);
      }
    },
    floorsChanged() {
      floorCanvases.clear();
      for (const c of chunks.values()) c.sprite.destroy({ texture: true, textureSource: true });
      chunks.clear();
    },
    render(view: SceneView) {
      tick++;
      world.scale.set(view.zoom);
      world.position.set(-Math.round(view.camX * view.zoom), -Math.round(view.camY * view.zoom));
      if (!data) {
        ui.clear();
        lioLayer.clear();
        return;
      }
      drawFloors(view);
      drawEntities(view);
      drawOverlays(view);
      drawLio(view);
      drawUi(view);
    },
    chunkCount: () => chunks.size,
    destroy() {
      clearAll();
      for (const f of filters.values()) f.destroy();
    },
  };
}

function dashed(g: Graphics, x0: number, y0: number, x1: number, y1: number, px: number, offset: number) {
  const len = Math.hypot(x1 - x0, y1 - y0);
  if (len === 0) return;
  const ux = (x1 - x0) / len;
  const uy = (y1 - y0) / len;
  const dash = 10 * px;
  const gap = 8 * px;
  for (let d = -((offset * px) % (dash + gap)); d < len; d += dash + gap) {
    const a = Math.max(0, d);
    const b = Math.min(len, d + dash);
    if (b <= a) continue;
    g.moveTo(x0 + ux * a, y0 + uy * a).lineTo(x0 + ux * b, y0 + uy * b);
  }
  g.stroke({ color: 0x00ccff, width: 3 * px });
}

export type LvlScene = ReturnType<typeof createLvlScene>;
