import { describe, expect, it } from "vitest";
import { followCommand, lockCommand, unspecCommand, type SelectedPlayer, type SpectatorCommandEnv } from "./spectatorCommands";

function env(over: Partial<{ connected: boolean; spectating: boolean; spectatorOnly: boolean; following: boolean; selected: SelectedPlayer | null; exitEvents: boolean; locked: boolean }> = {}) {
  const st = { connected: false, spectating: true, spectatorOnly: false, following: false, selected: null as SelectedPlayer | null, exitEvents: true, locked: false, ...over };
  const calls: unknown[][] = [];
  const e: SpectatorCommandEnv = {
    connected: () => st.connected,
    spectating: () => st.spectating,
    spectatorOnly: () => st.spectatorOnly,
    following: () => st.following,
    clearFollow: () => void calls.push(["clearFollow"]),
    selected: () => st.selected,
    requestSpectate: (id) => void calls.push(["requestSpectate", id]),
    followIndex: (i, id) => void calls.push(["followIndex", i, id]),
    toggleTargetLock: () => (st.locked = !st.locked),
    accessNotice: () => void calls.push(["accessNotice"]),
    markPendingUnspec: (ms) => void calls.push(["pending", ms]),
    leaveSpectatorOffline: () => (calls.push(["leave"]), st.exitEvents),
    joinTeam: (name) => (calls.push(["team", name]), [`Team: ${name}`]),
    warpToTeamSpawn: () => (calls.push(["teamSpawn"]), true),
    sendPrivateToSelf: (line) => void calls.push(["pm", line]),
    ownAlias: () => "Ace",
  };
  return { e, calls };
}

const ann: SelectedPlayer = { name: "Ann", netId: 12, index: 3 };
const bot: SelectedPlayer = { name: "Bot 1", netId: null, index: 0 };

describe("?follow", () => {
  it.each([
    ["following: ends it", { following: true, selected: ann }, "Follow mode OFF", [["clearFollow"]]],
    ["nobody selected", {}, "Select a player first (PgUp/PgDn)", []],
    ["a net player while spectating online: spectate request", { connected: true, selected: ann }, "Following Ann", [["requestSpectate", 12]]],
    ["a net player while playing online: the camera's body", { connected: true, spectating: false, selected: ann }, "Following Ann", [["followIndex", 3, 12]]],
    ["a local bot offline", { selected: bot }, "Following Bot 1", [["followIndex", 0, null]]],
    ["a net player without a body while playing", { connected: true, spectating: false, selected: { ...ann, index: null } }, "Ann has no body to follow yet", []],
  ] as const)("%s", (_name, state, answer, calls) => {
    const h = env(state);
    expect(followCommand(h.e)).toBe(answer);
    expect(h.calls).toEqual(calls);
  });
});

describe("?lock", () => {
  it("answers the lock's state after the toggle", () => {
    const h = env();
    expect(lockCommand(h.e)).toBe("Target lock ON (±10° manual aim)");
    expect(lockCommand(h.e)).toBe("Target lock OFF");
  });
});

describe("*unspec", () => {
  it.each([
    ["spectator-only zone: refused", { spectatorOnly: true }, "", undefined, { lines: [], forward: false }, [["accessNotice"]]],
    ["online: pending, the line goes to the server", { connected: true }, "", undefined, { lines: [], forward: true }, [["pending", 0]]],
    ["online, oneself: private to oneself after a hold-off", { connected: true }, "", "ace", { lines: [], forward: false }, [["pending", 1500], ["pm", "*unspec"]]],
    ["offline with a team", {}, "red", undefined, { lines: ["Team: red", "Spectator mode OFF"], forward: false }, [["team", "red"], ["leave"]]],
    ["offline, oneself, zone without events: team spawn", { exitEvents: false }, "", "Ace", { lines: ["Spectator mode OFF"], forward: false }, [["leave"], ["teamSpawn"]]],
    ["offline without events, not oneself: no spawn warp", { exitEvents: false }, "", undefined, { lines: ["Spectator mode OFF"], forward: false }, [["leave"]]],
    ["offline while playing: nothing to leave", { spectating: false }, "", undefined, { lines: ["Spectator mode OFF"], forward: false }, []],
  ] as const)("%s", (_name, state, args, target, outcome, calls) => {
    const h = env(state);
    expect(unspecCommand(args, h.e, target)).toEqual(outcome);
    expect(h.calls).toEqual(calls);
  });

  it("leaves another player's targeted unspec to the server", () => {
    const h = env({ connected: true });
    expect(unspecCommand("", h.e, "Bob")).toBeNull();
    expect(h.calls).toEqual([]);
  });
});
