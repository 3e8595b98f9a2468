// Which weapon a target-directed bot fights with when its preset switches tactically: the drain
// then finish pair, else the weapon it picked last while that one still shoots, else the best score
// at the distance; then its class's role may ask for a stun, drain or splash weapon instead.
import type { ObservedWeapon } from "../brainSeam";
import { bestWeapon, drainThenFinishPair, drainThenFinishStep, type DrainFinishState } from "../../game/weaponSpecs";

export type WeaponRole = "splash" | "drain" | "stun" | "default";

/** The class's weapon role: heavy classes splash, "caw" or "sg" classes drain, medics stun. */
export function weaponRoleOf(className: string): WeaponRole {
  if (/heavy/i.test(className)) return "splash";
  if (/caw/i.test(className) || /\bsg\b/i.test(className)) return "drain";
  if (/medic/i.test(className)) return "stun";
  return "default";
}

export interface WeaponChoiceInput {
  nowMs: number;
  arsenal: readonly ObservedWeapon[];
  distance: number;
  foeId: number;
  foeIsVehicle: boolean;
  /** The weight the scores judge against: the vehicle's when fighting one, else the bot's own. */
  targetWeight: number | null;
  role: WeaponRole;
  /** Live enemies within 180 px of the foe, the foe included. */
  enemiesNearFoe: number;
  allyCloser: boolean;
  /** Clip shots left and reloading, per weapon id, as the body knows them. */
  clipLeft: (itemId: number) => number;
  reloading: (itemId: number) => boolean;
}

export interface WeaponChoiceState {
  lastPickId: number | null;
  combo: DrainFinishState;
}

const SPLASH_CROWD = 2;
const SPLASH_MIN_RADIUS = 40;
const usable = (w: ObservedWeapon) => w.ammo !== 0 && w.muzzleVelocity > 0;
const faster = (a: ObservedWeapon, b: ObservedWeapon) => (b.muzzleVelocity > a.muzzleVelocity ? b : a);

function roleWeapon(input: WeaponChoiceInput): ObservedWeapon | null {
  const live = input.arsenal.filter(usable);
  switch (input.role) {
    case "stun":
      return live.find((w) => w.stuns && w.effectiveRange >= input.distance) ?? null;
    case "drain": {
      const drainers = live.filter((w) => w.drain > 0);
      return drainers.reduce<ObservedWeapon | null>((best, w) => (!best || w.drain > best.drain ? w : w.drain === best.drain ? faster(best, w) : best), null);
    }
    case "splash": {
      if (input.enemiesNearFoe < SPLASH_CROWD) return null;
      const splash = live.filter((w) => w.maxAoeRadius >= SPLASH_MIN_RADIUS);
      return splash.reduce<ObservedWeapon | null>((best, w) => (!best || w.maxAoeRadius > best.maxAoeRadius ? w : w.maxAoeRadius === best.maxAoeRadius ? faster(best, w) : best), null);
    }
    default:
      return null;
  }
}

/** The weapon to fight with now; null keeps the previous choice. */
export function chooseWeapon(s: WeaponChoiceState, input: WeaponChoiceInput): ObservedWeapon | null {
  const arsenal = input.arsenal.filter(usable);
  const byId = (id: number | null | undefined) => arsenal.find((w) => w.itemId === id) ?? null;
  let choice: ObservedWeapon | null = null;
  const holdsStun = input.role === "stun" && arsenal.some((w) => w.stuns && w.effectiveRange >= input.distance);
  if (!input.foeIsVehicle && !holdsStun) {
    const pair = drainThenFinishPair(arsenal, input.targetWeight);
    choice = byId(drainThenFinishStep(s.combo, input.nowMs, input.distance, input.foeId, input.allyCloser, pair)?.itemId);
  }
  const last = byId(s.lastPickId);
  const lastShoots = !!last && input.clipLeft(last.itemId) !== 0 && !input.reloading(last.itemId);
  if (!choice && last && lastShoots && (!input.foeIsVehicle || last.effectiveRange >= input.distance)) choice = last;
  if (!choice) {
    const pool = input.foeIsVehicle ? arsenal.filter((w) => w.effectiveRange >= input.distance) : arsenal;
    // An empty or reloading last pick gets no bonus for being the last pick.
    const lastPick = lastShoots ? s.lastPickId : null;
    choice = pool.length === 1 && input.foeIsVehicle ? pool[0] : byId(bestWeapon(input.distance, pool, { lastPick, target: { friend: false, weight: input.targetWeight } })?.itemId);
  }
  choice = roleWeapon(input) ?? choice;
  if (choice) s.lastPickId = choice.itemId;
  return choice;
}
