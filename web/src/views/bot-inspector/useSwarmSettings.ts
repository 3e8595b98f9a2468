import { useStore } from "zustand";
import { botSwarmSettings, type SwarmSettingsState } from "../../bots/swarmSettings";

export function useSwarmSettings<T>(selector: (s: SwarmSettingsState) => T): T {
  return useStore(botSwarmSettings(), selector);
}
