// The map editor's store: the map being edited (memory only), selection, clipboard, camera,
// editing modes and the editor's settings. The settings are persisted under
// "map-editor-store" as one JSON record, written once 500 ms after the last change. The chat
// window's settings live in the chat store.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { isRecord, readStored } from "../stores/persisted";
import { writeSetting } from "../stores/settingsStorage";
import {
  VEHICLE_DEFAULTS,
  type AssetDefaults,
  type EditorObject,
  type FloorTile,
  type SnapEdge,
  type Turret,
  type VehicleProperties,
} from "./model";

export const MAP_EDITOR_STORE_KEY = "map-editor-store";
export const PERSIST_DELAY_MS = 500;

export type EditorMode = "edit" | "play";
export type LayerMode = "objects" | "floor";
export type HsvMode = "hue" | "saturation" | "value";

/** A copied object: no id or position, its place relative to the copied group's centroid. */
export type ClipboardObject = Omit<EditorObject, "id" | "x" | "y"> & {
  offsetX: number;
  offsetY: number;
  originalX: number;
  originalY: number;
};

/** A copied floor tile: its position relative to the centroid of everything copied. */
export type ClipboardFloorTile = Omit<FloorTile, "id">;

export interface WarpAreaPreview {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface UniformRgb {
  r: number;
  g: number;
  b: number;
}

export interface MapEditorSettings {
  snapEnabled: boolean;
  gridSize: number;
  assetScale: number;
  layerMode: LayerMode;
  lightingEnabled: boolean;
  ambientLightColor: string;
  ambientLightIntensity: number;
  showLightGizmos: boolean;
  showAllWarps: boolean;
  vehicleProperties: VehicleProperties;
  assetDefaults: Record<string, AssetDefaults>;
  viewAdjustSpeed: number;
  playModeFullscreen: boolean;
}

export interface MapEditorData extends MapEditorSettings {
  objects: EditorObject[];
  floorTextureTiles: FloorTile[];
  turrets: Turret[];
  selectedObjectId: string | null;
  selectedObjectIds: Set<string>;
  selectedFloorTileId: string | null;
  selectedFloorTileIds: Set<string>;
  selectedTurretId: string | null;
  clipboardObjects: ClipboardObject[];
  clipboardFloorTiles: ClipboardFloorTile[];
  clipboardCenterX: number;
  clipboardCenterY: number;
  cameraX: number;
  cameraY: number;
  zoom: number;
  generateBmpOnSave: boolean;
  snapEdge: SnapEdge;
  repeatMode: boolean;
  mode: EditorMode;
  hsvAdjustmentMode: HsvMode | null;
  showPhysicsOverlay: boolean;
  showVehicleOverlay: boolean;
  isLoading: boolean;
  loadingStatus: string;
  compiledMapPath: string | null;
  warpLinkingSourceId: string | null;
  warpAreaDrawingSourceId: string | null;
  warpAreaPreview: WarpAreaPreview | null;
  warpDestinationDraggingId: string | null;
  playModeMenuOpen: boolean;
  /** Local uniform colours (primary, secondary, tertiary) over the server's team colours; null uses the server's. */
  customUniformColors: [UniformRgb, UniformRgb, UniformRgb] | null;
  /** Class HSV modifiers of the uniforms: hue 0..240, saturation and value −100..100. */
  customClassHue: number;
  customClassSat: number;
  customClassVal: number;
}

type Setter<K extends keyof MapEditorData> = `set${Capitalize<K & string>}`;
type FieldSetters = { [K in keyof MapEditorData as Setter<K>]: (value: MapEditorData[K]) => void };

export interface MapEditorActions extends Omit<FieldSetters, "setAssetDefaults"> {
  addObject(object: EditorObject): void;
  removeObject(id: string): void;
  updateObject(id: string, fields: Partial<EditorObject>): void;
  updateObjects(updates: Map<string, Partial<EditorObject>> | Record<string, Partial<EditorObject>>): void;
  clearObjects(): void;
  toggleObjectSelection(id: string): void;
  setClipboard(objects: ClipboardObject[], centerX: number, centerY: number): void;
  setMultiLayerClipboard(objects: ClipboardObject[], tiles: ClipboardFloorTile[], centerX: number, centerY: number): void;
  setCamera(x: number, y: number, zoom: number): void;
  /** Replaces the asset's defaults record. */
  setAssetDefaults(assetId: string, defaults: AssetDefaults): void;
  getAssetDefaults(assetId: string): AssetDefaults;
  addFloorTextureTile(tile: FloorTile): void;
  removeFloorTextureTile(id: string): void;
  updateFloorTextureTile(id: string, fields: Partial<FloorTile>): void;
  clearFloorTextureTiles(): void;
  setFloorTextureTiles(tiles: FloorTile[]): void;
  addTurret(turret: Turret): void;
  removeTurret(id: string): void;
  updateTurret(id: string, fields: Partial<Turret>): void;
  clearTurrets(): void;
  setTurrets(turrets: Turret[]): void;
}

export type MapEditorState = MapEditorData & MapEditorActions;

export const DEFAULT_SETTINGS: Readonly<MapEditorSettings> = {
  snapEnabled: true,
  gridSize: 100,
  assetScale: 1,
  layerMode: "objects",
  lightingEnabled: false,
  ambientLightColor: "#1a1a2e",
  ambientLightIntensity: 0.3,
  showLightGizmos: true,
  showAllWarps: false,
  vehicleProperties: { ...VEHICLE_DEFAULTS },
  assetDefaults: {},
  viewAdjustSpeed: 8,
  playModeFullscreen: true,
};

export const PERSISTED_FIELDS = Object.keys(DEFAULT_SETTINGS) as (keyof MapEditorSettings)[];

function initialData(): MapEditorData {
  return {
    ...DEFAULT_SETTINGS,
    vehicleProperties: { ...VEHICLE_DEFAULTS },
    assetDefaults: {},
    objects: [],
    floorTextureTiles: [],
    turrets: [],
    selectedObjectId: null,
    selectedObjectIds: new Set(),
    selectedFloorTileId: null,
    selectedFloorTileIds: new Set(),
    selectedTurretId: null,
    clipboardObjects: [],
    clipboardFloorTiles: [],
    clipboardCenterX: 0,
    clipboardCenterY: 0,
    cameraX: 0,
    cameraY: 0,
    zoom: 0.2,
    generateBmpOnSave: true,
    snapEdge: "center",
    repeatMode: false,
    mode: "edit",
    hsvAdjustmentMode: null,
    showPhysicsOverlay: false,
    showVehicleOverlay: false,
    isLoading: false,
    loadingStatus: "",
    compiledMapPath: null,
    warpLinkingSourceId: null,
    warpAreaDrawingSourceId: null,
    warpAreaPreview: null,
    warpDestinationDraggingId: null,
    playModeMenuOpen: false,
    customUniformColors: null,
    customClassHue: 0,
    customClassSat: 0,
    customClassVal: 0,
  };
}

/** The stored settings that have the right type; anything else keeps its default. */
export function readPersistedSettings(stored: unknown): Partial<MapEditorSettings> {
  const state = isRecord(stored) && isRecord(stored.state) ? stored.state : null;
  if (!state) return {};
  const out: Record<string, unknown> = {};
  for (const key of PERSISTED_FIELDS) {
    const value = state[key];
    const fallback = DEFAULT_SETTINGS[key];
    if (value === undefined || value === null) continue;
    if (isRecord(fallback)) {
      if (!isRecord(value)) continue;
      out[key] = key === "vehicleProperties" ? { ...fallback, ...value } : value;
    } else if (typeof value === typeof fallback) {
      out[key] = value;
    }
  }
  return out as Partial<MapEditorSettings>;
}

function isQuotaError(err: unknown): boolean {
  if (typeof err !== "object" || err === null) return false;
  const { name, code } = err as { name?: string; code?: number };
  return name === "QuotaExceededError" || name === "NS_ERROR_DOM_QUOTA_REACHED" || code === 22 || code === 1014;
}

/** Writes the settings now; a refusal for lack of space is skipped with a warning. */
export function persistSettings(state: MapEditorSettings): void {
  const picked = Object.fromEntries(PERSISTED_FIELDS.map((k) => [k, state[k]]));
  const text = JSON.stringify({ state: picked, version: 0 });
  const err = writeSetting(MAP_EDITOR_STORE_KEY, text);
  if (err === null) return;
  if (isQuotaError(err))
    console.warn(`[Store] localStorage quota exceeded for '${MAP_EDITOR_STORE_KEY}' (${Math.round(text.length / 1024)}KB), skipping persist`);
  else console.warn(`[Store] could not persist '${MAP_EDITOR_STORE_KEY}':`, err);
}

function capitalize(key: string): string {
  return key.charAt(0).toUpperCase() + key.slice(1);
}

function toUpdateMap(updates: Map<string, Partial<EditorObject>> | Record<string, Partial<EditorObject>>) {
  return updates instanceof Map ? updates : new Map(Object.entries(updates));
}

export function createMapEditorStore() {
  const store = createStore<MapEditorState>()((set, get) => {
    const setters = Object.fromEntries(
      (Object.keys(initialData()) as (keyof MapEditorData)[]).map((key) => [
        `set${capitalize(key)}`,
        (value: unknown) => set({ [key]: value } as Partial<MapEditorState>),
      ]),
    ) as unknown as Omit<FieldSetters, "setAssetDefaults">;

    function selectIds(ids: Iterable<string>) {
      const next = new Set(ids);
      const first = next.values().next();
      set({
        selectedObjectIds: next,
        selectedObjectId: first.done ? null : first.value,
        ...(next.size === 0 ? { hsvAdjustmentMode: null } : {}),
      });
    }

    return {
      ...initialData(),
      ...readPersistedSettings(readStored(MAP_EDITOR_STORE_KEY)),
      ...setters,
      setSelectedObjectIds: (ids) => selectIds(ids),
      setSelectedObjectId: (id) => selectIds(id === null ? [] : [id]),
      toggleObjectSelection: (id) => {
        const next = new Set(get().selectedObjectIds);
        if (next.has(id)) next.delete(id);
        else next.add(id);
        selectIds(next);
      },
      addObject: (object) => set({ objects: [...get().objects, object] }),
      removeObject: (id) =>
        set({
          objects: get().objects.filter((o) => o.id !== id),
          ...(get().selectedObjectId === id ? { selectedObjectId: null } : {}),
        }),
      updateObject: (id, fields) => set({ objects: get().objects.map((o) => (o.id === id ? { ...o, ...fields } : o)) }),
      updateObjects: (updates) => {
        const byId = toUpdateMap(updates);
        set({ objects: get().objects.map((o) => (byId.has(o.id) ? { ...o, ...byId.get(o.id) } : o)) });
      },
      clearObjects: () => set({ objects: [], selectedObjectId: null, selectedObjectIds: new Set(), hsvAdjustmentMode: null }),
      setClipboard: (objects, centerX, centerY) =>
        set({ clipboardObjects: objects, clipboardFloorTiles: [], clipboardCenterX: centerX, clipboardCenterY: centerY }),
      setMultiLayerClipboard: (objects, tiles, centerX, centerY) =>
        set({ clipboardObjects: objects, clipboardFloorTiles: tiles, clipboardCenterX: centerX, clipboardCenterY: centerY }),
      setCamera: (x, y, zoom) => set({ cameraX: x, cameraY: y, zoom }),
      setAssetDefaults: (assetId, defaults) => set({ assetDefaults: { ...get().assetDefaults, [assetId]: defaults } }),
      getAssetDefaults: (assetId) => get().assetDefaults[assetId] ?? {},
      addFloorTextureTile: (tile) => set({ floorTextureTiles: [...get().floorTextureTiles, tile] }),
      removeFloorTextureTile: (id) => {
        const selected = new Set(get().selectedFloorTileIds);
        selected.delete(id);
        set({
          floorTextureTiles: get().floorTextureTiles.filter((t) => t.id !== id),
          selectedFloorTileIds: selected,
          ...(get().selectedFloorTileId === id ? { selectedFloorTileId: null } : {}),
        });
      },
      updateFloorTextureTile: (id, fields) =>
        set({ floorTextureTiles: get().floorTextureTiles.map((t) => (t.id === id ? { ...t, ...fields } : t)) }),
      clearFloorTextureTiles: () => set({ floorTextureTiles: [], selectedFloorTileId: null, selectedFloorTileIds: new Set() }),
      setFloorTextureTiles: (tiles) => set({ floorTextureTiles: tiles }),
      addTurret: (turret) => set({ turrets: [...get().turrets, turret] }),
      removeTurret: (id) =>
        set({ turrets: get().turrets.filter((t) => t.id !== id), ...(get().selectedTurretId === id ? { selectedTurretId: null } : {}) }),
      updateTurret: (id, fields) => set({ turrets: get().turrets.map((t) => (t.id === id ? { ...t, ...fields } : t)) }),
      clearTurrets: () => set({ turrets: [], selectedTurretId: null }),
    };
  });

  // One write 500 ms after the last change of a persisted field.
  let pending: ReturnType<typeof setTimeout> | null = null;
  store.subscribe((state, previous) => {
    if (!PERSISTED_FIELDS.some((k) => state[k] !== previous[k])) return;
    if (pending !== null) clearTimeout(pending);
    pending = setTimeout(() => {
      pending = null;
      persistSettings(store.getState());
    }, PERSIST_DELAY_MS);
  });
  return store;
}

export type MapEditorStoreApi = ReturnType<typeof createMapEditorStore>;

export const mapEditorStore: MapEditorStoreApi = createMapEditorStore();

function useMapEditorHook(): MapEditorState;
function useMapEditorHook<T>(selector: (s: MapEditorState) => T): T;
function useMapEditorHook<T>(selector?: (s: MapEditorState) => T) {
  return useStore(mapEditorStore, selector ?? ((s: MapEditorState) => s as unknown as T));
}

/** The editor store as a React hook; getState/setState/subscribe work outside components too. */
export const useMapEditorStore = Object.assign(useMapEditorHook, mapEditorStore);
