// Vehicle deaths in the client session: the names, the kill lines, the kill feed, crowns,
// the HUD's team kills and the statistics of players who have no body yet.
import type { ClientEvent } from "./clientEvents";
import type { SessionRecord } from "./sessionRecord";
import { KILL_COLOR, KILL_FEED_MAX } from "./sessionModel";
import { crownAfterKill } from "./sessionWorld";
import { useReplayStore } from "../stores/replayStore";

function nameOf(s: SessionRecord, id: number): string {
  const p = s.roster.get(id);
  if (p) return p.alias;
  return s.canvasOp("getNetVehicleName")?.(id) ?? `#${id}`;
}

export function onVehicleDeath(s: SessionRecord, e: Extract<ClientEvent, { type: "VehicleDeath" }>): void {
  const killerId = e.killer_id & 0xffff;
  const vehicleOnly = e.player_id === 0;
  const victimId = vehicleOnly ? e.vehicle_id & 0xffff : e.player_id;
  const killer = nameOf(s, killerId);
  const victim = nameOf(s, victimId);
  const own = s.ownId;
  const ownDeath = own !== null && e.player_id === own;
  const ownKill = own !== null && (e.killer_id === own || killerId === own);
  const teamOf = (id: number): "player" | "enemy" => {
    const p = s.roster.get(id);
    return p && p.teamId === s.ownTeam?.teamId ? "player" : "enemy";
  };
  let shown = false;
  if (ownDeath) {
    s.canvasOp("netKillPlayer")?.(killer, e.points, e.personal_exp, e.personal_cash);
    s.line("kill", "Killed by " + killer, KILL_COLOR);
    shown = true;
  } else if (ownKill) {
    s.canvasOp("addPlayerKill")?.();
    if (!vehicleOnly) {
      s.line("kill", `${victim} killed by You (+${e.points} pts)`, KILL_COLOR);
      shown = true;
    }
  } else if (!vehicleOnly) {
    s.line("kill", `${victim} killed by ${killer}`, KILL_COLOR);
    shown = true;
  }
  // a replay that plays owns the kill feed
  if (shown && !useReplayStore.getState().isPlaying) {
    s.killFeed.push({
      killer: ownKill ? "You" : killer,
      victim,
      killerTeam: ownKill ? "player" : teamOf(killerId),
      victimTeam: ownDeath ? "player" : teamOf(victimId),
      isSelfKill: ownKill,
      timestamp: s.env.now(),
      victimBounty: ownDeath ? s.ownBounty : (s.roster.get(victimId)?.bounty ?? 0),
    });
    if (s.killFeed.length > KILL_FEED_MAX) s.killFeed.splice(0, s.killFeed.length - KILL_FEED_MAX);
  }
  crownAfterKill(s, ownKill, victimId);
  if (!vehicleOnly) {
    countTeamKill(s, killerId, victimId, ownDeath);
    s.canvasOp("recordReplayEvent")?.({ type: "kill", x: e.pos_x, y: e.pos_y, killerName: killer, victimName: victim,
      killerTeam: ownKill ? "player" : teamOf(killerId), victimTeam: ownDeath ? "player" : teamOf(victimId) });
  }
  if (!ownKill && killerId !== 0 && s.roster.has(killerId)) {
    if (s.bodies.has(killerId)) s.canvasOp("addNetPlayerKill")?.(killerId);
    else addPendingStat(s, killerId, 1, 0);
  }
  if (victimId !== 0 && victimId !== own && s.roster.has(victimId)) {
    if (!s.bodies.has(victimId)) return addPendingStat(s, victimId, 0, 1);
    s.killBodyAfterHold(victimId, killer);
  }
}

/** Friendly and enemy kills of the HUD, seen from the local player's team. */
function countTeamKill(s: SessionRecord, killerId: number, victimId: number, ownDeath: boolean): void {
  const own = s.effectiveOwnTeamId();
  const killer = killerId === s.ownId ? own : s.roster.get(killerId)?.teamId;
  let friendly: boolean;
  if (killer !== undefined) friendly = killer === own;
  else if (ownDeath) friendly = false;
  else friendly = s.roster.get(victimId)?.teamId !== own;
  if (friendly) s.hud.netPlayerTeamKills++;
  else s.hud.netEnemyTeamKills++;
}

function addPendingStat(s: SessionRecord, id: number, k: number, d: number): void {
  const stats = s.pendingStats.get(id) ?? { k: 0, d: 0 };
  stats.k += k;
  stats.d += d;
  s.pendingStats.set(id, stats);
}
