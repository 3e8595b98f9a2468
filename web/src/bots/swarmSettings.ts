// The user's bot choices, kept across runs: preset, count, client, switches and the round-format
// options. The round host's password and the run's own state (chosen preset, auto-join address,
// running bot processes, the inspected bot) live in memory only.
import { createStore, type StoreApi } from "zustand/vanilla";
import { createJSONStorage, persist, type StateStorage } from "zustand/middleware";
import { botPreset, type BotPresetId } from "./presets";

export const SWARM_SETTINGS_KEY = "bot-swarm-settings";
const SWARM_SETTINGS_VERSION = 1;

export type BotClient = "app" | "legacy";
export type TtMode = "bo3" | "bo5" | "bo7" | "bo9" | "random";
const TT_MODES: readonly TtMode[] = ["bo3", "bo5", "bo7", "bo9", "random"];

export interface TtOptions {
  mode: TtMode;
  scramble: boolean;
  rounds: number;
  botHosts: boolean;
  authPassword: string;
}

export interface SwarmSettings {
  preset: BotPresetId;
  count: number;
  client: BotClient;
  sayThoughts: boolean;
  privateTeams: boolean;
  osBots: boolean;
  ttMode: TtMode;
  ttScramble: boolean;
  ttRounds: number;
  ttBotHosts: boolean;
  /** Never persisted, logged or reported; the launch takes the server configuration's own. */
  ttAuthPassword: string;
  presetChosen: boolean;
  autoJoinAddr: string | null;
  osBotsRunning: boolean;
  inspectAlias: string | null;
}

export interface SwarmSettingsActions {
  setPreset(preset: BotPresetId, byUser: boolean): void;
  setTt(options: Partial<TtOptions>): void;
  setAutoJoinAddr(addr: string | null): void;
  setOsBots(on: boolean): void;
  setOsBotsRunning(running: boolean): void;
  setInspectAlias(alias: string | null): void;
  setClient(client: BotClient): void;
  setCount(count: number): void;
  setSayThoughts(on: boolean): void;
  setPrivateTeams(on: boolean): void;
}

export type SwarmSettingsState = SwarmSettings & SwarmSettingsActions;

const PERSISTED = ["preset", "count", "client", "sayThoughts", "privateTeams", "osBots", "ttMode", "ttScramble", "ttRounds", "ttBotHosts"] as const;
type PersistedSettings = Pick<SwarmSettings, (typeof PERSISTED)[number]>;

const DEFAULT_PRESET: BotPresetId = "arbiter-chaos";

export function defaultSwarmSettings(): SwarmSettings {
  return {
    preset: DEFAULT_PRESET,
    count: botPreset(DEFAULT_PRESET)!.defaultCount,
    client: "app",
    sayThoughts: false,
    privateTeams: false,
    osBots: true,
    ttMode: "random",
    ttScramble: true,
    ttRounds: 0,
    ttBotHosts: true,
    ttAuthPassword: "",
    presetChosen: false,
    autoJoinAddr: null,
    osBotsRunning: false,
    inspectAlias: null,
  };
}

const wholeAtLeast = (value: unknown, min: number) => (typeof value === "number" && Number.isInteger(value) && value >= min ? value : null);

/** Takes the stored fields that are valid; anything else keeps its default. */
export function readPersistedSettings(stored: unknown): Partial<PersistedSettings> {
  if (typeof stored !== "object" || stored === null) return {};
  const s = stored as Record<string, unknown>;
  const out: Partial<PersistedSettings> = {};
  if (typeof s.preset === "string" && botPreset(s.preset)) out.preset = s.preset as BotPresetId;
  const count = wholeAtLeast(s.count, 1);
  if (count !== null) out.count = count;
  if (s.client === "app" || s.client === "legacy") out.client = s.client;
  for (const flag of ["sayThoughts", "privateTeams", "osBots", "ttScramble", "ttBotHosts"] as const) {
    if (typeof s[flag] === "boolean") out[flag] = s[flag];
  }
  if (TT_MODES.includes(s.ttMode as TtMode)) out.ttMode = s.ttMode as TtMode;
  const rounds = wholeAtLeast(s.ttRounds, 0);
  if (rounds !== null) out.ttRounds = rounds;
  return out;
}

export function createSwarmSettingsStore(storage?: StateStorage): StoreApi<SwarmSettingsState> {
  return createStore<SwarmSettingsState>()(
    persist(
      (set, get) => ({
        ...defaultSwarmSettings(),
        setPreset: (preset, byUser) => {
          const changed = preset !== get().preset;
          set({
            preset,
            ...(changed ? { count: botPreset(preset)?.defaultCount ?? get().count } : {}),
            ...(byUser ? { presetChosen: true } : {}),
          });
        },
        setTt: (o) =>
          set((s) => ({
            ttMode: o.mode ?? s.ttMode,
            ttScramble: o.scramble ?? s.ttScramble,
            ttRounds: o.rounds ?? s.ttRounds,
            ttBotHosts: o.botHosts ?? s.ttBotHosts,
            ttAuthPassword: o.authPassword ?? s.ttAuthPassword,
          })),
        setAutoJoinAddr: (autoJoinAddr) => set({ autoJoinAddr }),
        setOsBots: (osBots) => set({ osBots }),
        setOsBotsRunning: (osBotsRunning) => set({ osBotsRunning }),
        setInspectAlias: (inspectAlias) => set({ inspectAlias }),
        setClient: (client) => set({ client }),
        setCount: (count) => set({ count }),
        setSayThoughts: (sayThoughts) => set({ sayThoughts }),
        setPrivateTeams: (privateTeams) => set({ privateTeams }),
      }),
      {
        name: SWARM_SETTINGS_KEY,
        version: SWARM_SETTINGS_VERSION,
        storage: createJSONStorage(() => storage ?? localStorage),
        partialize: (s) => Object.fromEntries(PERSISTED.map((k) => [k, s[k]])) as PersistedSettings,
        merge: (stored, current) => ({ ...current, ...readPersistedSettings(stored) }),
      },
    ),
  );
}

let shared: StoreApi<SwarmSettingsState> | null = null;

/** The window's one settings store. */
export function botSwarmSettings(): StoreApi<SwarmSettingsState> {
  shared ??= createSwarmSettingsStore();
  return shared;
}
