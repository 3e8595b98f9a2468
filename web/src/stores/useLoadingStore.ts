import { useStore } from "zustand";
import { loadingStore, type LoadingStore } from "./loadingStore";

function useLoadingStoreHook(): LoadingStore;
function useLoadingStoreHook<T>(selector: (s: LoadingStore) => T): T;
function useLoadingStoreHook<T>(selector?: (s: LoadingStore) => T) {
  return useStore(loadingStore, selector ?? ((s: LoadingStore) => s as unknown as T));
}

export const useLoadingStore = Object.assign(useLoadingStoreHook, loadingStore);
