import { describe, expect, it } from "vitest";
import type { StateStorage } from "zustand/middleware";
import { SWARM_SETTINGS_KEY, createSwarmSettingsStore, defaultSwarmSettings } from "./swarmSettings";

function memoryStorage(initial: Record<string, string> = {}): StateStorage & { data: Record<string, string> } {
  const data = { ...initial };
  return {
    data,
    getItem: (k) => data[k] ?? null,
    setItem: (k, v) => void (data[k] = v),
    removeItem: (k) => void delete data[k],
  };
}

describe("bot-swarm settings", () => {
  it("starts from the chaos preset with its count, the app client and an empty round password", () => {
    const s = createSwarmSettingsStore(memoryStorage()).getState();
    expect(s).toMatchObject({ preset: "arbiter-chaos", count: 8, client: "app", osBots: true, ttMode: "random", ttScramble: true, ttRounds: 0, ttBotHosts: true, ttAuthPassword: "", presetChosen: false, autoJoinAddr: null, inspectAlias: null });
  });

  it("sets the preset's count when the preset changes, and keeps the user's count when it is chosen again", () => {
    const store = createSwarmSettingsStore(memoryStorage());
    store.getState().setPreset("ovd", true);
    expect([store.getState().count, store.getState().presetChosen]).toEqual([10, true]);
    store.getState().setCount(6);
    store.getState().setPreset("ovd", true);
    expect(store.getState().count).toBe(6);
    store.getState().setPreset("hunt", false);
    expect(store.getState().count).toBe(4);
  });

  it("a preset picked for the user does not count as chosen", () => {
    const store = createSwarmSettingsStore(memoryStorage());
    store.getState().setPreset("usl", false);
    expect(store.getState().presetChosen).toBe(false);
  });

  it("persists the choices but never the round password or the run's own state", () => {
    const storage = memoryStorage();
    const store = createSwarmSettingsStore(storage);
    const s = store.getState();
    s.setPreset("triple-threat", true);
    s.setTt({ mode: "bo5", scramble: false, rounds: 3, authPassword: "hunter2" });
    s.setClient("legacy");
    s.setInspectAlias("Bot3");
    s.setAutoJoinAddr("127.0.0.1:5000");
    s.setOsBotsRunning(true);
    expect(store.getState()).toMatchObject({ ttMode: "bo5", ttScramble: false, ttRounds: 3, ttAuthPassword: "hunter2", ttBotHosts: true });
    const stored = storage.data[SWARM_SETTINGS_KEY];
    expect(stored).not.toContain("hunter2");
    expect(JSON.parse(stored)).toEqual({
      version: 1,
      state: { preset: "triple-threat", count: 10, client: "legacy", sayThoughts: false, privateTeams: false, osBots: true, ttMode: "bo5", ttScramble: false, ttRounds: 3, ttBotHosts: true },
    });
    const again = createSwarmSettingsStore(storage).getState();
    expect(again).toMatchObject({ preset: "triple-threat", client: "legacy", ttMode: "bo5", ttAuthPassword: "", presetChosen: false, inspectAlias: null, osBotsRunning: false });
  });

  it("reads bad stored values as their defaults", () => {
    const bad = { version: 1, state: { preset: "nope", count: -2, client: "x", sayThoughts: "yes", ttMode: "bo4", ttRounds: 1.5, ttAuthPassword: "leak", osBots: false } };
    const storage = memoryStorage({ [SWARM_SETTINGS_KEY]: JSON.stringify(bad) });
    const s = createSwarmSettingsStore(storage).getState();
    const d = defaultSwarmSettings();
    expect(s).toMatchObject({ preset: d.preset, count: d.count, client: d.client, sayThoughts: false, ttMode: "random", ttRounds: 0, ttAuthPassword: "", osBots: false });
    expect(createSwarmSettingsStore(memoryStorage({ [SWARM_SETTINGS_KEY]: "{not json" })).getState().preset).toBe("arbiter-chaos");
  });
});
