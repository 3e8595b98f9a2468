// Turrets as targets of the hit pass (offline map turrets and the player's provisional ones; the zone
// owns the others): contact hits on their hull, blasts of the player's side around them, damage
// through their armour and energy, and what a destroyed turret leaves: its explode item and drop item.
import { armourChain, damageAtDistance, falloffDistance, throughArmour } from "../game/combatRules";
import { damageTurret } from "../game/botAi/turretAi";
import { isoDistSq, passesFilters, sideOfOwner, type HitTarget } from "../game/hitDetection";
import { destroyTurret, type MapTurret } from "../game/world/hideVehicles";
import { createCombatState } from "../game/combatRules";
import type { GameWorld } from "./gameWorld";
import { attachedOf, type Attached } from "./mapObjectState";
import { makeItem } from "./makerUses";

type Fields = Record<string, unknown>;
/** An explosion set off at the start of the next hit pass. */
export interface QueuedBlast { x: number; y: number; z: number; itemId: number; owner: string; ownerDummyIdx: number; ownerNetTeamId: number }
const num = (v: unknown, d = 0) => (typeof v === "number" && Number.isFinite(v) ? v : d);
/** Target indices of turrets, far from the dummies' and the local player's. */
const TURRET_IDX = -1000;

/** The hull radius: the vehicle's `triggerRadius`, its `physicalRadius` when that is negative. */
export const turretHull = (v: Fields | undefined) => {
  const r = num(v?.triggerRadius);
  return r < 0 ? num(v?.physicalRadius) : r;
};

interface TurretTarget {
  turret: MapTurret;
  target: HitTarget;
}

/** The living turrets this client decides about, as hit targets. */
export function turretTargets(w: GameWorld): TurretTarget[] {
  const a = attachedOf(w);
  if (!a) return [];
  const out: TurretTarget[] = [];
  a.hv.turrets.forEach((t, i) => {
    if (!t.alive || t.netVehicleId >= 0) return;
    const v = a.catalog.vehicle(t.type);
    const state = createCombatState(t.maxHealth, t.maxEnergy);
    out.push({
      turret: t,
      target: {
        idx: TURRET_IDX - i, name: String(v?.name ?? `Vehicle #${t.type}`), x: t.x, y: t.y, side: t.playerSide ? "player" : "enemy",
        netTeamId: t.netTeamId, isRemote: false, vehicle: { ...v, triggerRadius: turretHull(v) }, state, bounty: 0,
      },
    });
  });
  return out;
}

/** The first turret a flying projectile touches (same filters as the other targets), or null. */
export function turretContact(targets: readonly TurretTarget[], shot: { x: number; y: number; z: number; owner: string; ownerNetTeamId: number }, item: Fields): TurretTarget | null {
  for (const t of targets) {
    if (!t.turret.alive || !passesFilters(item, shot, t.target)) continue;
    const r = num(t.target.vehicle?.triggerRadius);
    if (r > 0 && isoDistSq(shot.x, shot.y, t.turret.x, t.turret.y) < r * r) return t;
  }
  return null;
}

/**
 * Damage of an item at a blast point on a turret, through the vehicle's armour and the turret's energy.
 * Returns true when it destroyed the turret.
 */
export function hurtTurret(w: GameWorld, t: TurretTarget, item: Fields, x: number, y: number, z: number, blasts: QueuedBlast[]): boolean {
  const a = attachedOf(w);
  if (!a || !t.turret.alive) return false;
  const v = a.catalog.vehicle(t.turret.type);
  const chain = armourChain(v);
  const d = falloffDistance(t.turret.x - x, t.turret.y - y, z, { triggerRadius: turretHull(v), lowZ: num(v?.lowZ), highZ: num(v?.highZ) });
  let destroyed = false;
  for (const amt of damageAtDistance(item, d)) {
    const after = amt.mode === 1 ? amt.amount : throughArmour(amt.amount, chain[amt.type] ?? []);
    if (damageTurret(t.turret, after, amt.type)) destroyed = true;
  }
  if (destroyed) turretDestroyed(w, a, t.turret, blasts);
  return destroyed;
}

/** Blasts of the player's side at depth 0 hurt the other side's turrets around them (not inside the hull: that was a contact hit). */
export function blastOnTurrets(w: GameWorld, targets: readonly TurretTarget[], blast: { x: number; y: number; owner: string; depth: number }, item: Fields, radius: number, blasts: QueuedBlast[]): void {
  if (blast.depth !== 0 || sideOfOwner(blast.owner) !== "player" || radius <= 0) return;
  for (const t of targets) {
    if (!t.turret.alive || t.turret.playerSide) continue;
    const hull = num(t.target.vehicle?.triggerRadius);
    const d = Math.sqrt(isoDistSq(blast.x, blast.y, t.turret.x, t.turret.y));
    if (d > radius + hull || d < hull) continue;
    hurtTurret(w, t, item, blast.x, blast.y, 0, blasts);
  }
}

/** Offline a destroyed turret drops its vehicle's drop item and sets off its explode item; its spawn waits to come back. */
function turretDestroyed(w: GameWorld, a: Attached, t: MapTurret, blasts: QueuedBlast[]): void {
  destroyTurret(a.sys, t);
  const v = a.catalog.vehicle(t.type);
  const drop = num(v?.dropItemId);
  if (drop > 0 && !w.config.netConnected) makeItem(w, drop, num(v?.dropItemQuantity) || 1, t.x, t.y);
  const boom = num(v?.explodeItemId);
  if (boom > 0) blasts.push({ x: t.x, y: t.y, z: 0, itemId: boom, owner: t.playerSide ? "dummy_player" : "turret", ownerDummyIdx: -2, ownerNetTeamId: t.netTeamId });
}

