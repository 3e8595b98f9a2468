// Damage to the test vehicle (energy first, then health, refilled at 0), energy regeneration,
// grenade blast falloff and the floating damage numbers that stack hits on one target.
import type { RandomSource } from "../../game/random";
import {
  COLLISION_RADIUS_FACTOR, DAMAGE_NUMBER, ENERGY_PER_DAMAGE, ENERGY_REGEN_DELAY, ENERGY_REGEN_PER_SECOND, GRENADE, MAX_ENERGY,
  MAX_HEALTH, type DamageKind, type DamageNumber, type PlayState,
} from "./playState";

export interface Vitals {
  health: number;
  energy: number;
}

/** Energy absorbs the damage first (6 energy a point), the rest comes off health; at 0 both refill. */
export function applyVehicleDamage(vitals: Vitals, damage: number): Vitals {
  const absorbed = Math.min(damage, vitals.energy / ENERGY_PER_DAMAGE);
  const energy = Math.max(0, vitals.energy - absorbed * ENERGY_PER_DAMAGE);
  const health = vitals.health - (damage - absorbed);
  if (health <= 0) return { health: MAX_HEALTH, energy: MAX_ENERGY };
  return { health, energy };
}

/** The blast's reach for a vehicle of this radius. */
export function grenadeReach(vehicleRadius: number): number {
  return GRENADE.damageRange + COLLISION_RADIUS_FACTOR * vehicleRadius;
}

/** Share of full damage and knockback at this distance (0 outside the reach). */
export function grenadeFalloff(distance: number, vehicleRadius: number): number {
  const reach = grenadeReach(vehicleRadius);
  return distance < reach ? 1 - distance / reach : 0;
}

export function grenadeExplosionDamage(distance: number, vehicleRadius: number): number {
  return Math.round(GRENADE.damage * grenadeFalloff(distance, vehicleRadius));
}

/** Damage the vehicle takes: vitals, regeneration pause and a damage number. */
export function damageVehicle(state: PlayState, damage: number, kind: DamageKind, random: RandomSource, showNumbers: boolean): void {
  const next = applyVehicleDamage(state, damage);
  state.health = next.health;
  state.energy = next.energy;
  state.lastDamageTime = state.time;
  if (showNumbers) addDamageNumber(state, "vehicle", state.vehicle.x, state.vehicle.y - state.vehicle.radius, damage, kind, random);
}

/** Energy comes back 50 a second once 2 s passed since the last damage. */
export function regenerateEnergy(state: PlayState, dt: number): void {
  if (state.time - state.lastDamageTime < ENERGY_REGEN_DELAY) return;
  state.energy = Math.min(MAX_ENERGY, state.energy + ENERGY_REGEN_PER_SECOND * dt);
}

/** A hit on a target within 0.5 s of its last one joins that number, which restarts and moves 30% toward the hit. */
export function addDamageNumber(state: PlayState, target: string, x: number, y: number, amount: number, kind: DamageKind, random: RandomSource): void {
  const stack = state.damageNumbers.find((n) => n.target === target && state.time - n.lastHit <= DAMAGE_NUMBER.stackWindow);
  if (stack) {
    stack.amount += amount;
    stack.hits += 1;
    stack.age = 0;
    stack.lastHit = state.time;
    stack.x += (x - stack.x) * DAMAGE_NUMBER.stackPull;
    stack.y += (y - stack.y) * DAMAGE_NUMBER.stackPull;
    return;
  }
  const spread = (random() * 2 - 1) * DAMAGE_NUMBER.spread;
  state.damageNumbers.push({ target, x: x + spread, y, amount, kind, age: 0, hits: 1, lastHit: state.time });
}

export function isCritical(n: DamageNumber): boolean {
  return n.amount >= DAMAGE_NUMBER.criticalTotal;
}

/** A stack of several hits or a critical total pulses for 0.3 s more. */
export function damageNumberLife(n: DamageNumber): number {
  return DAMAGE_NUMBER.life + (n.hits > 1 || isCritical(n) ? DAMAGE_NUMBER.pulse : 0);
}

/** Colour and font size a damage number is drawn with. */
export function damageNumberLook(n: DamageNumber): { color: number; font: number } {
  const critical = isCritical(n);
  const color = critical && n.kind === "damage" ? 0xffaa00 : DAMAGE_COLOR_OF[n.kind];
  return { color, font: critical ? DAMAGE_NUMBER.criticalFont : DAMAGE_NUMBER.font };
}

const DAMAGE_COLOR_OF: Record<DamageKind, number> = {
  damage: 0xff4444, heal: 0x44ff44, critical: 0xffaa00, turret: 0xffff44, grenade: 0xff6600, shrapnel: 0xffcc00,
};

/** Ages the numbers: they rise 60 a second and go when their life ends. */
export function ageDamageNumbers(state: PlayState, dt: number): void {
  for (const n of state.damageNumbers) {
    n.age += dt;
    n.y -= DAMAGE_NUMBER.riseSpeed * dt;
  }
  state.damageNumbers = state.damageNumbers.filter((n) => n.age < damageNumberLife(n));
}
