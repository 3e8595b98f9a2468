// Roster helpers of spectator mode: team counts for other views, the sweep of stale bot
// bodies, and the console spectator audit.
import { isSpectatorTeamName } from "../../lib/teamSides";

export interface RosterPlayer {
  alias: string;
  teamName: string;
  teamId: number;
  vehicleId: number;
  spectating: boolean;
  isBot: boolean;
  lastUpdate: number;
}


/** Players per team (not spectating, not on a spectator team), own team at least 1, most first. */
export function teamCounts(roster: ReadonlyMap<number, RosterPlayer>, ownTeamId: number | undefined): { teamId: number; count: number }[] {
  const counts = new Map<number, number>();
  for (const p of roster.values()) {
    if (p.spectating || isSpectatorTeamName(p.teamName)) continue;
    counts.set(p.teamId, (counts.get(p.teamId) ?? 0) + 1);
  }
  if (ownTeamId !== undefined && !counts.has(ownTeamId)) counts.set(ownTeamId, 1);
  return [...counts].map(([teamId, count]) => ({ teamId, count })).sort((a, b) => b.count - a.count || a.teamId - b.teamId);
}

export const STALE_BOT_MS = 60000;

/** Ids of bot entries whose last update is older than 60 s. */
export function staleBots(roster: ReadonlyMap<number, RosterPlayer>, now: number): number[] {
  return [...roster].filter(([, p]) => p.isBot && now - p.lastUpdate > STALE_BOT_MS).map(([id]) => id);
}

export interface SpecAudit {
  verdict: string;
  ghosts: string[];
  rows: { alias: string; team: string; teamId: number; spectating: boolean; vehicleId: number; hasBody: boolean }[];
}

export function spectatorAudit(roster: ReadonlyMap<number, RosterPlayer>, bodies: ReadonlySet<number>): SpecAudit {
  const rows = [...roster].map(([id, p]) => ({
    alias: p.alias, team: p.teamName, teamId: p.teamId, spectating: p.spectating, vehicleId: p.vehicleId, hasBody: bodies.has(id),
  }));
  if (rows.length === 0) return { verdict: "[specAudit] no net players — are you connected to an arena?", ghosts: [], rows };
  const ghosts = rows.filter((r) => r.spectating && r.hasBody).map((r) => `${r.alias}(${r.team})`);
  const verdict = ghosts.length
    ? `${ghosts.length} SPECTATING player(s) still own a dummy: ${ghosts.join(", ")}`
    : `${rows.length} players, none spectating-with-a-dummy`;
  return { verdict, ghosts, rows };
}
