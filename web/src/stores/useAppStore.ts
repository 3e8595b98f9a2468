import { useStore } from "zustand";
import { appStore, type AppStore } from "./appStore";

type Selector<T> = (state: AppStore) => T;

function useAppStoreHook(): AppStore;
function useAppStoreHook<T>(selector: Selector<T>): T;
function useAppStoreHook<T>(selector?: Selector<T>) {
  return useStore(appStore, selector ?? ((s: AppStore) => s as unknown as T));
}

/** The application store as a React hook; getState/setState/subscribe work outside components too. */
export const useAppStore = Object.assign(useAppStoreHook, appStore);
