// The asset registry: the four texture lists (library and map-only objects and floor
// textures), the asset chosen for placement, and the load and compile flags the actions read.
import { useStore } from "zustand";
import { createStore } from "zustand/vanilla";
import { offeredAssets } from "./libraryRules";
import type { AssetRecord } from "./model";

export const DELETE_TILE_ENTRY = "__DELETE__";

export interface AssetLibraryState {
  libraryObjects: AssetRecord[];
  mapObjects: AssetRecord[];
  libraryFloors: AssetRecord[];
  mapFloors: AssetRecord[];
  /** Asset chosen for placement (objects layer) or painting (floor layer), or DELETE_TILE_ENTRY. */
  selectedAssetId: string | null;
  loadingObjects: boolean;
  loadingFloors: boolean;
  loadingMap: boolean;
  compiling: boolean;
  /** Chooses an asset; choosing the chosen one again puts it down. */
  toggleAsset(id: string): void;
}

export function createAssetLibrary() {
  return createStore<AssetLibraryState>()((set, get) => ({
    libraryObjects: [],
    mapObjects: [],
    libraryFloors: [],
    mapFloors: [],
    selectedAssetId: null,
    loadingObjects: false,
    loadingFloors: false,
    loadingMap: false,
    compiling: false,
    toggleAsset: (id) => set({ selectedAssetId: get().selectedAssetId === id ? null : id }),
  }));
}

export type AssetLibraryApi = ReturnType<typeof createAssetLibrary>;

export const assetLibrary: AssetLibraryApi = createAssetLibrary();

export function offeredObjects(s: Pick<AssetLibraryState, "libraryObjects" | "mapObjects">): AssetRecord[] {
  return offeredAssets(s.libraryObjects, s.mapObjects);
}

export function offeredFloors(s: Pick<AssetLibraryState, "libraryFloors" | "mapFloors">): AssetRecord[] {
  return offeredAssets(s.libraryFloors, s.mapFloors);
}

function useAssetLibraryHook<T>(selector: (s: AssetLibraryState) => T): T {
  return useStore(assetLibrary, selector);
}

export const useAssetLibrary = Object.assign(useAssetLibraryHook, assetLibrary);
