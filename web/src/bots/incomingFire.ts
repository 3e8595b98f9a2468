// The shots a bot's brain is warned of: projectiles of its incoming-fire simulation that will
// pass close, each noticed from the first time it came within 1000 px in plain sight.
import type { Item } from "../formats/itm";
import { blastRadius } from "../game/combatRules";
import type { ProjectileDef } from "../game/projectileDef";
import type { Projectile } from "../game/projectiles";
import { defaultVisionTable, hasLineOfSight, ISCALE, type SimLevel } from "../game/terrain";
import type { IncomingProjectile } from "./brainSeam";

const NOTICE_PX = 1000;
const STRAIGHT_HORIZON_MS = 1500;
const LOBBED_HORIZON_MS = 3000;
const CORRIDOR_MARGIN_PX = 48;
const MAX_LISTED = 8;
const TICK_MS = 10;
const SQUASH = 0.7;

export interface FireWatch {
  noticed: WeakSet<Projectile>;
}

export const createFireWatch = (): FireWatch => ({ noticed: new WeakSet() });

export interface WatchSelf {
  x: number;
  y: number;
  playerId: number;
  triggerRadius: number;
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** At most the 8 soonest projectiles predicted to pass within their danger corridor; velocities in px per 10 ms tick. */
export function incomingFire(
  watch: FireWatch,
  projectiles: readonly Projectile[],
  items: ReadonlyMap<number, Item>,
  defs: ReadonlyMap<number, ProjectileDef>,
  self: WatchSelf,
  level: SimLevel | null,
): IncomingProjectile[] {
  const vision = defaultVisionTable();
  const out: IncomingProjectile[] = [];
  for (const p of projectiles) {
    if (!p.alive || (self.playerId > 0 && p.firerPlayerId === self.playerId)) continue;
    const item = items.get(p.itemId);
    if (!item) continue;
    if (!watch.noticed.has(p)) {
      if (Math.hypot(p.x - self.x, p.y - self.y) > NOTICE_PX) continue;
      if (level && !hasLineOfSight(level, vision, p.x, p.y, self.x, self.y)) continue;
      watch.noticed.add(p);
    }
    const lobbed = (defs.get(p.itemId)?.gravityAcceleration ?? 0) !== 0;
    const damageRadius = blastRadius(item);
    const vx = p.ivx / ISCALE;
    const vy = p.ivy / ISCALE;
    // Closest approach of the straight line, the vertical axis squashed as for hits.
    const dx = p.x - self.x;
    const dy = (p.y - self.y) / SQUASH;
    const sy = vy / SQUASH;
    const speedSq = vx * vx + sy * sy;
    const horizonTicks = (lobbed ? LOBBED_HORIZON_MS : STRAIGHT_HORIZON_MS) / TICK_MS;
    const ticks = speedSq > 0 ? Math.min(horizonTicks, Math.max(0, -(dx * vx + dy * sy) / speedSq)) : 0;
    const miss = Math.hypot(dx + vx * ticks, dy + sy * ticks);
    const corridor = self.triggerRadius + Math.max(0.8 * damageRadius, num(item.proximityRadius)) + CORRIDOR_MARGIN_PX;
    if (miss > corridor + (lobbed ? damageRadius : 0)) continue;
    out.push({
      itemId: p.itemId,
      timeToImpactMs: ticks * TICK_MS,
      missDistance: miss,
      corridor,
      damageRadius,
      x: p.x,
      y: p.y,
      vx,
      vy,
      firerPlayerId: p.firerPlayerId > 0 ? p.firerPlayerId : 0,
      firerVehicleId: p.firerPlayerId < 0 ? -p.firerPlayerId : 0,
    });
  }
  return out.sort((a, b) => a.timeToImpactMs - b.timeToImpactMs).slice(0, MAX_LISTED);
}
