// The main window's asset-pack store as a React hook; getState/setState/subscribe work outside components too.
import { useStore } from "zustand";
import { invoke, listen } from "../ipc/transport";
import { createAssetPackStore, type AssetPackState, type Invoke, type Listen } from "./assetPackStore";

const store = createAssetPackStore({ invoke: invoke as Invoke, listen: listen as Listen });

function useHook(): AssetPackState;
function useHook<T>(selector: (s: AssetPackState) => T): T;
function useHook<T>(selector?: (s: AssetPackState) => T) {
  return useStore(store, selector ?? ((s: AssetPackState) => s as unknown as T));
}

export const useAssetPackStore = Object.assign(useHook, store);
