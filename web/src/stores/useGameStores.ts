// The game client's stores as React hooks; getState/setState/subscribe work outside
// components too. Each store is made on first import of this module.
import { useStore, type StoreApi } from "zustand";
import { createBannerStore } from "./bannerStore";
import { createCombatReportStore } from "./combatReportStore";
import { createInventoryStore } from "./inventoryStore";
import { createItemGroupStore } from "./itemGroupStore";
import { createPlaygroundStore } from "./playgroundStore";

function hookOf<S>(store: StoreApi<S>) {
  function useHook(): S;
  function useHook<T>(selector: (s: S) => T): T;
  function useHook<T>(selector?: (s: S) => T) {
    return useStore(store, selector ?? ((s: S) => s as unknown as T));
  }
  return Object.assign(useHook, store);
}

export const useCombatReportStore = hookOf(createCombatReportStore());
export const usePlaygroundStore = hookOf(
  createPlaygroundStore({ floatingPanelOpacity: (id, opacity) => useCombatReportStore.getState().setPanelOpacity(id, opacity) }),
);
export const useInventoryStore = hookOf(createInventoryStore());
export const useItemGroupStore = hookOf(createItemGroupStore());
export const useBannerStore = hookOf(createBannerStore());
