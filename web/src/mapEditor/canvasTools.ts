// The editing tools: pointer and keyboard rules that turn input on the canvas into changes of
// the map (placing, selecting, dragging, resizing, marquee, repeat lines, floor painting, keys).
import { DELETE_TILE_ENTRY, offeredObjects, type AssetLibraryApi } from "./assetLibrary";
import { deleteFloorTile, deleteSelectedObjects, objectFromDefaults, placeFloorTile, placeObject, recordMoves, redoLast, undoLast, updateObjectRecorded, type EditorStores } from "./editActions";
import { boxesMeet, boxFromCorners, hitTestModel, hitTestTile, type Box } from "./geometry";
import type { MapCanvas } from "./mapCanvas";
import { showStatus } from "./mapFiles";
import type { ClipboardObject } from "./mapEditorStore";
import {
  DIRECTION_KEYS,
  FLOOR_TILE_SIZE,
  MACHINEGUN_TURRET_RANGE,
  SHIFT_DIRECTION_KEYS,
  SORTING_LAYERS,
  TURRET_BASE_RADIUS,
  type EditorObject,
  type TurretType,
} from "./model";
import {
  cellAt,
  cellCenter,
  centroid,
  fillRegion,
  handlePoints,
  HANDLE_MIN_ZOOM,
  HANDLE_PICK_PIXELS,
  newObjectId,
  newPaintedTileId,
  newTurretId,
  pastePositions,
  repeatLinePositions,
  resizeByHandle,
  snapToGrid,
  wheelZoom,
  type Handle,
  type Point,
} from "./placement";
import { movedWarpArea, nextFlips, RESET_ALL, stepChannel, warpAreaAt } from "./propertyRules";
import { isTextTarget } from "../lib/typingKey";
import { placeConnectedAsset } from "./connectedPlacement";
import type { EditorUiStoreApi } from "./editorUiStore";

export interface ToolOptions {
  fillMode: () => boolean;
  turretPlacement: () => TurretType | null;
  setTurretPlacement: (type: TurretType | null) => void;
  ui: EditorUiStoreApi;
  now?: () => number;
}

type Gesture =
  | { kind: "pan"; x: number; y: number }
  | { kind: "drag"; start: Point; anchorId: string; origins: Map<string, Point>; moved: boolean }
  | { kind: "marquee"; start: Point; floor: boolean }
  | { kind: "resize"; handle: Handle; start: Point; id: string; scaleX: number; scaleY: number }
  | { kind: "repeat"; start: Point }
  | { kind: "warpArea"; start: Point; original: EditorObject; moved: boolean };

export function attachTools(canvas: MapCanvas, stores: EditorStores, library: AssetLibraryApi, options: ToolOptions): () => void {
  const el = canvas.app.canvas;
  const { store } = stores;
  const now = options.now ?? Date.now;
  const editorUi = options.ui;
  let gesture: Gesture | null = null;
  let placementRotation = 0;
  let layerShortcutUntil = 0;
  let selectedCells: Point[] = [];
  const s = () => store.getState();

  const local = (e: MouseEvent): Point => {
    const r = el.getBoundingClientRect();
    return { x: e.clientX - r.left, y: e.clientY - r.top };
  };
  const worldAt = (e: MouseEvent) => {
    const p = local(e);
    return canvas.screenToWorld(p.x, p.y);
  };

  function assetSize(assetId: string): { width: number; height: number } {
    const asset = offeredObjects(library.getState()).find((a) => a.id === assetId);
    return { width: asset?.width ?? 0, height: asset?.height ?? 0 };
  }

  function placedSize(assetId: string, o?: Pick<EditorObject, "scale" | "scaleX" | "scaleY">) {
    const d = s().getAssetDefaults(assetId);
    const size = assetSize(assetId);
    const scale = (o?.scale ?? d.scale ?? 1) * s().assetScale;
    return { width: size.width * scale * Math.abs(o?.scaleX ?? d.scaleX ?? 1), height: size.height * scale * Math.abs(o?.scaleY ?? d.scaleY ?? 1) };
  }

  function snapped(assetId: string, p: Point, useAssetEdge = true): Point {
    const st = s();
    if (!st.snapEnabled) return p;
    const size = placedSize(assetId);
    const edge = (useAssetEdge ? st.getAssetDefaults(assetId).snapEdge : undefined) ?? st.snapEdge;
    return snapToGrid(p.x, p.y, size.width, size.height, st.gridSize, edge);
  }

  function objectAt(p: Point): string | null {
    const hit = canvas.getObjectAt(p.x, p.y);
    if (hit) return hit;
    const assets = offeredObjects(library.getState());
    return hitTestModel(s().objects, (id) => assets.find((a) => a.id === id), s().assetScale, p.x, p.y);
  }

  function placeAt(assetId: string, p: Point, suffix = "") {
    const at = snapped(assetId, p);
    const object = objectFromDefaults(newObjectId(now()) + suffix, assetId, at.x, at.y, s().getAssetDefaults(assetId), placementRotation);
    placeObject(stores, object);
    return object;
  }

  function handleAt(screen: Point): Handle | null {
    const st = s();
    if (st.selectedObjectIds.size !== 1 || st.zoom < HANDLE_MIN_ZOOM || !st.selectedObjectId) return null;
    const box = canvas.getOpaqueBounds(st.selectedObjectId);
    if (!box) return null;
    for (const [name, point] of Object.entries(handlePoints(box)) as [Handle, Point][]) {
      const sp = canvas.worldToScreen(point.x, point.y);
      if (Math.hypot(sp.x - screen.x, sp.y - screen.y) <= HANDLE_PICK_PIXELS) return name;
    }
    return null;
  }

  function floorClick(p: Point, e: MouseEvent) {
    const st = s();
    const chosen = library.getState().selectedAssetId;
    const tile = hitTestTile(st.floorTextureTiles, p.x, p.y);
    if (chosen === DELETE_TILE_ENTRY) {
      if (tile) deleteFloorTile(stores, tile);
      return;
    }
    if (chosen) {
      if (tile && options.fillMode()) {
        const ids = new Set(fillRegion(st.floorTextureTiles, tile));
        store.setState({ floorTextureTiles: st.floorTextureTiles.map((t) => (ids.has(t.id) ? { ...t, textureId: chosen } : t)) });
        return;
      }
      if (tile) {
        st.setSelectedFloorTileId(tile.id);
        st.setSelectedFloorTileIds(new Set([tile.id]));
        return;
      }
      const cell = cellAt(p.x, p.y);
      const c = cellCenter(cell);
      placeFloorTile(stores, { id: newPaintedTileId(now(), cell), textureId: chosen, x: c.x, y: c.y, rotation: 0, scale: 1 });
      return;
    }
    if (!tile) {
      st.setSelectedFloorTileId(null);
      st.setSelectedFloorTileIds(new Set());
      selectedCells = [];
      return;
    }
    const ids = new Set(e.ctrlKey || e.shiftKey ? st.selectedFloorTileIds : []);
    if (ids.has(tile.id)) ids.delete(tile.id);
    else ids.add(tile.id);
    st.setSelectedFloorTileIds(ids);
    st.setSelectedFloorTileId(ids.size > 0 ? tile.id : null);
  }

  function turretClick(type: TurretType, p: Point, e: MouseEvent) {
    const st = s();
    const hit = st.turrets.find((t) => Math.hypot(t.x - p.x, t.y - p.y) <= TURRET_BASE_RADIUS[t.turretType]);
    if (hit) {
      st.setSelectedTurretId(e.ctrlKey || e.shiftKey ? (st.selectedTurretId === hit.id ? null : hit.id) : hit.id);
      return;
    }
    const id = newTurretId(now());
    st.addTurret({ id, x: p.x, y: p.y, rotation: -Math.PI / 2, range: MACHINEGUN_TURRET_RANGE, physicsEnabled: true, turretType: type });
    st.setSelectedTurretId(id);
  }

  function onPointerDown(e: PointerEvent) {
    const st = s();
    const screen = local(e);
    const p = canvas.screenToWorld(screen.x, screen.y);
    if (e.button === 1) {
      gesture = { kind: "pan", x: e.clientX, y: e.clientY };
      e.preventDefault();
      return;
    }
    if (st.mode !== "edit") return;
    el.setPointerCapture?.(e.pointerId);
    if (e.button === 2) return rightClick();
    if (e.button !== 0) return;
    const turretType = options.turretPlacement();
    if (turretType) return turretClick(turretType, p, e);
    if (st.layerMode === "floor") {
      if (!library.getState().selectedAssetId && !hitTestTile(st.floorTextureTiles, p.x, p.y) && !e.ctrlKey && !e.shiftKey) {
        gesture = { kind: "marquee", start: p, floor: true };
        return;
      }
      return floorClick(p, e);
    }
    const warpOwner = library.getState().selectedAssetId || st.warpLinkingSourceId || st.warpAreaDrawingSourceId ? null : warpAreaAt(st.objects, st.selectedObjectIds, st.showAllWarps, p.x, p.y);
    const owner = warpOwner ? st.objects.find((o) => o.id === warpOwner) : undefined;
    if (owner) {
      gesture = { kind: "warpArea", start: p, original: owner, moved: false };
      return;
    }
    const handle = handleAt(screen);
    if (handle && st.selectedObjectId) {
      const o = st.objects.find((x) => x.id === st.selectedObjectId)!;
      gesture = { kind: "resize", handle, start: p, id: o.id, scaleX: o.scaleX ?? 1, scaleY: o.scaleY ?? 1 };
      return;
    }
    const hit = objectAt(p);
    const chosen = library.getState().selectedAssetId;
    // the click that picks a warp destination neither selects nor drags what it hits
    if (st.warpLinkingSourceId && !chosen) return linkWarp(hit, p);
    // drawing a warp area keeps the selection (and so the warp's own panel) as it is
    if (st.warpAreaDrawingSourceId && !chosen) {
      gesture = { kind: "marquee", start: p, floor: false };
      return;
    }
    if (hit && st.selectedObjectIds.has(hit)) return startDrag(hit, p);
    if (st.repeatMode && chosen && !hit) {
      gesture = { kind: "repeat", start: snapped(chosen, p) };
      return;
    }
    clickObjects(hit, p, e);
    if (hit && !e.shiftKey && !e.ctrlKey) startDrag(hit, p);
    else if (!hit && !chosen) gesture = { kind: "marquee", start: p, floor: false };
  }

  function clickObjects(hit: string | null, p: Point, e: MouseEvent) {
    const st = s();
    const chosen = library.getState().selectedAssetId;
    if (chosen) {
      if (hit) {
        st.setSelectedObjectIds(new Set([hit]));
        library.setState({ selectedAssetId: null });
        return;
      }
      const placed = placeAt(chosen, p);
      st.setSelectedObjectIds(new Set([placed.id]));
      return;
    }
    if (st.warpLinkingSourceId) return linkWarp(hit, p);
    if (!hit) return st.setSelectedObjectIds(new Set());
    if (e.ctrlKey || e.shiftKey) return st.toggleObjectSelection(hit);
    st.setSelectedObjectIds(new Set([hit]));
  }

  function linkWarp(hit: string | null, p: Point) {
    const st = s();
    const sourceId = st.warpLinkingSourceId!;
    st.setWarpLinkingSourceId(null);
    if (hit === sourceId) return;
    const source = st.objects.find((o) => o.id === sourceId);
    if (!source?.warp) return;
    const destination = hit ? { type: "object" as const, objectId: hit } : { type: "area" as const, x: Math.round(p.x), y: Math.round(p.y), radius: 20 };
    const before = { warp: source.warp };
    const after = { warp: { ...source.warp, destination } };
    st.updateObject(sourceId, after);
    stores.undo.getState().pushAction({ type: "UPDATE_OBJECT", objectId: sourceId, before, after });
  }

  function startDrag(anchorId: string, p: Point) {
    const st = s();
    if (!st.selectedObjectIds.has(anchorId)) st.setSelectedObjectIds(new Set([anchorId]));
    const ids = s().selectedObjectIds;
    const origins = new Map(s().objects.filter((o) => ids.has(o.id)).map((o) => [o.id, { x: o.x, y: o.y }]));
    gesture = { kind: "drag", start: p, anchorId, origins, moved: false };
  }

  function rightClick() {
    const st = s();
    if (st.layerMode === "objects") {
      library.setState({ selectedAssetId: null });
      st.setSelectedObjectIds(new Set());
      return;
    }
    const chosen = library.getState().selectedAssetId;
    if (!chosen || chosen === DELETE_TILE_ENTRY || selectedCells.length === 0) return;
    for (const cellPoint of selectedCells) {
      const tile = hitTestTile(s().floorTextureTiles, cellPoint.x, cellPoint.y);
      if (tile) s().updateFloorTextureTile(tile.id, { textureId: chosen });
      else placeFloorTile(stores, { id: newPaintedTileId(now(), cellAt(cellPoint.x, cellPoint.y)), textureId: chosen, x: cellPoint.x, y: cellPoint.y, rotation: 0, scale: 1 });
    }
    selectedCells = [];
  }

  function dragOffset(g: Extract<Gesture, { kind: "drag" }>, p: Point): Point {
    let dx = p.x - g.start.x;
    let dy = p.y - g.start.y;
    const st = s();
    const anchor = st.objects.find((o) => o.id === g.anchorId);
    const origin = g.origins.get(g.anchorId);
    if (st.snapEnabled && anchor && origin) {
      const size = placedSize(anchor.assetId, anchor);
      const at = snapToGrid(origin.x + dx, origin.y + dy, size.width, size.height, st.gridSize, st.snapEdge);
      dx = at.x - origin.x;
      dy = at.y - origin.y;
    }
    return { x: dx, y: dy };
  }

  function onPointerMove(e: PointerEvent) {
    const st = s();
    const p = worldAt(e);
    const overlay = canvas.overlay;
    if (gesture?.kind === "pan") {
      st.setCamera(st.cameraX - (e.clientX - gesture.x) / st.zoom, st.cameraY - (e.clientY - gesture.y) / st.zoom, st.zoom);
      gesture = { ...gesture, x: e.clientX, y: e.clientY };
      return;
    }
    if (gesture?.kind === "drag") {
      const offset = dragOffset(gesture, p);
      gesture.moved = gesture.moved || offset.x !== 0 || offset.y !== 0;
      for (const [id, origin] of gesture.origins) canvas.moveSpriteLive(id, origin.x + offset.x, origin.y + offset.y);
      return;
    }
    if (gesture?.kind === "warpArea") {
      const { original } = gesture;
      gesture.moved = true;
      st.updateObject(original.id, { warp: movedWarpArea(original.warp!, p.x - gesture.start.x, p.y - gesture.start.y) });
      return;
    }
    if (gesture?.kind === "resize") {
      const next = resizeByHandle(gesture.handle, gesture.scaleX, gesture.scaleY, p.x - gesture.start.x, p.y - gesture.start.y);
      st.updateObject(gesture.id, next);
      return;
    }
    if (gesture?.kind === "marquee") {
      overlay.marquee = boxFromCorners(gesture.start, p);
      overlay.marqueeColor = st.warpAreaDrawingSourceId ? 0x00ff00 : 0x00aaff;
      return;
    }
    if (gesture?.kind === "repeat") {
      const chosen = library.getState().selectedAssetId!;
      const size = placedSize(chosen);
      overlay.repeatPreview = repeatLinePositions(gesture.start, p, size.width, size.height)
        .slice(0, 50)
        .map((c) => ({ x: c.x - size.width / 2, y: c.y - size.height / 2, width: size.width, height: size.height }));
      return;
    }
    const chosen = library.getState().selectedAssetId;
    overlay.hoverId = st.layerMode === "objects" ? canvas.getObjectAt(p.x, p.y) : null;
    if (st.layerMode === "floor" && chosen) {
      const c = cellAt(p.x, p.y);
      overlay.hoverCell = { x: c.cx * FLOOR_TILE_SIZE, y: c.cy * FLOOR_TILE_SIZE, width: FLOOR_TILE_SIZE, height: FLOOR_TILE_SIZE };
    } else overlay.hoverCell = null;
    if (st.layerMode === "objects" && chosen && chosen !== DELETE_TILE_ENTRY) {
      const at = snapped(chosen, p);
      const d = st.getAssetDefaults(chosen);
      const scale = (d.scale ?? 1) * st.assetScale;
      overlay.preview = { assetId: chosen, x: at.x, y: at.y, rotation: d.rotation ?? placementRotation, scaleX: scale * (d.scaleX ?? 1), scaleY: scale * (d.scaleY ?? 1) };
    } else overlay.preview = null;
  }

  function onPointerUp(e: PointerEvent) {
    const g = gesture;
    gesture = null;
    const st = s();
    const p = worldAt(e);
    const overlay = canvas.overlay;
    if (!g) return;
    if (g.kind === "warpArea") {
      if (!g.moved) return;
      updateObjectRecorded(stores, g.original.id, { warp: movedWarpArea(g.original.warp!, p.x - g.start.x, p.y - g.start.y) }, g.original);
      return;
    }
    if (g.kind === "drag") {
      const offset = dragOffset(g, p);
      if (!g.moved) return;
      recordMoves(stores, [...g.origins].map(([objectId, o]) => ({ objectId, beforeX: o.x, beforeY: o.y, afterX: o.x + offset.x, afterY: o.y + offset.y })));
      return;
    }
    if (g.kind === "repeat") {
      overlay.repeatPreview = [];
      const chosen = library.getState().selectedAssetId;
      if (!chosen) return;
      const size = placedSize(chosen);
      const base = newObjectId(now());
      const placed = repeatLinePositions(g.start, p, size.width, size.height).map((at, i) => {
        const point = snapped(chosen, at);
        const object = objectFromDefaults(`${base}-${i}`, chosen, point.x, point.y, st.getAssetDefaults(chosen), placementRotation);
        placeObject(stores, object);
        return object.id;
      });
      s().setSelectedObjectIds(new Set(placed));
      return;
    }
    if (g.kind === "marquee") {
      const box = overlay.marquee;
      overlay.marquee = null;
      if (!box || Math.max(box.width, box.height) <= 5) {
        if (g.floor) floorClick(p, e);
        else if (!st.warpAreaDrawingSourceId) st.setSelectedObjectIds(new Set());
        else finishArea(null, p);
        return;
      }
      if (st.warpAreaDrawingSourceId) return finishArea(box, p);
      if (g.floor) return selectTiles(box);
      const ids = st.objects.filter((o) => {
        const b = canvas.getOpaqueBounds(o.id);
        return b && boxesMeet(b, box);
      });
      st.setSelectedObjectIds(new Set(ids.map((o) => o.id)));
    }
  }

  function selectTiles(box: Box) {
    const st = s();
    const ids = st.floorTextureTiles.filter((t) => t.x >= box.x && t.x <= box.x + box.width && t.y >= box.y && t.y <= box.y + box.height).map((t) => t.id);
    st.setSelectedFloorTileIds(new Set(ids));
    st.setSelectedFloorTileId(ids[0] ?? null);
    selectedCells = [];
    const from = cellAt(box.x, box.y);
    const to = cellAt(box.x + box.width, box.y + box.height);
    for (let cx = from.cx; cx <= to.cx; cx++) for (let cy = from.cy; cy <= to.cy; cy++) selectedCells.push(cellCenter({ cx, cy }));
  }

  function finishArea(box: Box | null, p: Point) {
    const st = s();
    const id = st.warpAreaDrawingSourceId!;
    st.setWarpAreaDrawingSourceId(null);
    const source = st.objects.find((o) => o.id === id);
    if (!source?.warp) return;
    const previous = source.warp.destination;
    const destination = box
      ? { type: "area" as const, x: Math.round(box.x + box.width / 2), y: Math.round(box.y + box.height / 2), shape: "square" as const, width: Math.max(20, Math.round(box.width)), height: Math.max(20, Math.round(box.height)) }
      : { type: "area" as const, x: Math.round(p.x), y: Math.round(p.y), radius: previous?.radius ?? 50 };
    const before = { warp: source.warp };
    const after = { warp: { ...source.warp, destination } };
    st.updateObject(id, after);
    stores.undo.getState().pushAction({ type: "UPDATE_OBJECT", objectId: id, before, after });
  }

  function onWheel(e: WheelEvent) {
    e.preventDefault();
    const st = s();
    // Play mode zooms its own camera.
    if (st.mode !== "edit") return;
    const selected = st.objects.filter((o) => st.selectedObjectIds.has(o.id));
    if (st.mode === "edit" && st.hsvAdjustmentMode && selected.length > 0) {
      const channel = st.hsvAdjustmentMode;
      const dir = e.deltaY < 0 ? 1 : -1;
      st.updateObjects(new Map(selected.map((o) => [o.id, { [channel]: stepChannel(o[channel] ?? (channel === "hue" ? 0 : 1), channel, dir) }])));
      return;
    }
    if (st.mode === "edit" && e.ctrlKey && selected.length > 0) {
      const change = -e.deltaY * 0.0002;
      const clamp = (v: number) => Math.min(5, Math.max(0.1, v));
      st.updateObjects(new Map(selected.map((o) => [o.id, { scaleX: clamp((o.scaleX ?? 1) + change), scaleY: clamp((o.scaleY ?? 1) + change) }])));
      return;
    }
    st.setZoom(wheelZoom(st.zoom, e.deltaY));
  }

  function copySelection(): boolean {
    const st = s();
    const picked = st.objects.filter((o) => st.selectedObjectIds.has(o.id));
    if (picked.length === 0) return false;
    const c = centroid(picked);
    const copies: ClipboardObject[] = picked.map(({ id: _id, x, y, ...rest }) => ({ ...rest, offsetX: x - c.x, offsetY: y - c.y, originalX: x, originalY: y }));
    st.setClipboard(copies, c.x, c.y);
    return true;
  }

  function paste() {
    const st = s();
    if (st.clipboardObjects.length === 0) return;
    const positions = pastePositions(st.clipboardObjects, st.cameraX, st.cameraY, st.snapEnabled ? st.gridSize : null);
    const ids: string[] = [];
    st.clipboardObjects.forEach((copy, i) => {
      const { offsetX: _ox, offsetY: _oy, originalX: _x, originalY: _y, ...fields } = copy;
      const object: EditorObject = { ...fields, id: newObjectId(now()) + `-${i}`, x: positions[i]!.x, y: positions[i]!.y };
      placeObject(stores, object);
      ids.push(object.id);
    });
    s().setSelectedObjectIds(new Set(ids));
  }

  function rotateSelection(delta: number) {
    const st = s();
    const ids = st.selectedObjectIds;
    if (ids.size === 0) {
      placementRotation += delta;
      return;
    }
    st.updateObjects(new Map(st.objects.filter((o) => ids.has(o.id)).map((o) => [o.id, { rotation: (o.rotation ?? 0) + delta }])));
  }

  function onKeyDown(e: KeyboardEvent) {
    const st = s();
    if (st.mode !== "edit" || isTextTarget(e.target)) return;
    const ctrl = e.ctrlKey || e.metaKey;
    const key = e.key.toLowerCase();
    const selected = st.objects.filter((o) => st.selectedObjectIds.has(o.id));
    if (layerShortcutUntil > now() && !editorUi.getState().layerShortcutOpen) layerShortcutUntil = 0;
    if (layerShortcutUntil > now() && /^[1-6]$/.test(e.key)) {
      const layer = SORTING_LAYERS[Number(e.key) - 1]!;
      st.updateObjects(new Map(selected.map((o) => [o.id, { sortingLayer: layer.id }])));
      layerShortcutUntil = 0;
      editorUi.getState().setLayerShortcutOpen(false);
      showStatus({ store, setTimer: (run, ms) => void setTimeout(run, ms) }, `Set layer: ${layer.label}`, 1500);
      return;
    }
    const status = (text: string | null) => text && showStatus({ store, setTimer: (run, ms) => void setTimeout(run, ms) }, text, 1500);
    if (ctrl && key === "z" && !e.shiftKey) return e.preventDefault(), status(undoLast(stores));
    if (ctrl && (key === "y" || (key === "z" && e.shiftKey))) return e.preventDefault(), status(redoLast(stores));
    if (ctrl && key === "a") return e.preventDefault(), st.setSelectedObjectIds(new Set(st.objects.map((o) => o.id)));
    if (ctrl && key === "c") return void copySelection();
    if (ctrl && key === "x") {
      if (!copySelection()) return;
      const ids = st.selectedObjectIds;
      store.setState({ objects: st.objects.filter((o) => !ids.has(o.id)) });
      s().setSelectedObjectIds(new Set());
      return;
    }
    if (ctrl && key === "v") return e.preventDefault(), paste();
    if (e.altKey && key === "d") {
      e.preventDefault();
      layerShortcutUntil = now() + 2000;
      editorUi.getState().setLayerShortcutOpen(true);
      setTimeout(() => layerShortcutUntil <= now() && editorUi.getState().setLayerShortcutOpen(false), 2000);
      return;
    }
    if (e.altKey && key === "s" && st.selectedObjectId) {
      e.preventDefault();
      const asset = st.objects.find((o) => o.id === st.selectedObjectId)?.assetId;
      return st.setSelectedObjectIds(new Set(st.objects.filter((o) => o.assetId === asset).map((o) => o.id)));
    }
    if (e.altKey && key === "f") return e.preventDefault(), st.updateObjects(new Map(selected.map((o) => [o.id, nextFlips(!!o.flipX, !!o.flipY)])));
    if (e.altKey && key === "r") return e.preventDefault(), st.updateObjects(new Map(selected.map((o) => [o.id, { ...RESET_ALL }])));
    if (e.key === "Delete" || e.key === "Backspace") {
      e.preventDefault();
      if (st.selectedTurretId) return st.removeTurret(st.selectedTurretId);
      if (st.selectedFloorTileIds.size > 0) {
        for (const t of st.floorTextureTiles.filter((x) => st.selectedFloorTileIds.has(x.id))) deleteFloorTile(stores, t);
        return;
      }
      deleteSelectedObjects(stores);
      return;
    }
    if (e.key === "Escape") {
      if (st.warpLinkingSourceId) return st.setWarpLinkingSourceId(null);
      if (st.warpAreaDrawingSourceId) return st.setWarpAreaDrawingSourceId(null);
      if (layerShortcutUntil > now()) {
        editorUi.getState().setLayerShortcutOpen(false);
        return void (layerShortcutUntil = 0);
      }
      if (options.turretPlacement()) return options.setTurretPlacement(null);
      if (st.selectedTurretId) return st.setSelectedTurretId(null);
      if (st.hsvAdjustmentMode) return st.setHsvAdjustmentMode(null);
      library.setState({ selectedAssetId: null });
      st.setSelectedObjectIds(new Set());
      return;
    }
    if (e.altKey || ctrl) return;
    if (key === "q") return rotateSelection(-Math.PI / 8);
    if (key === "e") return rotateSelection(Math.PI / 8);
    if (key === "g") return st.setSnapEnabled(!st.snapEnabled);
    if (!e.shiftKey && selected.length > 0 && (key === "h" || key === "s" || key === "v")) {
      const mode = key === "h" ? "hue" : key === "s" ? "saturation" : "value";
      return st.setHsvAdjustmentMode(st.hsvAdjustmentMode === mode ? null : mode);
    }
    const direction = e.shiftKey ? SHIFT_DIRECTION_KEYS[e.code] : DIRECTION_KEYS[e.code];
    if (direction && !st.hsvAdjustmentMode && selected.length === 1) {
      const connections = st.getAssetDefaults(selected[0]!.assetId).connections?.[direction] ?? [];
      if (connections.length === 1) {
        e.preventDefault();
        placeConnectedAsset(stores, library, selected[0]!, connections[0]!, direction);
      } else if (connections.length > 1) {
        e.preventDefault();
        editorUi.getState().openPicker({ sourceId: selected[0]!.id, direction });
      }
      return;
    }
    if (st.hsvAdjustmentMode && (e.key === "ArrowUp" || e.key === "ArrowDown") && selected.length > 0) {
      e.preventDefault();
      const channel = st.hsvAdjustmentMode;
      const dir = e.key === "ArrowUp" ? 1 : -1;
      st.updateObjects(new Map(selected.map((o) => [o.id, { [channel]: stepChannel(o[channel] ?? (channel === "hue" ? 0 : 1), channel, dir) }])));
    }
  }

  const stopMenu = (e: Event) => e.preventDefault();
  el.addEventListener("pointerdown", onPointerDown);
  el.addEventListener("pointermove", onPointerMove);
  el.addEventListener("pointerup", onPointerUp);
  el.addEventListener("wheel", onWheel, { passive: false });
  el.addEventListener("contextmenu", stopMenu);
  window.addEventListener("keydown", onKeyDown);
  return () => {
    el.removeEventListener("pointerdown", onPointerDown);
    el.removeEventListener("pointermove", onPointerMove);
    el.removeEventListener("pointerup", onPointerUp);
    el.removeEventListener("wheel", onWheel);
    el.removeEventListener("contextmenu", stopMenu);
    window.removeEventListener("keydown", onKeyDown);
  };
}

