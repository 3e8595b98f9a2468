// The level canvas of the map viewer: draws a legacy level on the GPU renderer and turns pointer
// and keys into the editing operations (paint, fill, select and move tiles and entities, level
// objects and their links, undo and redo). Edits change the level in place and are reported.
import { Application } from "pixi.js";
import { useShallow } from "zustand/react/shallow";
import { forwardRef, useEffect, useImperativeHandle, useRef, useState } from "react";
import type { LioEntry } from "../formats/lio";
import type { LvlEntity, LvlLevel, SpriteReference } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";
import { ALL_LIO_TYPES, lioStore, lioTypeDisplayName, useLioStore } from "../stores/lioStore";
import { onSyncMessage, sendSyncMessage } from "../windows/paletteSync";
import { TILE, addFloorReference, easeOutCubic, lioBox, wheelZoom, zoomAround } from "./canvasRules";
import { emptyHistory, record, redo, undo, type EditEntry, type EditHistory, type TileChange } from "./editHistory";
import { copyEntities, deleteEntities, entityEdit, moveEntities, newEntity, objectIndexFor, pasteEntities, placementPosition, selectSame, type EntityClipboard } from "./entityEdits";
import { linkObjects } from "./lioLinkTool";
import { createLvlScene, type LvlScene } from "./lvlCanvasScene";
import { DoorSwitchManager } from "./DoorSwitchManager";
import { paletteStore, usePaletteStore, type SelectedAsset } from "./paletteStore";
import { fillPolygon, snapCorner, CLOSE_DISTANCE } from "./physicsPolygon";
import { applyChanges, floodFill, paintTiles, rectTiles, type TileLayer } from "./tileEdits";

export type CanvasTab = "floors" | "objects" | "physics" | "vision" | "lio";

export interface LvlPreviewCanvasProps {
  levelData: LvlLevel | null;
  filePath: string | null;
  floorSprites: ReadonlyMap<number, ZpkSprite>;
  objectSprites: ReadonlyMap<number, ZpkSprite>;
  physicsZpk: ZpkSprite | null;
  visionZpk: ZpkSprite | null;
  activeTab: CanvasTab;
  selectedAsset: SelectedAsset | null;
  fillMode: boolean;
  showHotkeys?: boolean;
  onFillModeChange?(on: boolean): void;
  onTilesUpdate?(): void;
  onEntitiesUpdate?(): void;
  onFloorsUpdate?(floors: SpriteReference[]): void;
  onObjectsUpdate?(objects: SpriteReference[]): void;
  onFloorSpriteAdded?(index: number, sprite: ZpkSprite): void;
  onZoomChange?(zoom: number): void;
  /** The view in world pixels, after every camera change. */
  onCameraChange?(view: { x: number; y: number; width: number; height: number }): void;
  onTabChange?(tab: CanvasTab): void;
  onAssetDoubleClick?(highlightKey: string): void;
}

export interface LvlCanvasHandle {
  undo(): void;
  redo(): void;
  centreOn(x: number, y: number): void;
  camera(): { x: number; y: number; zoom: number };
}

interface Drag {
  kind: "pan" | "paint" | "select" | "moveEntities" | "marquee" | "moveLio" | "linkLio";
  startX: number;
  startY: number;
  lastX: number;
  lastY: number;
  button: number;
  moved: boolean;
  ids?: number[];
  before?: LvlEntity[];
  lioBefore?: LioEntry[];
}

const tabLayer = (tab: CanvasTab): TileLayer | null => (tab === "floors" || tab === "physics" || tab === "vision" ? tab : null);
const floorKey = (file: string | null, id: string) => `${(file ?? "").toLowerCase().replace(/\.(blo|lvb)$/, "")}::${id.toLowerCase().replace(/\.zpk$/, "")}`;

export const LvlPreviewCanvas = forwardRef<LvlCanvasHandle, LvlPreviewCanvasProps>(function LvlPreviewCanvas(props, ref) {
  const host = useRef<HTMLDivElement>(null);
  const scene = useRef<LvlScene | null>(null);
  const app = useRef<Application | null>(null);
  const cam = useRef({ x: 0, y: 0, zoom: 1, width: 800, height: 600 });
  const panAnim = useRef<{ from: { x: number; y: number }; to: { x: number; y: number }; start: number } | null>(null);
  const history = useRef<EditHistory>(emptyHistory());
  const drag = useRef<Drag | null>(null);
  const latest = useRef(props);
  latest.current = props;
  const [selected, setSelected] = useState<number[]>([]);
  const selectedRef = useRef(selected);
  selectedRef.current = selected;
  const [tileSel, setTileSel] = useState<{ x0: number; y0: number; x1: number; y1: number } | null>(null);
  const [marquee, setMarquee] = useState<{ x0: number; y0: number; x1: number; y1: number } | null>(null);
  const [polygon, setPolygon] = useState<{ x: number; y: number }[] | null>(null);
  const [grid, setGrid] = useState<0 | 1 | 2>(0);
  const [snap, setSnap] = useState(true);
  const [toast, setToast] = useState<string | null>(null);
  const [confirmFill, setConfirmFill] = useState<{ count: number; changes: TileChange[] } | null>(null);
  const [hotkey, setHotkey] = useState<string | null>(null);
  const [linkDrag, setLinkDrag] = useState<{ from: { x: number; y: number }; to: { x: number; y: number } } | null>(null);
  const lio = useLioStore(useShallow((s) => ({ visible: s.visible, entries: s.entries, visibleTypes: s.visibleTypes, opacity: s.opacity, selected: s.selectedIds, panTarget: s.panTarget })));
  const palette = usePaletteStore(useShallow((s) => ({ alwaysShowPhysics: s.alwaysShowPhysics, alwaysShowVision: s.alwaysShowVision })));
  const viewRef = useRef({ tileSel, marquee, polygon, grid, lio, palette, linkDrag });
  viewRef.current = { tileSel, marquee, polygon, grid, lio, palette, linkDrag };
  const floorCache = useRef(new Map<string, number>());
  const [manager, setManager] = useState(false);
  const [createMenu, setCreateMenu] = useState<{ sx: number; sy: number; x: number; y: number } | null>(null);

  const level = props.levelData;
  const say = (text: string) => {
    setToast(text);
    setTimeout(() => setToast((t) => (t === text ? null : t)), 1800);
  };
  const broadcastCamera = () => {
    const c = cam.current;
    sendSyncMessage({ type: "CAMERA_CHANGED", payload: { cameraX: c.x, cameraY: c.y, zoom: c.zoom, viewWidth: c.width / c.zoom, viewHeight: c.height / c.zoom } });
    latest.current.onCameraChange?.({ x: c.x, y: c.y, width: c.width / c.zoom, height: c.height / c.zoom });
  };
  const centreOn = (x: number, y: number, animate = true) => {
    const c = cam.current;
    const to = { x: x - c.width / c.zoom / 2, y: y - c.height / c.zoom / 2 };
    if (animate) panAnim.current = { from: { x: c.x, y: c.y }, to, start: performance.now() };
    else Object.assign(c, to);
    broadcastCamera();
  };

  // ---- renderer
  useEffect(() => {
    let cancelled = false;
    const el = host.current;
    if (!el) return;
    const application = new Application();
    void application
      .init({ background: "#0a0a0f", antialias: false, roundPixels: true, resolution: window.devicePixelRatio || 1, autoDensity: true, resizeTo: el })
      .then(() => {
        if (cancelled) {
          application.destroy(true, { children: true });
          return;
        }
        el.appendChild(application.canvas);
        app.current = application;
        scene.current = createLvlScene(application);
        const p = latest.current;
        if (p.levelData) scene.current.setLevel({ level: p.levelData, floorSprites: p.floorSprites, objectSprites: p.objectSprites, physicsZpk: p.physicsZpk, visionZpk: p.visionZpk });
        application.ticker.add(() => {
          const c = cam.current;
          c.width = application.screen.width;
          c.height = application.screen.height;
          const anim = panAnim.current;
          if (anim) {
            const t = easeOutCubic((performance.now() - anim.start) / 300);
            c.x = anim.from.x + (anim.to.x - anim.from.x) * t;
            c.y = anim.from.y + (anim.to.y - anim.from.y) * t;
            if (t >= 1) panAnim.current = null;
          }
          const v = viewRef.current;
          const tab = latest.current.activeTab;
          scene.current?.render({
            camX: c.x, camY: c.y, zoom: c.zoom, width: c.width, height: c.height,
            showPhysics: tab === "physics" || v.palette.alwaysShowPhysics || v.polygon !== null,
            showVision: tab === "vision" || v.palette.alwaysShowVision,
            grid: v.grid,
            selectedEntities: new Set(selectedRef.current),
            tileSelection: v.tileSel,
            marquee: v.marquee,
            polygon: v.polygon ?? [],
            lio: { ...v.lio, showLinks: tab === "lio" },
            linkDrag: v.linkDrag,
            nowMs: performance.now(),
          });
        });
        const hidden = () => (document.hidden ? application.ticker.stop() : application.ticker.start());
        document.addEventListener("visibilitychange", hidden);
      })
      .catch((err) => console.error("[LvlPreviewCanvas] renderer failed:", err));
    return () => {
      cancelled = true;
      scene.current?.destroy();
      scene.current = null;
      if (app.current) app.current.destroy(true, { children: true });
      app.current = null;
    };
  }, []);

  // ---- a new level (or size) resets history and selection
  const shownSize = level ? `${props.filePath}:${level.width}x${level.height}` : "";
  useEffect(() => {
    history.current = emptyHistory();
    floorCache.current.clear();
    setSelected([]);
    setTileSel(null);
  }, [shownSize]);
  useEffect(() => {
    scene.current?.setLevel(level ? { level, floorSprites: props.floorSprites, objectSprites: props.objectSprites, physicsZpk: props.physicsZpk, visionZpk: props.visionZpk } : null);
  }, [level, props.floorSprites, props.objectSprites, props.physicsZpk, props.visionZpk]);

  useEffect(() => {
    if (lio.panTarget) {
      centreOn(lio.panTarget.x, lio.panTarget.y);
      lioStore.getState().clearPanTarget();
    }
  }, [lio.panTarget]);
  useEffect(() => onSyncMessage((m) => {
    if (m.type === "NAVIGATE_TO") {
      const p = m.payload as { cameraX: number; cameraY: number };
      centreOn(p.cameraX, p.cameraY, false);
    } else if (m.type === "REQUEST_SYNC") broadcastCamera();
  }), []);

  // ---- edits
  const commit = (entry: EditEntry) => {
    history.current = record(history.current, entry);
  };
  const commitTiles = (changes: TileChange[], type: "TILE_PAINT" | "TILE_PASTE" = "TILE_PAINT") => {
    if (!level || changes.length === 0) return;
    applyChanges(level.tiles, changes);
    commit({ type, tileChanges: changes });
    scene.current?.tilesChanged(changes.map((c) => c.index));
    props.onTilesUpdate?.();
  };
  const setEntities = (next: LvlEntity[], entry: EditEntry | null, sel: number[]) => {
    if (!level) return;
    level.entities = next;
    if (entry) commit(entry);
    scene.current?.entitiesChanged();
    setSelected(sel);
    props.onEntitiesUpdate?.();
  };
  const doUndo = (forward: boolean) => {
    if (!level) return;
    const result = forward ? redo(history.current, level) : undo(history.current, level);
    if (!result) return;
    history.current = result.history;
    if (result.tileIndices.length) {
      scene.current?.tilesChanged(result.tileIndices);
      props.onTilesUpdate?.();
    }
    if (result.entitiesChanged) {
      scene.current?.entitiesChanged();
      setSelected(result.selection ?? []);
      props.onEntitiesUpdate?.();
    }
  };
  useImperativeHandle(ref, () => ({
    undo: () => doUndo(false),
    redo: () => doUndo(true),
    centreOn: (x, y) => centreOn(x, y),
    camera: () => ({ x: cam.current.x, y: cam.current.y, zoom: cam.current.zoom }),
  }));

  /** The floor number of the chosen floor sprite, adding it to the table when the level lacks it. */
  const floorNumberOf = (asset: SelectedAsset): number | null => {
    if (!level || !asset.bloName || !asset.zpkName) return null;
    const key = floorKey(asset.bloName, asset.zpkName);
    const cached = floorCache.current.get(key);
    if (cached !== undefined) return cached;
    let index = level.floors.findIndex((f) => floorKey(f.fileName, f.id) === key);
    if (index < 0) {
      const added = addFloorReference(level.floors, level.tiles, { fileName: asset.bloName, id: asset.zpkName });
      if ("error" in added) {
        console.warn(added.error);
        say(added.error);
        return null;
      }
      level.floors = added.floors;
      index = added.index;
      if (asset.zpk) props.onFloorSpriteAdded?.(index, asset.zpk);
      props.onFloorsUpdate?.(level.floors);
      scene.current?.floorsChanged();
    }
    if (index < 0 || index > 127) {
      console.warn("[LvlPreviewCanvas] Invalid floor index:", index);
      return null;
    }
    floorCache.current.set(key, index);
    return index;
  };
  const assetValue = (): { layer: TileLayer; value: number } | null => {
    const a = latest.current.selectedAsset;
    if (!a) return null;
    if (a.type === "physics") return { layer: "physics", value: a.physicsValue ?? 0 };
    if (a.type === "vision") return { layer: "vision", value: a.visionValue ?? 0 };
    if (a.type === "floors") {
      const n = floorNumberOf(a);
      return n === null ? null : { layer: "floors", value: n };
    }
    return null;
  };

  // ---- pointer
  const world = (e: { clientX: number; clientY: number }) => {
    const r = host.current!.getBoundingClientRect();
    const c = cam.current;
    return { x: c.x + (e.clientX - r.left) / c.zoom, y: c.y + (e.clientY - r.top) / c.zoom, sx: e.clientX - r.left, sy: e.clientY - r.top };
  };
  const tileAt = (p: { x: number; y: number }) => ({ x: Math.floor(p.x / TILE), y: Math.floor(p.y / TILE) });
  const entityAt = (p: { x: number; y: number }): number => {
    if (!level) return -1;
    for (let i = level.entities.length - 1; i >= 0; i--) {
      const e = level.entities[i];
      const f = props.objectSprites.get(e.objectId)?.frames[e.frameIndex];
      if (!f) continue;
      if (p.x >= e.x + f.x && p.x < e.x + f.x + f.width && p.y >= e.y + f.y && p.y < e.y + f.y + f.height) return i;
    }
    return -1;
  };
  const lioAt = (p: { x: number; y: number }): LioEntry | null => {
    let best: LioEntry | null = null;
    let bestArea = Infinity;
    for (const e of lioStore.getState().entries) {
      if (!lioStore.getState().visibleTypes.includes(e.general.type)) continue;
      const b = lioBox(e);
      const area = (b.x1 - b.x0) * (b.y1 - b.y0);
      if (p.x >= b.x0 && p.x <= b.x1 && p.y >= b.y0 && p.y <= b.y1 && area < bestArea) {
        best = e;
        bestArea = area;
      }
    }
    return best;
  };
  const paintAt = (p: { x: number; y: number }) => {
    if (!level) return;
    const v = assetValue();
    if (!v) return;
    const t = tileAt(p);
    const inSel = tileSel && t.x >= Math.min(tileSel.x0, tileSel.x1) && t.x <= Math.max(tileSel.x0, tileSel.x1) && t.y >= Math.min(tileSel.y0, tileSel.y1) && t.y <= Math.max(tileSel.y0, tileSel.y1);
    const targets = inSel ? rectTiles(level, tileSel.x0, tileSel.y0, tileSel.x1, tileSel.y1) : rectTiles(level, t.x, t.y, t.x, t.y);
    commitTiles(paintTiles(level, targets, v));
  };
  const fillAt = (p: { x: number; y: number }) => {
    if (!level) return;
    const v = assetValue();
    if (!v) return;
    const result = floodFill(level, tileAt(p), v);
    if ("confirm" in result) setConfirmFill({ count: result.confirm, changes: result.changes });
    else commitTiles(result.changes);
  };

  const onPointerDown = (e: React.PointerEvent) => {
    if (!level) return;
    host.current?.focus();
    const p = world(e);
    const tab = props.activeTab;
    const base: Drag = { kind: "pan", startX: p.x, startY: p.y, lastX: p.x, lastY: p.y, button: e.button, moved: false };
    (e.target as Element).setPointerCapture?.(e.pointerId);
    if (e.button === 1) {
      drag.current = { ...base, startX: p.sx, startY: p.sy, lastX: p.sx, lastY: p.sy };
      return;
    }
    if (polygon !== null && tab === "physics" && e.button === 0) {
      const from = polygon[polygon.length - 1] ?? null;
      const corner = snapCorner(from, p);
      if (polygon.length >= 3 && Math.hypot(corner.x - polygon[0].x, corner.y - polygon[0].y) <= CLOSE_DISTANCE) {
        const a = latest.current.selectedAsset;
        const value = a?.type === "physics" ? a.physicsValue ?? 1 : 1;
        const fill = fillPolygon(polygon, value);
        const targets: TileChange[] = [];
        for (const [key, v] of fill) {
          const [x, y] = key.split(",").map(Number);
          if (x < 0 || y < 0 || x >= level.width || y >= level.height) continue;
          targets.push(...paintTiles(level, [y * level.width + x], { layer: "physics", value: v }));
        }
        commitTiles(targets);
        setPolygon([]);
      } else setPolygon([...polygon, corner]);
      return;
    }
    const layer = tabLayer(tab);
    if (layer) {
      if (props.fillMode && tab === "floors" && (e.button === 0 || e.button === 2)) return fillAt(p);
      if (e.button === 2) {
        paintAt(p);
        drag.current = { ...base, kind: "paint" };
        return;
      }
      const t = tileAt(p);
      drag.current = { ...base, kind: "select" };
      setTileSel({ x0: t.x, y0: t.y, x1: t.x, y1: t.y });
      return;
    }
    if (tab === "objects" && e.button === 0) {
      const a = latest.current.selectedAsset;
      if (a?.type === "objects" && a.zpk && a.bloName && a.zpkName) {
        const frame = a.zpk.frames[a.frameIndex ?? 0] ?? { x: 0, y: 0, width: 0, height: 0 };
        const pos = placementPosition(p, frame);
        const objectId = objectIndexFor(level.objects, { fileName: a.bloName, id: a.zpkName });
        props.onObjectsUpdate?.(level.objects);
        const before = level.entities;
        const next = [...before, newEntity(objectId, a.frameIndex ?? 0, pos.x, pos.y)];
        setEntities(next, entityEdit("PASTE", before, next, selected, [next.length - 1]), [next.length - 1]);
        return;
      }
      const hit = entityAt(p);
      if (hit < 0) {
        if (!e.ctrlKey) setSelected([]);
        drag.current = { ...base, kind: "marquee" };
        return;
      }
      const sel = e.ctrlKey ? (selected.includes(hit) ? selected.filter((i) => i !== hit) : [...selected, hit]) : selected.includes(hit) ? selected : [hit];
      setSelected(sel);
      drag.current = { ...base, kind: "moveEntities", ids: sel, before: level.entities.map((x) => ({ ...x })) };
      return;
    }
    if (tab === "lio" && e.button === 2) {
      if (!lioAt(p)) setCreateMenu({ sx: p.sx, sy: p.sy, x: Math.round(p.x), y: Math.round(p.y) });
      return;
    }
    if (tab === "lio" && e.button === 0) {
      const store = lioStore.getState();
      const hit = lioAt(p);
      if (!hit) {
        if (!e.ctrlKey && !e.shiftKey) store.clearSelection();
        drag.current = { ...base, kind: "marquee" };
        return;
      }
      const near = Math.hypot(p.x - hit.general.offsetX, p.y - hit.general.offsetY) * cam.current.zoom <= 8;
      if (near && store.selectedIds.includes(hit.general.id)) {
        drag.current = { ...base, kind: "linkLio", ids: [hit.general.id] };
        return;
      }
      if (e.ctrlKey) store.toggleSelection(hit.general.id);
      else if (e.shiftKey) store.addToSelection(hit.general.id);
      else if (!store.selectedIds.includes(hit.general.id)) store.setSelection([hit.general.id]);
      drag.current = { ...base, kind: "moveLio", lioBefore: store.entries };
    }
  };

  const onPointerMove = (e: React.PointerEvent) => {
    const d = drag.current;
    if (!d || !level) return;
    const p = world(e);
    if (d.kind === "pan") {
      const c = cam.current;
      c.x -= (p.sx - d.lastX) / c.zoom;
      c.y -= (p.sy - d.lastY) / c.zoom;
      d.lastX = p.sx;
      d.lastY = p.sy;
      broadcastCamera();
      return;
    }
    d.moved ||= Math.hypot(p.x - d.startX, p.y - d.startY) * cam.current.zoom > 5;
    if (d.kind === "paint") paintAt(p);
    else if (d.kind === "select") {
      const a = tileAt({ x: d.startX, y: d.startY });
      const b = tileAt(p);
      setTileSel({ x0: a.x, y0: a.y, x1: b.x, y1: b.y });
    } else if (d.kind === "marquee" && d.moved) setMarquee({ x0: d.startX, y0: d.startY, x1: p.x, y1: p.y });
    else if (d.kind === "moveEntities" || d.kind === "moveLio") {
      const step = snap || d.kind === "moveLio" ? TILE : 1;
      const dx = Math.round((p.x - d.lastX) / step) * step;
      const dy = Math.round((p.y - d.lastY) / step) * step;
      if (dx === 0 && dy === 0) return;
      d.lastX += dx;
      d.lastY += dy;
      if (d.kind === "moveLio") lioStore.getState().moveSelectedBy(dx, dy);
      else {
        level.entities = moveEntities(level.entities, d.ids ?? [], dx, dy);
        scene.current?.entitiesChanged();
      }
    } else if (d.kind === "linkLio") {
      const from = lioStore.getState().getEntryById(d.ids![0]);
      if (from) setLinkDrag({ from: { x: from.general.offsetX, y: from.general.offsetY }, to: p });
    }
  };

  const onPointerUp = (e: React.PointerEvent) => {
    const d = drag.current;
    drag.current = null;
    if (!d || !level) return;
    const p = world(e);
    if (d.kind === "moveEntities" && d.before && (level.entities.some((x, i) => x.x !== d.before![i]?.x || x.y !== d.before![i]?.y))) {
      commit(entityEdit("MOVE", d.before, level.entities, selected, selected));
      props.onEntitiesUpdate?.();
    } else if (d.kind === "marquee") {
      setMarquee(null);
      if (!d.moved) return;
      const [x0, x1] = [Math.min(d.startX, p.x), Math.max(d.startX, p.x)];
      const [y0, y1] = [Math.min(d.startY, p.y), Math.max(d.startY, p.y)];
      if (props.activeTab === "lio") {
        const ids = lioStore.getState().entries.filter((o) => lioStore.getState().visibleTypes.includes(o.general.type) && o.general.offsetX >= x0 && o.general.offsetX <= x1 && o.general.offsetY >= y0 && o.general.offsetY <= y1).map((o) => o.general.id);
        lioStore.getState().setSelection(ids);
      } else {
        const hits = level.entities.flatMap((x, i) => {
          const f = props.objectSprites.get(x.objectId)?.frames[x.frameIndex];
          const cx = x.x + (f ? f.x + f.width / 2 : 0);
          const cy = x.y + (f ? f.y + f.height / 2 : 0);
          return cx >= x0 && cx <= x1 && cy >= y0 && cy <= y1 ? [i] : [];
        });
        setSelected(hits);
      }
    } else if (d.kind === "linkLio") {
      setLinkDrag(null);
      const target = lioAt(p);
      if (target && d.ids) lioStore.getState().setEntries(linkObjects(lioStore.getState().entries, d.ids[0], target.general.id));
    }
  };

  const onWheel = (e: React.WheelEvent) => {
    const p = world(e);
    const c = cam.current;
    const next = wheelZoom(c.zoom, e.deltaY < 0);
    Object.assign(c, zoomAround(c, { x: p.sx, y: p.sy }, c.zoom, next), { zoom: next });
    props.onZoomChange?.(next);
    broadcastCamera();
  };

  const onDoubleClick = (e: React.MouseEvent) => {
    if (!level) return;
    const p = world(e);
    const tab = props.activeTab;
    if (tab === "objects") {
      const hit = entityAt(p);
      const ent = level.entities[hit];
      const ref = ent && level.objects[ent.objectId];
      if (ref) props.onAssetDoubleClick?.(`${ent.objectId}::${ref.fileName}::${ref.id}::${ent.frameIndex}`);
      return;
    }
    const t = tileAt(p);
    const tile = level.tiles[t.y * level.width + t.x];
    if (!tile) return;
    if (tab === "physics") props.onAssetDoubleClick?.(`physics::${tile.bitsC & 31}`);
    else if (tab === "vision") props.onAssetDoubleClick?.(`vision::${(tile.bitsC >> 5) & 7}`);
    else if (tab === "floors") {
      const f = tile.bitsA & 127;
      const ref = level.floors[f];
      if (ref) props.onAssetDoubleClick?.(`floor::${f}::${ref.fileName}::${ref.id}::0`);
    }
  };

  const onKeyDown = (e: React.KeyboardEvent) => {
    if ((e.target as HTMLElement).closest("input,textarea,select")) return;
    if (props.showHotkeys !== false) {
      const label = [e.ctrlKey || e.metaKey ? "Ctrl" : "", e.altKey ? "Alt" : "", e.shiftKey ? "Shift" : "", e.key.length === 1 ? e.key.toUpperCase() : e.key].filter(Boolean).join("+");
      setHotkey(label);
      setTimeout(() => setHotkey((h) => (h === label ? null : h)), 1500);
    }
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    const c = cam.current;
    if (ctrl && key === "z") {
      e.preventDefault();
      doUndo(e.shiftKey);
    } else if (ctrl && key === "y") {
      e.preventDefault();
      doUndo(true);
    } else if (ctrl && key === "c" && level && props.activeTab === "objects" && selected.length > 0) {
      const clip = copyEntities(level, selected, (x) => props.objectSprites.get(x.objectId)?.frames[x.frameIndex] ?? null);
      paletteStore.getState().setTileClipboard({ entities: clip });
      say(`Copied ${clip.items.length} entities`);
    } else if (ctrl && key === "v" && level) {
      const clip = (paletteStore.getState().tileClipboard as { entities?: EntityClipboard } | null)?.entities;
      if (!clip || clip.items.length === 0) return;
      const centre = { x: c.x + c.width / c.zoom / 2, y: c.y + c.height / c.zoom / 2 };
      const before = level.entities;
      const known = level.objects.length;
      const pasted = pasteEntities(level, clip, centre, snap, (o, f) => props.objectSprites.get(o)?.frames[f] ?? null);
      if (level.objects.length !== known) props.onObjectsUpdate?.(level.objects);
      setEntities(pasted.entities, entityEdit("PASTE", before, pasted.entities, selected, pasted.pastedIndices), pasted.pastedIndices);
    } else if (e.altKey && key === "s" && level && selected.length > 0) {
      setSelected(selectSame(level.entities, selected[0], e.shiftKey));
    } else if (e.altKey && key === "r" && level && selected.length > 0) {
      const before = level.entities;
      const set = new Set(selected);
      const next = before.map((x, i) => (set.has(i) ? { ...x, hue: 0, saturation: 0, value: 0 } : x));
      setEntities(next, entityEdit("MOVE", before, next, selected, selected), selected);
    } else if (key === "l" && e.shiftKey && props.activeTab === "lio") setManager((m) => !m);
    else if (key === "g" && e.shiftKey) setGrid((g) => ((g + 1) % 3) as 0 | 1 | 2);
    else if (key === "g") {
      setSnap((s) => {
        say(!s ? "Snap to Grid: ON (G to toggle)" : "Free Move: ON (G to toggle)");
        return !s;
      });
    } else if (key === "f" && !e.shiftKey && !ctrl) {
      if (props.activeTab !== "floors") props.onTabChange?.("floors");
      props.onFillModeChange?.(!props.fillMode);
    } else if (key === "p" && !ctrl) {
      setPolygon((poly) => (poly === null ? [] : null));
      if (props.activeTab !== "physics") props.onTabChange?.("physics");
    } else if (key === "escape") {
      setCreateMenu(null);
      setTileSel(null);
      setPolygon(null);
      setSelected([]);
      props.onFillModeChange?.(false);
    } else if (key === "enter" && polygon) setPolygon(null);
    else if ((key === "delete" || key === "backspace") && polygon && polygon.length > 0 && key === "backspace") setPolygon(polygon.slice(0, -1));
    else if ((key === "delete" || key === "backspace") && level) {
      if (props.activeTab === "lio") lioStore.getState().deleteEntries(lioStore.getState().selectedIds);
      else if (selected.length > 0) {
        const before = level.entities;
        const next = deleteEntities(before, selected);
        setEntities(next, entityEdit("DELETE", before, next, selected, []), []);
      }
    } else if (key.startsWith("arrow")) {
      e.preventDefault();
      const dx = key === "arrowleft" ? -TILE : key === "arrowright" ? TILE : 0;
      const dy = key === "arrowup" ? -TILE : key === "arrowdown" ? TILE : 0;
      if (e.shiftKey && selected.length > 0 && level) {
        const step = snap ? 1 : 1 / TILE;
        const before = level.entities;
        const next = moveEntities(before, selected, dx * step, dy * step);
        setEntities(next, entityEdit("MOVE", before, next, selected, selected), selected);
      }
      c.x += dx;
      c.y += dy;
      broadcastCamera();
    }
  };

  return (
    <div
      ref={host}
      data-testid="lvl-canvas"
      tabIndex={0}
      className="relative h-full w-full overflow-hidden outline-none"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onWheel={onWheel}
      onDoubleClick={onDoubleClick}
      onKeyDown={onKeyDown}
      onContextMenu={(e) => e.preventDefault()}
    >
      {!level && <div className="absolute inset-0 flex items-center justify-center text-gray-500">No level</div>}
      {toast && <div className="pointer-events-none absolute left-1/2 top-4 -translate-x-1/2 rounded bg-black/80 px-3 py-1 text-cyan-200">{toast}</div>}
      {hotkey && <div className="pointer-events-none absolute bottom-4 left-4 rounded bg-black/80 px-2 py-1 font-mono text-fuchsia-300">{hotkey}</div>}
      {polygon && <div className="pointer-events-none absolute left-4 top-4 rounded bg-black/80 px-2 text-fuchsia-300">Polygon Tool Active - [P] to toggle, [Backspace] undo point, [Esc] cancel</div>}
      {manager && props.activeTab === "lio" && <DoorSwitchManager onClose={() => setManager(false)} />}
      {createMenu && (
        <div className="absolute z-20 grid bg-gray-900 p-1 text-xs shadow" style={{ left: createMenu.sx, top: createMenu.sy }} role="menu" onPointerDown={(e) => e.stopPropagation()}>
          <div className="px-2 text-cyan-300">Create Level Interactive Object</div>
          {ALL_LIO_TYPES.map((t) => (
            <button key={t} className="px-2 text-left hover:bg-gray-700" onClick={() => { lioStore.getState().createEntry(t, createMenu.x, createMenu.y); setCreateMenu(null); }}>
              {t === 4 ? "WarpField" : lioTypeDisplayName(t)}
            </button>
          ))}
          <button className="px-2 text-left text-gray-400" onClick={() => setCreateMenu(null)}>Cancel</button>
        </div>
      )}
      {confirmFill && (
        <div role="dialog" aria-label="Confirm Large Fill" className="absolute inset-0 flex items-center justify-center bg-black/50" onPointerDown={(e) => e.stopPropagation()}>
          <div className="card-neon bg-gray-900 p-4">
            <div className="mb-2">Confirm Large Fill</div>
            <div className="flex gap-2">
              <button className="btn-neon px-2" onClick={() => { commitTiles(confirmFill.changes); setConfirmFill(null); }}>Fill {confirmFill.count} Tiles</button>
              <button className="btn-neon-magenta px-2" onClick={() => setConfirmFill(null)}>Cancel</button>
            </div>
          </div>
        </div>
      )}
    </div>
  );
});
