// How a bot takes damage: the zone trusts every client to report its own death, so a bot
// simulates the fire aimed its way (players' shots, projectile packets, turret fire) on its own
// copy of the map and applies what reaches it through its vehicle's armour.
import type { Item } from "../formats/itm";
import {
  antiEffectsAt,
  applyDamage,
  armourChain,
  blastRadius,
  createCombatState,
  damageAtDistance,
  vehicleKnockback,
  type AntiEffects,
  type CombatState,
  type DamageAmount,
  type DamageResult,
  type Knockback,
} from "../game/combatRules";
import type { PhysicsBody } from "../game/physicsBody";
import { angleOfDirection } from "../game/physics";
import { projectileDefs, type ProjectileDef } from "../game/projectileDef";
import { createProjectileWorld, explode, fireProjectile, stepProjectile, trailLifeTicks, type ProjectileWorld } from "../game/projectiles";
import { updateProjectileWorld } from "../game/projectileWorld";
import type { RandomSource } from "../game/random";
import type { SimLevel } from "../game/terrain";
import { reachOf } from "../game/weaponSpecs";
import { createFireFilter, isRepeatedFire, type FireFilter } from "./fireFilter";

const SQUASH = 0.7;
const FAR_FIRE_MARGIN_PX = 1600;
const UNKNOWN_AGE_TICKS = 30;
const MAX_AGE_TICKS = 80;
const DEFAULT_FIRE_HEIGHT = 28;
const OFFSET_GROWTH_MS_PER_S = 2;
const OWN_SHOT_PROXIMITY_PX = 16;
const OFFSET_RESET_SAMPLES = 100;
const OFFSET_RESET_ABOVE_MS = 5000;

export interface ClockOffset {
  /** Smallest arrival − stamp seen (ms); null before any sample. */
  oneWayMs: number | null;
  lastMs: number;
  above: number;
}

export interface CombatModel {
  items: ReadonlyMap<number, Item>;
  defs: Map<number, ProjectileDef>;
  world: ProjectileWorld;
  filter: FireFilter;
  state: CombatState;
  clock: ClockOffset;
  invulnerableUntilMs: number;
  lastHit: { ms: number; firerPlayerId: number; firerVehicleId: number } | null;
  /** What this tick's hits and blasts do to the vehicle besides damage. */
  effects: { anti: AntiEffects | null; push: Knockback | null };
  /** Where the bot's own shots exploded since the body last reported them. */
  ownExplosions: { x: number; y: number; z: number; itemId: number }[];
}

export function createCombatModel(items: ReadonlyMap<number, Item>, random: RandomSource, maxHp: number, maxEnergy: number): CombatModel {
  return {
    items,
    defs: projectileDefs([...items.values()]),
    world: createProjectileWorld(random, () => 0),
    filter: createFireFilter(),
    state: createCombatState(maxHp, maxEnergy),
    clock: { oneWayMs: null, lastMs: 0, above: 0 },
    invulnerableUntilMs: 0,
    lastHit: null,
    effects: { anti: null, push: null },
    ownExplosions: [],
  };
}

/** The fire's age in 10 ms ticks from its server stamp, by the smallest one-way offset seen. */
export function fireAgeTicks(clock: ClockOffset, arrivalMs: number, stamp: number | undefined): number {
  if (stamp === undefined) return UNKNOWN_AGE_TICKS;
  const sample = arrivalMs - stamp;
  if (clock.oneWayMs === null || sample < clock.oneWayMs) {
    clock.oneWayMs = sample;
    clock.above = 0;
  } else {
    clock.oneWayMs += (OFFSET_GROWTH_MS_PER_S * Math.max(0, arrivalMs - clock.lastMs)) / 1000;
    if (sample - clock.oneWayMs > OFFSET_RESET_ABOVE_MS && ++clock.above >= OFFSET_RESET_SAMPLES) {
      clock.oneWayMs = sample;
      clock.above = 0;
    }
  }
  clock.lastMs = arrivalMs;
  const ticks = Math.round((sample - clock.oneWayMs) / 10);
  return ticks >= 0 && ticks <= 2000 ? Math.min(MAX_AGE_TICKS, ticks) : UNKNOWN_AGE_TICKS;
}

export interface IncomingShot {
  firerPlayerId: number;
  firerVehicleId: number;
  team: number;
  itemId: number;
  x: number;
  y: number;
  direction: number;
  vx: number;
  vy: number;
  stamp?: number;
  fireHeight?: number;
}

/** Puts a shot fired the bot's way into its simulation; false when filtered out. */
export function takeIncomingShot(m: CombatModel, shot: IncomingShot, self: { x: number; y: number }, nowMs: number, level: SimLevel | null): boolean {
  const item = m.items.get(shot.itemId);
  const def = m.defs.get(shot.itemId);
  if (!item || !def) return false;
  const firer = shot.firerPlayerId > 0 ? `p${shot.firerPlayerId}` : `v${shot.firerVehicleId}`;
  if (shot.stamp !== undefined && isRepeatedFire(m.filter, firer, shot.itemId, Number(item.fireDelay), shot.stamp, nowMs)) return false;
  const reach = Number(item.aliveTime) < 0 ? Infinity : reachOf(item);
  if (Math.hypot(shot.x - self.x, shot.y - self.y) > reach + FAR_FIRE_MARGIN_PX) return false;
  const age = fireAgeTicks(m.clock, nowMs, shot.stamp);
  const p = fireProjectile(
    m.world,
    def,
    {
      x: shot.x,
      y: shot.y,
      baseHeight: shot.fireHeight ?? DEFAULT_FIRE_HEIGHT,
      owner: "enemy",
      ownerNetTeamId: shot.team,
      firerPlayerId: shot.firerPlayerId > 0 ? shot.firerPlayerId : -shot.firerVehicleId,
      shooterVx: shot.vx * 1.5,
      shooterVy: shot.vy * 1.5,
      aim: angleOfDirection(shot.direction),
    },
    false,
  );
  if (!p) return false;
  const trail = trailLifeTicks(def.trailGraphic);
  for (let i = 0; i < age && p.alive; i++) if (!stepProjectile(m.world, p, def, trail, level, null)) p.alive = false;
  return true;
}

export interface CombatSelf {
  x: number;
  y: number;
  team: number;
  playerId: number;
  vehicle: Record<string, unknown> | null;
  utilities: readonly Item[];
  safeZone: boolean;
  energyShield: boolean;
  /** Other live players, whom the bot's own shots explode on. */
  others?: readonly { x: number; y: number }[];
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

const triggerAllows = (item: Item, fromEnemy: boolean) => {
  const mode = num(item.triggerMode);
  return mode === 2 || (mode === 0 && fromEnemy) || (mode === 1 && !fromEnemy);
};

const byDamageMode = (list: DamageAmount[], fromEnemy: boolean) => list.filter((d) => d.mode <= 1 || (d.mode === 2 ? fromEnemy : !fromEnemy));

const maxEffects = (a: AntiEffects | null, b: AntiEffects): AntiEffects =>
  a ? { fireMs: Math.max(a.fireMs, b.fireMs), rotateMs: Math.max(a.rotateMs, b.rotateMs), rechargeMs: Math.max(a.rechargeMs, b.rechargeMs), thrustMs: Math.max(a.thrustMs, b.thrustMs) } : b;
const addPush = (a: Knockback | null, b: Knockback): Knockback =>
  !a || b.absolute ? b : { vx: a.vx + b.vx, vy: a.vy + b.vy, absolute: a.absolute, ignoreMs: Math.max(a.ignoreMs, b.ignoreMs) };

/** Disabling effects and knockback of the last tick, applied to the bot's vehicle at `nowMs`. */
export function applyCombatEffects(m: CombatModel, body: PhysicsBody, nowMs: number): void {
  const { anti, push } = m.effects;
  const block = (running: number, ms: number) => (ms > 0 ? Math.max(running, nowMs + ms) : running);
  if (anti) {
    body.tickAntiFire = block(body.tickAntiFire, anti.fireMs);
    body.tickAntiRotate = block(body.tickAntiRotate, anti.rotateMs);
    body.tickAntiRecharge = block(body.tickAntiRecharge, anti.rechargeMs);
    body.tickAntiThrust = block(body.tickAntiThrust, anti.thrustMs);
  }
  if (push) {
    body.vx = push.absolute ? push.vx : body.vx + push.vx;
    body.vy = push.absolute ? push.vy : body.vy + push.vy;
    body.tickRecoilIgnore = Math.max(body.tickRecoilIgnore, nowMs + push.ignoreMs);
  }
  m.effects = { anti: null, push: null };
}

/** One physics tick of the incoming fire; the damage taken this tick, if any. */
export function combatTick(m: CombatModel, self: CombatSelf, nowMs: number, level: SimLevel | null): DamageResult | null {
  const before = m.world.projectiles.filter((p) => p.alive);
  updateProjectileWorld(m.world, 10, 1, { defs: m.defs, defaultDef: null, level, targets: null, onTick: null });
  const ownNear = m.world.projectiles.filter(
    (p) => p.alive && self.playerId > 0 && p.firerPlayerId === self.playerId && (self.others ?? []).some((o) => Math.hypot(o.x - p.x, (o.y - p.y) / SQUASH) <= OWN_SHOT_PROXIMITY_PX),
  );
  for (const p of ownNear) {
    explode(m.world, p, m.defs.get(p.itemId) ?? null, p.z);
    m.world.projectiles.splice(m.world.projectiles.indexOf(p), 1);
  }
  const protectedNow = nowMs < m.invulnerableUntilMs || self.safeZone || !m.state.alive;
  const triggerRadius = Math.max(1, num(self.vehicle?.triggerRadius) || 8);
  const taken: DamageAmount[] = [];
  let firer = 0;
  m.effects = { anti: null, push: null };
  const hurt = (item: Item, d: number, fromEnemy: boolean, firerId: number) => {
    const list = byDamageMode(damageAtDistance(item, Math.max(0, d)), fromEnemy);
    if (list.length === 0) return;
    taken.push(...list);
    firer = firerId;
  };
  const shaken = (item: Item, d: number, at: { x: number; y: number }, heading: { x: number; y: number }) => {
    const anti = antiEffectsAt(item, d);
    if (anti) m.effects.anti = maxEffects(m.effects.anti, anti);
    const push = vehicleKnockback(item, d, { x: self.x - at.x, y: self.y - at.y }, heading);
    if (push) m.effects.push = addPush(m.effects.push, push);
  };
  for (const p of before) {
    if (!p.alive || p.firerPlayerId === self.playerId) continue;
    const item = m.items.get(p.itemId);
    if (!item) continue;
    const fromEnemy = p.ownerNetTeamId !== self.team;
    if (!triggerAllows(item, fromEnemy)) continue;
    const distance = Math.trunc(Math.hypot(p.x - self.x, (p.y - self.y) / SQUASH));
    if (distance >= triggerRadius) continue;
    p.alive = false;
    m.world.projectiles.splice(m.world.projectiles.indexOf(p), 1);
    if (protectedNow) continue;
    hurt(item, 0, fromEnemy, p.firerPlayerId);
    shaken(item, 0, p, { x: p.vx, y: p.vy });
  }
  const headingOf = (e: { x: number; y: number; itemId: number }) => {
    const p = before.find((q) => !q.alive && q.itemId === e.itemId && q.x === e.x && q.y === e.y);
    return p ? { x: p.vx, y: p.vy } : { x: 0, y: 0 };
  };
  for (const event of m.world.events) {
    if (event.type !== "explode") continue;
    const e = event as { x: number; y: number; itemId: number; ownerNetTeamId: number; firerPlayerId: number };
    if (e.firerPlayerId === self.playerId) {
      const z = before.find((q) => q.itemId === e.itemId && q.x === e.x && q.y === e.y)?.z ?? 0;
      m.ownExplosions.push({ x: e.x, y: e.y, z, itemId: e.itemId });
      continue;
    }
    if (protectedNow) continue;
    const item = m.items.get(e.itemId);
    if (!item) continue;
    const d = Math.hypot(e.x - self.x, (e.y - self.y) / SQUASH);
    if (d > blastRadius(item)) continue;
    hurt(item, d - triggerRadius, e.ownerNetTeamId !== self.team, e.firerPlayerId);
    shaken(item, Math.max(0, d - triggerRadius), e, headingOf(e));
  }
  if (taken.length === 0) return null;
  const result = applyDamage(m.state, taken, { armour: armourChain(self.vehicle, self.utilities), energyShield: self.energyShield });
  m.lastHit = { ms: nowMs, firerPlayerId: firer > 0 ? firer : 0, firerVehicleId: firer < 0 ? -firer : 0 };
  return result;
}
