// Offline bots and the map's flags: a bot picks up a flag the rules allow within 120 px (checked every
// 250 ms), a carried flag goes where its bot goes, and a bot that dies drops it.
import type { FlagState } from "../world/mapObjects";

export const FLAG_PICKUP_PX = 120;
export const FLAG_CHECK_MS = 250;

export interface FlagBot {
  idx: number;
  x: number;
  y: number;
  alive: boolean;
  team: number;
}

export type FlagChange = { type: "flag_pickup" | "flag_drop"; flagId: number; botIdx: number };

/** Whether a bot of `team` may pick the flag up now. */
export const botMayTake = (f: FlagState, team: number) =>
  f.carriable && !f.isCarried && !f.netInactive && f.pickupCooldown <= 0 && f.ownerTeam !== team;

/** Drops a flag where it lies: a pickup cool-down of its pickup delay, and no owner unless it keeps one. */
export function dropFlag(f: FlagState): void {
  f.isCarried = false;
  f.lastCarrierId = f.carriedByBotIdx;
  f.carriedByBotIdx = -1;
  f.dropTimer = 0;
  f.pickupCooldown = (f.pickupDelay || 30) * 10;
  if (!f.flagOwnedWhenDropped) f.ownerTeam = -1;
}

/**
 * One frame of the bots' flags. `lastCheck` holds each bot's last pickup check (ms) and is updated;
 * returns the pickups and drops that happened.
 */
export function stepBotFlags(flags: FlagState[], bots: readonly FlagBot[], now: number, lastCheck: Map<number, number>): FlagChange[] {
  const changes: FlagChange[] = [];
  const byIdx = new Map(bots.map((b) => [b.idx, b]));
  for (const f of flags) {
    if (!f.isCarried || f.carriedByBotIdx < 0) continue;
    const b = byIdx.get(f.carriedByBotIdx);
    if (b?.alive) {
      f.x = b.x;
      f.y = b.y;
      continue;
    }
    const botIdx = f.carriedByBotIdx;
    dropFlag(f);
    changes.push({ type: "flag_drop", flagId: f.id, botIdx });
  }
  for (const b of bots) {
    if (!b.alive || now - (lastCheck.get(b.idx) ?? -Infinity) < FLAG_CHECK_MS) continue;
    lastCheck.set(b.idx, now);
    for (const f of flags) {
      if (!botMayTake(f, b.team) || Math.hypot(f.x - b.x, f.y - b.y) > FLAG_PICKUP_PX) continue;
      f.isCarried = true;
      f.carriedByBotIdx = b.idx;
      f.lastCarrierId = b.idx;
      if (f.flagOwnedWhenCarried) f.ownerTeam = b.team;
      changes.push({ type: "flag_pickup", flagId: f.id, botIdx: b.idx });
    }
  }
  return changes;
}
