// The spectating commands of the chat: "?follow", "?lock" and "*unspec" (also ":self:*unspec"),
// over the follow target, the selected player and the spectator state the playground keeps.

export interface SelectedPlayer {
  name: string;
  /** The remote player's net id; null for a local bot. */
  netId: number | null;
  /** The body index in the game strip, null when it has none yet. */
  index: number | null;
}

export interface SpectatorCommandEnv {
  connected(): boolean;
  spectating(): boolean;
  /** The zone's play mode for this account. */
  spectatorOnly(): boolean;
  following(): boolean;
  clearFollow(): void;
  selected(): SelectedPlayer | null;
  /** Online spectate request (selects, follows and asks the server for the player's view). */
  requestSpectate(netId: number): void;
  /** Follows a body of the game strip with the camera. */
  followIndex(index: number, netId: number | null): void;
  /** Toggles the target lock; the lock's state afterwards. */
  toggleTargetLock(): boolean;
  accessNotice(): void;
  /** Online: the unspec is pending until the server binds a playing vehicle. */
  markPendingUnspec(holdOffMs: number): void;
  /** Offline: leaves spectator mode and runs the zone's exit-spectator events; false when the zone has none. */
  leaveSpectatorOffline(): boolean;
  /** Offline: joins a team by name or prefix; the lines to show. */
  joinTeam(name: string): string[];
  warpToTeamSpawn(): boolean;
  sendPrivateToSelf(line: string): void;
  ownAlias(): string;
}

export const SELF_UNSPEC_HOLD_OFF_MS = 1500;

export function followCommand(env: SpectatorCommandEnv): string {
  if (env.following()) {
    env.clearFollow();
    return "Follow mode OFF";
  }
  const sel = env.selected();
  if (!sel) return "Select a player first (PgUp/PgDn)";
  if (sel.netId !== null && env.connected() && env.spectating()) env.requestSpectate(sel.netId);
  else if (sel.index !== null) env.followIndex(sel.index, sel.netId);
  else return `${sel.name} has no body to follow yet`;
  return `Following ${sel.name}`;
}

export function lockCommand(env: SpectatorCommandEnv): string {
  return env.toggleTargetLock() ? "Target lock ON (±10° manual aim)" : "Target lock OFF";
}

export interface UnspecOutcome {
  lines: string[];
  /** The line still goes to the zone server as it was typed. */
  forward: boolean;
}

/** "*unspec [team]" and a targeted unspec (`target`) of oneself; other targets are not handled here (null). */
export function unspecCommand(args: string, env: SpectatorCommandEnv, target?: string): UnspecOutcome | null {
  const self = target !== undefined;
  if (self && target.toLowerCase() !== env.ownAlias().toLowerCase()) return null;
  if (env.spectatorOnly()) {
    env.accessNotice();
    return { lines: [], forward: false };
  }
  if (env.connected()) {
    if (self) {
      env.markPendingUnspec(SELF_UNSPEC_HOLD_OFF_MS);
      env.sendPrivateToSelf(`*unspec${args ? ` ${args}` : ""}`);
      return { lines: [], forward: false };
    }
    env.markPendingUnspec(0);
    return { lines: [], forward: true };
  }
  const lines = !self && args.trim() ? env.joinTeam(args.trim()) : [];
  if (!env.spectating()) return { lines: [...lines, "Spectator mode OFF"], forward: false };
  if (!env.leaveSpectatorOffline() && self) env.warpToTeamSpawn();
  return { lines: [...lines, "Spectator mode OFF"], forward: false };
}
