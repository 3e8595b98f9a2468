// What the HUD overlay reads from the game and the online session.
import type { OfflineScore } from "../../hud/hudPanelRules";
import { worldOfHandle, type GameHandle } from "../../play/gameHandle";
import type { HudStatus } from "../../play/snapshots";

interface SessionHud {
  hud: { ping: number; netPlayerTeamKills: number; netEnemyTeamKills: number };
}

/** The shared status record with the online session's figures written in. */
export function hudStatusOf(game: GameHandle | null, session: SessionHud | null): HudStatus | null {
  const status = game?.getHudStatus() ?? null;
  if (status && session) {
    status.ping = session.hud.ping;
    status.netPlayerTeamKills = session.hud.netPlayerTeamKills;
    status.netEnemyTeamKills = session.hud.netEnemyTeamKills;
  }
  return status;
}

/** Offline scores by the zone's team names (the tickers name unnamed teams). */
export function offlineScoreOf(game: GameHandle | null, teamNames: readonly string[]): OfflineScore | null {
  const hud = game?.getHudData();
  if (!game || !hud) return null;
  const status = game.getHudStatus();
  return {
    teamNames: [teamNames[0] ?? "", teamNames[1] ?? ""],
    teamKills: [status.playerTeamKills, status.enemyTeamKills],
    kills: hud.kills,
    deaths: hud.deaths,
  };
}

/** A body's index in the world by its name (case-insensitive), or -2 when none has it. */
export function bodyIndexOf(game: GameHandle | null, name: string): number {
  const world = game ? worldOfHandle(game) : undefined;
  const wanted = name.toLowerCase();
  const i = world?.dummies.list.findIndex((d) => d.name.toLowerCase() === wanted) ?? -1;
  return i >= 0 ? i : -2;
}

/** A camera slot's centre: the player (-1), a body (its index) or, free, the camera's own spot; with the slot's zoom. */
export function slotCameraOf(game: GameHandle | null, slot: { targetIndex: number | null; zoom: number }): { x: number; y: number; zoom: number } | null {
  const world = game ? worldOfHandle(game) : undefined;
  if (!world) return null;
  const body = slot.targetIndex === -1 ? world.player.body : slot.targetIndex !== null ? world.dummies.list[slot.targetIndex]?.body : null;
  const at = body ?? (slot.targetIndex === null ? world.camera : null);
  return at ? { x: at.x, y: at.y, zoom: slot.zoom } : null;
}

/** Indices of the living bodies, for the camera windows' "<" and ">". */
export function livingBodiesOf(game: GameHandle | null): number[] {
  const world = game ? worldOfHandle(game) : undefined;
  return world ? world.dummies.list.flatMap((d, i) => (d.alive ? [i] : [])) : [];
}
