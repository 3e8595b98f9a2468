// The page's local-server store as a React hook; getState/setState/subscribe work outside components too.
import { useStore } from "zustand";
import { invoke, listen } from "../ipc/transport";
import { createLocalServerStore, type LocalServerDeps, type LocalServerState } from "./localServerStore";

const store = createLocalServerStore({
  invoke: invoke as LocalServerDeps["invoke"],
  listen: listen as LocalServerDeps["listen"],
  date: () => new Date(),
  sleep: (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
});

function useHook(): LocalServerState;
function useHook<T>(selector: (s: LocalServerState) => T): T;
function useHook<T>(selector?: (s: LocalServerState) => T) {
  return useStore(store, selector ?? ((s: LocalServerState) => s as unknown as T));
}

export const useLocalServerStore = Object.assign(useHook, store);
