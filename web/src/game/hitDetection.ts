// Who a projectile or a blast touches, and what it does there: side filters, hull and height tests,
// proximity fuses, area damage with the direct hit excluded, and the death bookkeeping. Remote players
// are never damaged here (the server owns their hit points); they are only reported as touched.
import { SQUASH } from "./physics";
import {
  addKillFeed,
  applyDamage,
  blastRadius,
  creditPlayerKill,
  damageAtDistance,
  falloffDistance,
  shapeOf,
  type ArmourLayer,
  type CombatState,
  type DamageResult,
  type KillBook,
} from "./combatRules";

type Fields = Record<string, unknown>;
const num = (v: unknown, fallback = 0) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

export type Side = "player" | "enemy";
export const LOCAL_PLAYER = -1;

export const sideOfOwner = (owner: string): Side =>
  owner === "player" || owner === "dummy_player" || owner === "net_player" ? "player" : "enemy";

/** A dummy (index >= 0) or the local player (index -1) as the hit tests see it. */
export interface HitTarget {
  idx: number;
  name: string;
  x: number;
  y: number;
  side: Side;
  netTeamId: number;
  isRemote: boolean;
  vehicle: Fields | undefined;
  state: CombatState;
  armour?: ArmourLayer[][];
  bounty: number;
  /** Standing on a terrain where weapons do no harm. */
  safe?: boolean;
}

export interface Shot {
  x: number;
  y: number;
  z: number;
  alive: boolean;
  itemId: number;
  owner: string;
  ownerDummyIdx: number;
  ownerNetTeamId: number;
  proxTargetIdx: number;
  proxPrevDistSq: number;
  proxTimeout: number;
}

const sameSide = (a: { side: Side; team: number }, t: HitTarget) =>
  a.team >= 0 && t.netTeamId >= 0 ? a.team === t.netTeamId : a.side === t.side;

/** The item's target filters: trigger mode, trigger weight, vehicles never hit, healing shots. */
export function passesFilters(item: Fields, shot: Pick<Shot, "owner" | "ownerNetTeamId">, t: HitTarget, healing = false): boolean {
  const veh = t.vehicle;
  if (num(veh?.weaponPhysicsOwned) === 1) return false;
  if (healing) return t.state.alive;
  const mode = num(item.triggerMode);
  if (mode === 3) return false;
  const own = sameSide({ side: sideOfOwner(shot.owner), team: shot.ownerNetTeamId }, t);
  const bothSides = t.idx === LOCAL_PLAYER && num(veh?.weaponPhysicsOwned) === 2;
  if (mode === 0 && own && !bothSides) return false;
  if (mode === 1 && !own) return false;
  const tw = num(item.triggerWeight);
  const w = num(veh?.weight);
  if (tw > 0 && w < tw) return false;
  if (tw < 0 && w > -tw) return false;
  return true;
}

const heightPasses = (z: number, veh: Fields | undefined) => {
  const lo = num(veh?.lowZ);
  const hi = num(veh?.highZ);
  return !(hi > lo) || (z >= lo && z <= hi);
};

/** Squared isometric distance in whole pixels. */
export function isoDistSq(ax: number, ay: number, bx: number, by: number): number {
  const dx = Math.trunc(ax - bx);
  const dy = Math.trunc((ay - by) / SQUASH);
  return dx * dx + dy * dy;
}

/** The hull test: inside the trigger radius (which must be above 0) at a passing height. */
export function hullHit(shot: Pick<Shot, "x" | "y" | "z">, t: HitTarget): boolean {
  const r = num(t.vehicle?.triggerRadius);
  return r > 0 && isoDistSq(shot.x, shot.y, t.x, t.y) < r * r && heightPasses(shot.z, t.vehicle);
}

/**
 * The first target the projectile hits on contact, or null. The owner and dead targets are skipped.
 * `among` limits the test to those indices of `targets` (ascending; the hit grid's candidates).
 */
export function contactHit(shot: Shot, item: Fields, targets: readonly HitTarget[], healing = false, among?: readonly number[]): HitTarget | null {
  if (!shot.alive) return null;
  const n = among ? among.length : targets.length;
  for (let k = 0; k < n; k++) {
    const t = targets[among ? among[k] : k];
    if (!t.state.alive || t.idx === shot.ownerDummyIdx) continue;
    if (!passesFilters(item, shot, t, healing)) continue;
    if (hullHit(shot, t)) return t;
  }
  return null;
}

/**
 * One proximity-fuse step (before movement). Returns true when the projectile explodes now: the target is
 * gone or dead, the distance reached 0, it grew again (closest approach passed), or the timeout ran out.
 */
export function proximityStep(shot: Shot, item: Fields, targets: readonly HitTarget[], triggerDelaySteps: number): boolean {
  const r = num(item.proximityRadius);
  if (r <= 0) return false;
  if (shot.proxTargetIdx === -1) {
    for (const t of targets) {
      if (!t.state.alive || t.idx === shot.ownerDummyIdx || !passesFilters(item, shot, t)) continue;
      const tr = Math.max(0, num(t.vehicle?.triggerRadius));
      const d = Math.sqrt(isoDistSq(shot.x, shot.y, t.x, t.y));
      if (d > r + tr) continue;
      if (falloffDistance(shot.x - t.x, shot.y - t.y, shot.z, shapeOf(t.vehicle)) > r) continue;
      shot.proxTargetIdx = t.idx === LOCAL_PLAYER ? -2 : t.idx;
      shot.proxPrevDistSq = r < 12 ? -1 : isoDistSq(shot.x, shot.y, t.x, t.y);
      shot.proxTimeout = triggerDelaySteps;
      return false;
    }
    return false;
  }
  const want = shot.proxTargetIdx === -2 ? LOCAL_PLAYER : shot.proxTargetIdx;
  const t = targets.find((x) => x.idx === want);
  shot.proxTimeout--;
  if (!t || !t.state.alive) return true;
  const dsq = isoDistSq(shot.x, shot.y, t.x, t.y);
  if (dsq === 0 || shot.proxTimeout <= 0) return true;
  if (shot.proxPrevDistSq >= 0 && dsq > shot.proxPrevDistSq) return true;
  shot.proxPrevDistSq = dsq;
  return false;
}

export interface Blast {
  x: number;
  y: number;
  z: number;
  itemId: number;
  owner: string;
  ownerNetTeamId: number;
  /** The dummy index hit directly (-1 none), or the local player. */
  directHitIdx: number;
  directHitPlayer: boolean;
}

export interface BlastRules {
  teamKillsAllowed: boolean;
  energyShield: boolean;
}

export interface BlastHit {
  target: HitTarget;
  result: DamageResult | null;
}

/** damageMode: 0 and 1 hit anything, 2 only the other side, 3 and 4 only the own side. */
function damageModeAllows(item: Fields, blast: Blast, t: HitTarget): boolean {
  const mode = num(item.damageMode);
  if (mode <= 1) return true;
  const own = sameSide({ side: sideOfOwner(blast.owner), team: blast.ownerNetTeamId }, t);
  return mode === 2 ? !own : own;
}

/** Damage from one item at the target's hull distance; the team-kill rule for the local player. */
export function damageTarget(item: Fields, from: { x: number; y: number; z: number; owner: string; ownerNetTeamId: number }, t: HitTarget, rules: BlastRules): DamageResult | null {
  if (t.isRemote || t.safe) return null;
  const d = falloffDistance(t.x - from.x, t.y - from.y, from.z, shapeOf(t.vehicle));
  const list = damageAtDistance(item, d);
  const own = sameSide({ side: sideOfOwner(from.owner), team: from.ownerNetTeamId }, t);
  return applyDamage(t.state, list, {
    armour: t.armour,
    energyShield: rules.energyShield,
    cannotKill: t.idx === LOCAL_PLAYER && own && !rules.teamKillsAllowed,
  });
}

/** Area damage of an explosion: every living target within the blast radius plus its trigger radius, except the direct hit. */
export function explosionHits(blast: Blast, item: Fields, targets: readonly HitTarget[], rules: BlastRules): BlastHit[] {
  const R = blastRadius(item);
  if (R <= 0) return [];
  const out: BlastHit[] = [];
  for (const t of targets) {
    if (!t.state.alive) continue;
    if (t.idx === LOCAL_PLAYER ? blast.directHitPlayer : t.idx === blast.directHitIdx) continue;
    const tr = Math.max(0, num(t.vehicle?.triggerRadius));
    if (Math.sqrt(isoDistSq(blast.x, blast.y, t.x, t.y)) > R + tr) continue;
    if (t.idx !== LOCAL_PLAYER && !t.isRemote && !damageModeAllows(item, blast, t)) continue;
    out.push({ target: t, result: damageTarget(item, blast, t, rules) });
  }
  return out;
}

/** Books a death: the kill feed entry and, when the player's side killed the other side, the kill and bounty. */
export function bookDeath(book: KillBook, killer: { name: string; side: Side } | null, victim: { name: string; side: Side; bounty: number; local?: boolean }, now: number): void {
  const k = killer ?? { name: "enemy", side: victim.side === "player" ? "enemy" : "player" };
  addKillFeed(book, {
    killer: k.name,
    victim: victim.name,
    killerTeam: k.side,
    victimTeam: victim.side,
    isSelfKill: k.name === victim.name,
    timestamp: now,
  });
  if (victim.local) book.player.deaths++;
  if (k.side === "player" && victim.side !== "player") creditPlayerKill(book, victim.bounty);
}
