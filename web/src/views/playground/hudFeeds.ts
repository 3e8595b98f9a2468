// What the HUD overlay reads from the game and the online session.
import type { OfflineScore } from "../../hud/hudPanelRules";
import type { GameHandle } from "../../play/gameHandle";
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
