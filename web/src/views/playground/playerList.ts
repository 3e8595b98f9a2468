// The playground's player list: the game strip's bodies (local bots and remote players) plus
// roster players that have no body yet, the PgUp/PgDn selection over them, and what a row's
// "Spectate" does.
import { bindingMatches, type KeyBinding, type KeyEventLike } from "../../keys/keyBindings";

export interface PlayerRow {
  /** Stable across refreshes: "n<net id>" for a remote player, "b<strip index>" for a local bot. */
  key: string;
  name: string;
  team: string;
  alive: boolean;
  /** The remote player's net id; null for a local bot. */
  netId: number | null;
  /** The body index in the game strip, null when it has none yet. */
  index: number | null;
}

export interface BodyLike {
  name: string;
  team: string;
  alive: boolean;
  isNetPlayer: boolean;
  netPlayerId: number;
}

export interface RosterLike {
  alias: string;
  teamName: string;
  isBot: boolean;
  isSpectating: boolean;
}

const rowKey = (netId: number | null, index: number | null) => (netId !== null ? `n${netId}` : `b${index}`);

/** Bodies in strip order, then roster players without a body by id; the own player is never listed. */
export function playerRows(bodies: readonly (BodyLike | null)[], roster: ReadonlyMap<number, RosterLike>, ownId: number | null): PlayerRow[] {
  const rows: PlayerRow[] = [];
  const seen = new Set<number>();
  bodies.forEach((b, index) => {
    if (!b) return;
    const netId = b.isNetPlayer ? b.netPlayerId : null;
    if (netId !== null) {
      if (netId === ownId || seen.has(netId)) return;
      seen.add(netId);
    }
    const known = netId !== null ? roster.get(netId) : undefined;
    rows.push({ key: rowKey(netId, index), name: known?.alias ?? b.name, team: known?.teamName ?? b.team, alive: b.alive, netId, index });
  });
  const rest = [...roster.entries()].filter(([id, p]) => id !== ownId && !seen.has(id) && !p.isBot).sort((a, b) => a[0] - b[0]);
  for (const [id, p] of rest) rows.push({ key: rowKey(id, null), name: p.alias, team: p.teamName, alive: !p.isSpectating, netId: id, index: null });
  return rows;
}

/** The row `step` rows away from the selected one, stopping at the ends; the first/last row without a selection. */
export function stepSelection(rows: readonly PlayerRow[], selectedKey: string | null, step: number): PlayerRow | null {
  if (rows.length === 0) return null;
  const at = selectedKey === null ? -1 : rows.findIndex((r) => r.key === selectedKey);
  if (at < 0) return rows[step > 0 ? 0 : rows.length - 1];
  return rows[Math.min(rows.length - 1, Math.max(0, at + step))];
}

/** The selected row's key from the online pick (net id) or the strip's selection (body index). */
export function selectedKey(rows: readonly PlayerRow[], netId: number | null, index: number | null): string | null {
  if (netId !== null) return rowKey(netId, null);
  if (index === null) return null;
  return rows.find((r) => r.index === index)?.key ?? null;
}

/** -1 for "Player List Up", +1 for "Player List Down", 0 for any other key. */
export function playerListStep(bindings: readonly KeyBinding[], e: KeyEventLike): number {
  const up = bindings.find((b) => b.action === "Player List Up");
  const down = bindings.find((b) => b.action === "Player List Down");
  if (up && bindingMatches(up, e, bindings)) return -1;
  if (down && bindingMatches(down, e, bindings)) return 1;
  return 0;
}

export interface SpectateTargets {
  connected(): boolean;
  requestSpectate(netId: number): void;
  followIndex(index: number): void;
}

/** A row's "Spectate": a remote player online through the spectate request, else the camera follows the body. */
export function spectateRow(row: PlayerRow, t: SpectateTargets): boolean {
  if (row.netId !== null && t.connected()) t.requestSpectate(row.netId);
  else if (row.index !== null) t.followIndex(row.index);
  else return false;
  return true;
}
