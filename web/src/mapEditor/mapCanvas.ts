// The map canvas: the scene tree, the camera transform, the renderers and the edit-mode
// overlays (grid, selection, hover, marquee, handles, preview, warps, turrets). It reads the
// editor store and redraws; the tools (canvasTools.ts) turn input into store changes.
import { Application, Container, Graphics, Sprite, Texture } from "pixi.js";
import type { AssetLibraryApi } from "./assetLibrary";
import type { Box } from "./geometry";
import type { MapEditorState, MapEditorStoreApi } from "./mapEditorStore";
import { TURRET_BASE_RADIUS, type EditorObject } from "./model";
import type { Point } from "./placement";
import { createFloorRenderer, createLightingRenderer, createObjectRenderer, type ViewRect } from "./renderers";
import type { TextureManager } from "./textureManager";

export const BACKGROUND = "#1a1a2e";
const SELECTION_COLOR = 0x00ffff;
const GRID_COLOR = 0x333366;

/** What the tools draw on top of the map while they run. */
export interface ToolOverlay {
  marquee: Box | null;
  marqueeColor: number;
  hoverId: string | null;
  hoverCell: Box | null;
  preview: { assetId: string; x: number; y: number; rotation: number; scaleX: number; scaleY: number } | null;
  repeatPreview: Box[];
}

/** What play mode lays over the canvas: its own view, turret states and overlays. */
export interface PlayView {
  x: number;
  y: number;
  zoom: number;
  turretRotation(id: string): number | undefined;
  showPhysics: boolean;
  showTurretRange: boolean;
}

export interface MapCanvas {
  app: Application;
  /** Containers play mode draws into: the sorted object layer and the world above it. */
  layers: { world: Container; objects: Container };
  /** Runs before each frame's drawing; returns the remover. */
  addFrameHook(hook: (dt: number) => void): () => void;
  /** While set, the view follows play mode instead of the editor's camera. */
  setPlayView(view: PlayView | null): void;
  setObjectOpacity(id: string, alpha: number): void;
  screenToWorld(x: number, y: number): Point;
  worldToScreen(x: number, y: number): Point;
  getObjectAt(x: number, y: number): string | null;
  getOpaqueBounds(id: string): Box | null;
  getFootprintBounds(id: string, fraction?: number): Box | null;
  getPhysicsPolygon(id: string, fraction?: number): Point[] | null;
  refresh(): void;
  setAssetScale(scale: number): void;
  addObjectDirect(object: EditorObject): void;
  updateObjectDirect(id: string, fields: Partial<EditorObject>): void;
  removeObjectDirect(id: string): void;
  moveSpriteLive(id: string, x: number, y: number): void;
  showAllSprites(): void;
  reloadSpriteTextures(): void;
  overlay: ToolOverlay;
  viewSize(): { width: number; height: number };
  destroy(): void;
}

export interface CanvasContext {
  store: MapEditorStoreApi;
  library: AssetLibraryApi;
  textures: TextureManager<Texture>;
}

function container(label: string, sortable = false): Container {
  const c = new Container();
  c.label = label;
  c.sortableChildren = sortable;
  return c;
}

export async function createMapCanvas(host: HTMLElement, ctx: CanvasContext, cancelled: () => boolean): Promise<MapCanvas | null> {
  const app = new Application();
  await app.init({
    background: BACKGROUND,
    antialias: true,
    resolution: window.devicePixelRatio || 1,
    autoDensity: true,
    powerPreference: "high-performance",
    resizeTo: host,
  });
  if (cancelled()) {
    app.destroy(true, { children: true });
    return null;
  }
  host.appendChild(app.canvas);
  app.canvas.style.display = "block";

  const world = container("world", true);
  const floorLayer = container("floor", true);
  const objectLayer = container("objects", true);
  const overlayWorld = new Graphics();
  overlayWorld.zIndex = 5000;
  const turretLayer = new Graphics();
  turretLayer.zIndex = 9990;
  const lightLayer = container("lights");
  lightLayer.zIndex = 90_000;
  const selectionLayer = new Graphics();
  selectionLayer.zIndex = 99_999;
  const previewSprite = new Sprite(Texture.EMPTY);
  previewSprite.anchor.set(0.5);
  previewSprite.alpha = 0.6;
  previewSprite.tint = 0x88ccff;
  previewSprite.zIndex = 99_998;
  world.addChild(floorLayer, objectLayer, overlayWorld, turretLayer, lightLayer, previewSprite, selectionLayer);
  const screen = new Graphics();
  app.stage.addChild(world, screen);

  const floor = createFloorRenderer(floorLayer, ctx.textures);
  const objects = createObjectRenderer(objectLayer, ctx.textures);
  const lighting = createLightingRenderer(lightLayer);
  objects.setAssetScale(ctx.store.getState().assetScale);

  let playView: PlayView | null = null;
  const frameHooks = new Set<(dt: number) => void>();
  const cam = (s: MapEditorState) => (playView && s.mode === "play" ? playView : { x: s.cameraX, y: s.cameraY, zoom: s.zoom });
  const overlay: ToolOverlay = { marquee: null, marqueeColor: 0x00aaff, hoverId: null, hoverCell: null, preview: null, repeatPreview: [] };
  const viewSize = () => ({ width: app.renderer.width / app.renderer.resolution, height: app.renderer.height / app.renderer.resolution });

  function viewRect(s: MapEditorState): ViewRect {
    const { width, height } = viewSize();
    const c = cam(s);
    return { x: c.x - width / 2 / c.zoom, y: c.y - height / 2 / c.zoom, width: width / c.zoom, height: height / c.zoom };
  }

  function applyCamera(s: MapEditorState) {
    const { width, height } = viewSize();
    const c = cam(s);
    world.scale.set(c.zoom);
    world.position.set(Math.round(width / 2 - c.x * c.zoom), Math.round(height / 2 - c.y * c.zoom));
  }

  const canvas: MapCanvas = {
    app,
    overlay,
    viewSize,
    layers: { world, objects: objectLayer },
    addFrameHook(hook) {
      frameHooks.add(hook);
      return () => void frameHooks.delete(hook);
    },
    setPlayView(view) {
      playView = view;
    },
    setObjectOpacity: (id, alpha) => objects.setOpacity(id, alpha),
    screenToWorld(x, y) {
      const c = cam(ctx.store.getState());
      const { width, height } = viewSize();
      return { x: c.x + (x - width / 2) / c.zoom, y: c.y + (y - height / 2) / c.zoom };
    },
    worldToScreen(x, y) {
      const c = cam(ctx.store.getState());
      const { width, height } = viewSize();
      return { x: (x - c.x) * c.zoom + width / 2, y: (y - c.y) * c.zoom + height / 2 };
    },
    getObjectAt: (x, y) => objects.hitTest(x, y),
    getOpaqueBounds: (id) => objects.boundsOf(id),
    getFootprintBounds: (id, fraction) => objects.footprintOf(id, fraction),
    getPhysicsPolygon: (id, fraction) => objects.polygonOf(id, fraction),
    refresh() {
      const s = ctx.store.getState();
      objects.sync(s.objects);
      floor.sync(s.floorTextureTiles, viewRect(s));
    },
    setAssetScale: (scale) => objects.setAssetScale(scale),
    addObjectDirect: (object) => objects.sync([...ctx.store.getState().objects.filter((o) => o.id !== object.id), object]),
    updateObjectDirect(id, fields) {
      const o = ctx.store.getState().objects.find((x) => x.id === id);
      if (o) objects.sync(ctx.store.getState().objects.map((x) => (x.id === id ? { ...x, ...fields } : x)));
    },
    removeObjectDirect: (id) => objects.remove(id),
    moveSpriteLive: (id, x, y) => objects.moveSprite(id, x, y),
    showAllSprites: () => objects.showAll(),
    reloadSpriteTextures: () => objects.reloadTextures(),
    destroy() {
      unsubscribe();
      app.ticker.remove(frame);
      objects.destroy();
      floor.destroy();
      lighting.destroy();
      app.destroy(true, { children: true });
    },
  };

  const unsubscribe = ctx.store.subscribe((s, prev) => {
    if (s.assetScale !== prev.assetScale) objects.setAssetScale(s.assetScale);
    if (s.objects !== prev.objects) objects.sync(s.objects);
  });

  function drawTurrets(s: MapEditorState) {
    turretLayer.clear();
    for (const t of s.turrets) {
      const B = TURRET_BASE_RADIUS[t.turretType];
      const D = 1.5 * B;
      const rocket = t.turretType === "rocket";
      const body = rocket ? 0x880000 : 0xaa4400;
      const wall = rocket ? 0x660000 : 0x884400;
      const dark = rocket ? 0x440000 : 0x662200;
      turretLayer.ellipse(t.x, t.y + 0.9 * D + 5, 1.2 * D, 0.6 * D).fill({ color: 0x000000, alpha: 0.3 });
      turretLayer.rect(t.x - D, t.y, 2 * D, 0.9 * D).fill({ color: wall, alpha: 0.35 });
      turretLayer.rect(t.x - D, t.y, 3, 0.9 * D).fill({ color: dark, alpha: 0.35 });
      turretLayer.ellipse(t.x, t.y + 0.9 * D, D, 0.75 * D).fill({ color: dark, alpha: 0.35 }).stroke({ color: body, width: 2, alpha: 0.525 });
      const length = rocket ? D : 0.8 * D;
      const width = (rocket ? 0.25 : 0.18) * D;
      const rotation = (s.mode === "play" ? playView?.turretRotation(t.id) : undefined) ?? t.rotation;
      const cos = Math.cos(rotation);
      const sin = Math.sin(rotation) * 0.75;
      const by = t.y + 0.315 * D;
      const from = { x: t.x + cos * 0.9 * D, y: by + sin * 0.9 * D };
      const to = { x: t.x + cos * (D + length), y: by + sin * (D + length) };
      turretLayer.moveTo(from.x, from.y).lineTo(to.x, to.y).stroke({ color: 0x000000, width: width * 1.4 });
      turretLayer.moveTo(from.x, from.y).lineTo(to.x, to.y).stroke({ color: rocket ? 0xff4400 : 0x88aa00, width });
      turretLayer.circle(to.x, to.y, 0.7 * width).fill({ color: rocket ? 0xff6600 : 0xaaff00 });
      turretLayer.ellipse(t.x, t.y, D, 0.75 * D).fill({ color: body, alpha: 0.35 }).stroke({ color: 0xffaa00, width: 3, alpha: 0.525 });
      if (s.selectedTurretId === t.id) turretLayer.ellipse(t.x, t.y + 0.45 * D, 1.3 * D, 1.1 * D).stroke({ color: 0x00ff00, width: 4 });
      if (s.mode === "edit" || playView?.showTurretRange) {
        turretLayer.circle(t.x, t.y, t.range).fill({ color: 0xff4400, alpha: 0.05 }).stroke({ color: 0xff6600, width: 2, alpha: 0.35 });
        for (let k = 0; k < 8; k++) {
          const a = (k / 8) * Math.PI * 2;
          turretLayer.moveTo(t.x + Math.cos(a) * t.range, t.y + Math.sin(a) * t.range).lineTo(t.x + Math.cos(a) * (t.range - 30), t.y + Math.sin(a) * (t.range - 30)).stroke({ color: 0xff6600, width: 2, alpha: 0.35 });
        }
      }
    }
  }

  function drawWarps(s: MapEditorState, seconds: number) {
    for (const o of s.objects) {
      const warp = o.warp;
      if (!warp?.enabled) continue;
      const selected = s.selectedObjectIds.has(o.id);
      const source = s.warpLinkingSourceId === o.id || s.warpAreaDrawingSourceId === o.id;
      if (!selected && !source && !s.showAllWarps) continue;
      const color = s.warpLinkingSourceId === o.id ? 0xffff00 : s.warpAreaDrawingSourceId === o.id ? 0x00ff00 : warp.destination ? 0xff8800 : 0xff5555;
      const width = selected ? Math.max(2, 3 / s.zoom) : Math.max(2, 2 / s.zoom);
      overlayWorld.circle(o.x, o.y, warp.triggerRadius).fill({ color, alpha: source ? 0.6 : selected ? 0.5 : 0.3 }).stroke({ color, width, alpha: 0.9 });
      const d = warp.destination;
      let target: Point | null = null;
      if (d?.type === "area" && d.x !== undefined && d.y !== undefined) target = { x: d.x, y: d.y };
      if (d?.type === "object") {
        const t = s.objects.find((x) => x.id === d.objectId);
        if (t) target = { x: t.x, y: t.y };
      }
      if (d && target) {
        const length = Math.hypot(target.x - o.x, target.y - o.y);
        const phase = (seconds * 30) % 30;
        for (let at = phase; at < length; at += 30) {
          const end = Math.min(length, at + 20);
          const f0 = at / length;
          const f1 = end / length;
          overlayWorld.moveTo(o.x + (target.x - o.x) * f0, o.y + (target.y - o.y) * f0).lineTo(o.x + (target.x - o.x) * f1, o.y + (target.y - o.y) * f1).stroke({ color: 0xcc44ff, width: 3 });
        }
        if (d.type === "area") {
          const fill = { color: 0xcc44ff, alpha: selected ? 0.25 : 0.15 };
          if (d.shape === "square") overlayWorld.rect(target.x - (d.width ?? 100) / 2, target.y - (d.height ?? 100) / 2, d.width ?? 100, d.height ?? 100).fill(fill).stroke({ color: 0xcc44ff, width: 2 });
          else overlayWorld.circle(target.x, target.y, d.radius ?? 100).fill(fill).stroke({ color: 0xcc44ff, width: 2 });
          const c = Math.max(8, 12 / s.zoom);
          overlayWorld.moveTo(target.x - c, target.y).lineTo(target.x + c, target.y).moveTo(target.x, target.y - c).lineTo(target.x, target.y + c).stroke({ color: 0xffffff, width: 2 });
        } else overlayWorld.circle(target.x, target.y, selected ? 20 : 15).fill({ color: 0xcc44ff, alpha: selected ? 0.6 : 0.4 });
      }
      overlayWorld.circle(o.x, o.y, Math.max(6, 10 / s.zoom)).fill({ color: 0xffffff });
      overlayWorld.circle(o.x, o.y, Math.max(4, 6 / s.zoom)).fill({ color });
    }
  }

  const PHYSICS_COLORS = [0x00ff88, 0x00ccff, 0xffcc00, 0xff4444];

  function drawPhysics(s: MapEditorState) {
    for (const o of s.objects) {
      if (o.physicsEnabled === false) continue;
      const color = PHYSICS_COLORS[o.physicsHeightLevel ?? 0] ?? PHYSICS_COLORS[0]!;
      const polygon = objects.polygonOf(o.id);
      const box = objects.footprintOf(o.id, 0.5);
      if (polygon) overlayWorld.poly(polygon.flatMap((p) => [p.x, p.y])).fill({ color, alpha: 0.25 }).stroke({ color, width: 2, alpha: 0.8 });
      else if (box) overlayWorld.rect(box.x, box.y, box.width, box.height).fill({ color, alpha: 0.25 }).stroke({ color, width: 2, alpha: 0.8 });
      if (box) overlayWorld.circle(box.x + box.width / 2, box.y + box.height / 2, 8).fill({ color });
    }
  }

  let elapsed = 0;
  const frame = () => {
    const dt = app.ticker.deltaMS / 1000;
    elapsed += dt;
    for (const hook of frameHooks) hook(dt);
    const s = ctx.store.getState();
    applyCamera(s);
    floor.sync(s.floorTextureTiles, viewRect(s));
    if (objects.count() !== s.objects.length) objects.sync(s.objects);
    lighting.draw(s.objects, { enabled: s.lightingEnabled, ambientIntensity: s.ambientLightIntensity, showGizmos: s.showLightGizmos, editMode: s.mode === "edit", zoom: cam(s).zoom, cameraX: cam(s).x, cameraY: cam(s).y, view: viewRect(s) }, dt);
    drawTurrets(s);
    overlayWorld.clear();
    if (s.mode === "edit") {
      drawWarps(s, elapsed);
      if (s.showPhysicsOverlay) drawPhysics(s);
    } else if (playView?.showPhysics) drawPhysics(s);
    selectionLayer.clear();
    if (s.mode === "edit") {
      for (const id of s.selectedObjectIds) {
        const b = objects.boundsOf(id);
        if (b) selectionLayer.rect(b.x, b.y, b.width, b.height).stroke({ color: SELECTION_COLOR, width: Math.max(1, 2 / s.zoom) });
      }
      if (overlay.hoverId && !s.selectedObjectIds.has(overlay.hoverId)) {
        const b = objects.boundsOf(overlay.hoverId);
        if (b) selectionLayer.rect(b.x, b.y, b.width, b.height).stroke({ color: SELECTION_COLOR, width: Math.max(0.5, 1 / s.zoom), alpha: 0.5 });
      }
      for (const id of s.selectedFloorTileIds) {
        const t = s.floorTextureTiles.find((x) => x.id === id);
        if (t) selectionLayer.rect(t.x - 128, t.y - 128, 256, 256).stroke({ color: 0xffff00, width: Math.max(1, 2 / s.zoom) });
      }
    }
    const preview = overlay.preview;
    previewSprite.visible = !!preview && s.mode === "edit";
    if (preview) {
      previewSprite.texture = ctx.textures.getTexture(preview.assetId) ?? Texture.EMPTY;
      previewSprite.position.set(preview.x, preview.y);
      previewSprite.rotation = preview.rotation;
      previewSprite.scale.set(preview.scaleX, preview.scaleY);
    }
    screen.clear();
    if (s.mode !== "edit") return;
    const { width, height } = viewSize();
    if (s.snapEnabled && s.gridSize > 0 && s.gridSize * s.zoom >= 4) {
      const topLeft = canvas.screenToWorld(0, 0);
      const startX = Math.floor(topLeft.x / s.gridSize) * s.gridSize;
      const startY = Math.floor(topLeft.y / s.gridSize) * s.gridSize;
      for (let x = startX; ; x += s.gridSize) {
        const sx = Math.round(canvas.worldToScreen(x, 0).x) + 0.5;
        if (sx > width) break;
        screen.moveTo(sx, 0).lineTo(sx, height);
      }
      for (let y = startY; ; y += s.gridSize) {
        const sy = Math.round(canvas.worldToScreen(0, y).y) + 0.5;
        if (sy > height) break;
        screen.moveTo(0, sy).lineTo(width, sy);
      }
      screen.stroke({ color: GRID_COLOR, width: 1, alpha: 0.5 });
    }
    const toScreen = (b: Box) => {
      const a = canvas.worldToScreen(b.x, b.y);
      return { x: a.x, y: a.y, width: b.width * s.zoom, height: b.height * s.zoom };
    };
    if (overlay.marquee) {
      const m = toScreen(overlay.marquee);
      screen.rect(m.x, m.y, m.width, m.height).fill({ color: overlay.marqueeColor, alpha: 0.1 }).stroke({ color: overlay.marqueeColor, width: 1, alpha: 0.8 });
    }
    if (overlay.hoverCell) {
      const c = toScreen(overlay.hoverCell);
      screen.rect(c.x, c.y, c.width, c.height).stroke({ color: 0x88ccff, width: 2, alpha: 0.8 });
    }
    for (const r of overlay.repeatPreview) {
      const b = toScreen(r);
      screen.rect(b.x, b.y, b.width, b.height).stroke({ color: 0x88ccff, width: 1, alpha: 0.8 });
    }
    if (s.selectedObjectIds.size === 1 && s.zoom >= 0.3) {
      const b = objects.boundsOf(s.selectedObjectId ?? "");
      if (b) {
        const sb = toScreen(b);
        for (const [hx, hy] of [[0, 0], [0.5, 0], [1, 0], [1, 0.5], [1, 1], [0.5, 1], [0, 1], [0, 0.5]] as const)
          screen.rect(sb.x + sb.width * hx - 4, sb.y + sb.height * hy - 4, 8, 8).fill({ color: 0xffffff }).stroke({ color: SELECTION_COLOR, width: 1 });
      }
    }
  };
  app.ticker.add(frame);
  canvas.refresh();
  return canvas;
}
