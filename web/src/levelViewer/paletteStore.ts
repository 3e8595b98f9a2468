// The sprite palette's state: active tab, the chosen cell (the level canvas's brush), overlay
// switches, object categories, terrain types and physics heights per sprite, the tile selection
// and the copy layers. One store per page; docked and popped-out palettes keep in step over the
// "palette-sync" channel.
import { createStore, useStore, type StoreApi } from "zustand";
import type { BloArchiveListing } from "../ipc/rawDecoders";
import { invoke } from "../ipc/transport";
import type { SpriteReference } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";

export type PaletteTab = "floors" | "objects" | "physics" | "vision";
export const OVERLAY_SETTINGS_KEY = "zpkPalette_overlaySettings";

export interface SelectedAsset {
  type: PaletteTab;
  bloPath?: string;
  bloName?: string;
  zpkName?: string;
  frameIndex?: number;
  objectIndex?: number;
  zpk?: ZpkSprite;
  physicsValue?: number;
  visionValue?: number;
}

export interface CategoryEntry {
  bloPath: string;
  bloName: string;
  zpkName: string;
  objectIndex: number;
}

export interface ObjectCategory {
  id: string;
  name: string;
  type: "programmatic" | "zpk";
  entries: CategoryEntry[];
}

export interface IndexedBlo {
  name: string;
  path: string;
  entries: string[];
}

export interface ClipboardLayers {
  objects: boolean;
  floors: boolean;
  physics: boolean;
  vision: boolean;
}

export interface TilePoint {
  x: number;
  y: number;
}

export interface PaletteFields {
  activeTab: PaletteTab;
  alwaysShowPhysics: boolean;
  alwaysShowVision: boolean;
  selectedAsset: SelectedAsset | null;
  selectedCategory: string;
  objectCategories: ObjectCategory[];
  floorBlos: IndexedBlo[];
  objectBlos: IndexedBlo[];
  zpkCategories: Map<string, string>;
  terrainTypeMap: Map<string, number>;
  physicsHeights: Map<string, { low: number; high: number }>;
  selectionStart: TilePoint | null;
  selectionEnd: TilePoint | null;
  clipboardLayers: ClipboardLayers;
  tileClipboard: unknown;
  isLoading: boolean;
}

export interface PaletteActions {
  setActiveTab(tab: PaletteTab): void;
  setAlwaysShowPhysics(on: boolean): void;
  setAlwaysShowVision(on: boolean): void;
  setSelectedAsset(asset: SelectedAsset | null): void;
  setSelectedCategory(name: string): void;
  setObjectCategories(categories: ObjectCategory[]): void;
  setFloorBlos(blos: IndexedBlo[]): void;
  setObjectBlos(blos: IndexedBlo[]): void;
  setZpkCategory(key: string, category: string): void;
  setTerrainType(key: string, type: number): void;
  setPhysicsHeight(key: string, low: number, high: number): void;
  setSelectionStart(p: TilePoint | null): void;
  setSelectionEnd(p: TilePoint | null): void;
  clearSelection(): void;
  setClipboardLayer(layer: keyof ClipboardLayers, on: boolean): void;
  setTileClipboard(clip: unknown): void;
  buildCategoryIndex(levelObjects: readonly SpriteReference[], usedObjectIndices: ReadonlySet<number>): Promise<void>;
  indexBlosByType(found: readonly { name: string; path: string }[]): Promise<void>;
}

export type PaletteState = PaletteFields & PaletteActions;

export interface PaletteDeps {
  readBloContents(bloPath: string): Promise<BloArchiveListing>;
  extractAllCategories(bloPath: string): Promise<{ entry_name: string; category: string }[]>;
  storage(): Pick<Storage, "getItem" | "setItem"> | null;
}

export const backendPaletteDeps: PaletteDeps = {
  readBloContents: (bloPath) => invoke<BloArchiveListing>("read_blo_contents", { bloPath }),
  extractAllCategories: (bloPath) => invoke("extract_all_categories_from_blo", { bloPath }),
  storage: () => (typeof localStorage === "undefined" ? null : localStorage),
};

const baseName = (name: string) => (name.split(/[\\/]/).pop() ?? name).toLowerCase();
export const bloBase = (name: string) => baseName(name).replace(/\.(blo|lvb)$/, "");
export const zpkBase = (name: string) => name.toLowerCase().replace(/\.zpk$/, "");

function readOverlay(deps: PaletteDeps): { alwaysShowPhysics: boolean; alwaysShowVision: boolean } {
  try {
    const v = JSON.parse(deps.storage()?.getItem(OVERLAY_SETTINGS_KEY) ?? "null") as Record<string, unknown> | null;
    return { alwaysShowPhysics: v?.alwaysShowPhysics === true, alwaysShowVision: v?.alwaysShowVision === true };
  } catch {
    return { alwaysShowPhysics: false, alwaysShowVision: false };
  }
}

const byName = (a: { name: string }, b: { name: string }) => a.name.localeCompare(b.name);

export function createPaletteStore(deps: PaletteDeps = backendPaletteDeps): StoreApi<PaletteState> {
  return createStore<PaletteState>()((set, get) => {
    const storeOverlay = () => {
      const { alwaysShowPhysics, alwaysShowVision } = get();
      try {
        deps.storage()?.setItem(OVERLAY_SETTINGS_KEY, JSON.stringify({ alwaysShowPhysics, alwaysShowVision }));
      } catch (err) {
        console.warn("[PaletteStore] Failed to store overlay settings:", err);
      }
    };
    const withEntry = <V>(map: Map<string, V>, key: string, value: V) => new Map(map).set(key, value);

    return {
      activeTab: "floors",
      ...readOverlay(deps),
      selectedAsset: null,
      selectedCategory: "Used Objects",
      objectCategories: [],
      floorBlos: [],
      objectBlos: [],
      zpkCategories: new Map(),
      terrainTypeMap: new Map(),
      physicsHeights: new Map(),
      selectionStart: null,
      selectionEnd: null,
      clipboardLayers: { objects: true, floors: true, physics: true, vision: true },
      tileClipboard: null,
      isLoading: false,

      setActiveTab: (activeTab) => set({ activeTab }),
      setAlwaysShowPhysics(alwaysShowPhysics) {
        set({ alwaysShowPhysics });
        storeOverlay();
      },
      setAlwaysShowVision(alwaysShowVision) {
        set({ alwaysShowVision });
        storeOverlay();
      },
      setSelectedAsset: (selectedAsset) => set({ selectedAsset }),
      setSelectedCategory: (selectedCategory) => set({ selectedCategory }),
      setObjectCategories: (objectCategories) => set({ objectCategories }),
      setFloorBlos: (floorBlos) => set({ floorBlos }),
      setObjectBlos: (objectBlos) => set({ objectBlos }),
      setZpkCategory: (key, category) => set((s) => ({ zpkCategories: withEntry(s.zpkCategories, key, category) })),
      setTerrainType: (key, type) => set((s) => ({ terrainTypeMap: withEntry(s.terrainTypeMap, key, type) })),
      setPhysicsHeight: (key, low, high) => set((s) => ({ physicsHeights: withEntry(s.physicsHeights, key, { low, high }) })),
      setSelectionStart: (selectionStart) => set({ selectionStart }),
      setSelectionEnd: (selectionEnd) => set({ selectionEnd }),
      clearSelection: () => set({ selectionStart: null, selectionEnd: null }),
      setClipboardLayer: (layer, on) => set((s) => ({ clipboardLayers: { ...s.clipboardLayers, [layer]: on } })),
      setTileClipboard: (tileClipboard) => set({ tileClipboard }),

      async indexBlosByType(found) {
        const floors: IndexedBlo[] = [];
        const objects: IndexedBlo[] = [];
        for (const blo of found) {
          const lower = blo.name.toLowerCase();
          const target = lower.startsWith("f_") ? floors : lower.startsWith("o_") ? objects : null;
          if (!target) continue;
          try {
            const listing = await deps.readBloContents(blo.path);
            const entries = listing.entries.filter((e) => e.file_type === "zpk").map((e) => e.name);
            target.push({ name: blo.name, path: blo.path, entries });
          } catch (err) {
            console.warn("Failed to read BLO contents for " + blo.name + ":", err);
          }
        }
        set({ floorBlos: floors.sort(byName), objectBlos: objects.sort(byName) });
      },

      async buildCategoryIndex(levelObjects, usedObjectIndices) {
        set({ isLoading: true });
        try {
          const all: ObjectCategory = { id: "all", name: "All Objects", type: "programmatic", entries: [] };
          const unnamed: ObjectCategory = { id: "unnamed", name: "Unnamed Objects", type: "programmatic", entries: [] };
          const used: ObjectCategory = { id: "used", name: "Used Objects", type: "programmatic", entries: [] };
          const named = new Map<string, ObjectCategory>();
          const levelIndex = new Map<string, number>();
          levelObjects.forEach((ref, i) => {
            const key = `${bloBase(ref.fileName ?? "")}::${zpkBase(ref.id)}`;
            if (!levelIndex.has(key)) levelIndex.set(key, i);
          });
          for (const blo of get().objectBlos) {
            const known = get().zpkCategories;
            let categories: Map<string, string>;
            if (blo.entries.every((e) => known.has(`${blo.path}::${e}`))) {
              categories = new Map(blo.entries.map((e) => [e, known.get(`${blo.path}::${e}`)!]));
            } else {
              categories = new Map();
              try {
                for (const c of await deps.extractAllCategories(blo.path)) {
                  categories.set(c.entry_name, c.category);
                  get().setZpkCategory(`${blo.path}::${c.entry_name}`, c.category);
                }
              } catch {
                for (const e of blo.entries) categories.set(e, "");
              }
            }
            for (const entryName of blo.entries) {
              const objectIndex = levelIndex.get(`${bloBase(blo.name)}::${zpkBase(entryName)}`) ?? -1;
              const entry: CategoryEntry = { bloPath: blo.path, bloName: blo.name, zpkName: entryName, objectIndex };
              all.entries.push(entry);
              if (usedObjectIndices.has(objectIndex)) used.entries.push(entry);
              const category = categories.get(entryName) ?? "";
              if (!category.trim()) {
                unnamed.entries.push(entry);
                continue;
              }
              const id = category.toLowerCase();
              let group = named.get(id);
              if (!group) named.set(id, (group = { id, name: category, type: "zpk", entries: [] }));
              group.entries.push(entry);
            }
          }
          set({ objectCategories: [...[all, unnamed, used].sort(byName), ...[...named.values()].sort(byName)] });
        } finally {
          set({ isLoading: false });
        }
      },
    };
  });
}

export const paletteStore = createPaletteStore();

export function usePaletteStore<T>(selector: (s: PaletteState) => T): T {
  return useStore(paletteStore, selector);
}
