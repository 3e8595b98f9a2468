// Damage arithmetic shared by every hit and blast, and the kill bookkeeping (kill feed, bounties).
// Pure: no clock, sound or network of its own; callers pass times and receive results.
import { SQUASH } from "./physics";

export const DAMAGE_TYPES = ["Kinetic", "Explosive", "Electronic", "Psionic", "Bypass", "Energy"] as const;
export const ENERGY_TYPE = 5;
export const KILL_FEED_SIZE = 20;
export const BOUNTY_CAP = 30000;
export const MIN_BOUNTY_GAIN = 10;

type Fields = Record<string, unknown>;
const num = (v: unknown, fallback = 0) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);

/** One amount of one damage type; `mode` 0 normal, 1 armour-piercing, 2 energy drain. */
export interface DamageAmount {
  type: number;
  amount: number;
  mode: number;
}

/** The target geometry the falloff needs (vehicle fields). */
export interface TargetShape {
  triggerRadius: number;
  lowZ: number;
  highZ: number;
}

export const shapeOf = (veh: Fields | null | undefined): TargetShape => ({
  triggerRadius: Math.max(0, num(veh?.triggerRadius)),
  lowZ: num(veh?.lowZ),
  highZ: num(veh?.highZ),
});

/** Planar distance with the vertical offset unsquashed, less the trigger radius, combined with the height miss. */
export function falloffDistance(dx: number, dy: number, z: number, target: TargetShape): number {
  const planar = Math.hypot(dx, dy / SQUASH);
  const h = target.highZ > target.lowZ ? (z < target.lowZ ? target.lowZ - z : z > target.highZ ? z - target.highZ : 0) : 0;
  const p = Math.max(0, planar - target.triggerRadius);
  return Math.sqrt(p * p + h * h);
}

/** The item's damage list at distance `d` (zero amounts dropped). */
export function damageAtDistance(item: Fields, d: number): DamageAmount[] {
  const out: DamageAmount[] = [];
  DAMAGE_TYPES.forEach((t, type) => {
    const inner = num(item[`damage${t}Inner`]);
    const outer = num(item[`damage${t}Outer`]);
    const radius = num(item[`damage${t}Radius`]);
    const mode = num(item[`damage${t}Mode`]);
    let amount: number;
    if (radius <= 0 || d <= 0) amount = inner;
    else if (d > radius) amount = 0;
    else amount = inner + ((outer - inner) * d) / radius;
    if (amount !== 0) out.push({ type, amount, mode });
  });
  return out;
}

/** The blast radius: the largest damage radius or the recoil radius. */
export const blastRadius = (item: Fields) =>
  Math.max(0, ...DAMAGE_TYPES.map((t) => num(item[`damage${t}Radius`])), Math.abs(num(item.explosionRecoilRadius)));

export interface Knockback {
  vx: number;
  vy: number;
  /** Replaces the velocity instead of adding to it. */
  absolute: boolean;
  /** How long thrust limits are ignored, in ms. */
  ignoreMs: number;
}

/**
 * A blast's push on a vehicle at distance `d`: full strength within a positive recoil radius,
 * fading to nothing over a negative one, none for 0; along the direction from the blast blended
 * with the blast's heading by the direction percentage.
 */
export function vehicleKnockback(item: Fields, d: number, fromBlast: { x: number; y: number }, heading: { x: number; y: number }): Knockback | null {
  const value = num(item.explosionRecoilVehicle);
  const radius = num(item.explosionRecoilRadius);
  if (value === 0 || radius === 0 || (radius > 0 && d > radius)) return null;
  const strength = radius > 0 ? value : value * Math.max(0, 1 - d / Math.abs(radius));
  if (strength === 0) return null;
  const unit = (v: { x: number; y: number }) => {
    const len = Math.hypot(v.x, v.y);
    return len > 0 ? { x: v.x / len, y: v.y / len } : { x: 0, y: 0 };
  };
  const share = Math.min(1, Math.max(0, num(item.explosionRecoilDirectionPercent) / 100));
  const radial = unit(fromBlast);
  const along = unit(heading);
  const dir = unit({ x: radial.x * (1 - share) + along.x * share, y: radial.y * (1 - share) + along.y * share });
  return { vx: dir.x * strength, vy: dir.y * strength, absolute: item.explosionRecoilVehicleAbsolute === true || num(item.explosionRecoilVehicleAbsolute) !== 0, ignoreMs: Math.max(0, num(item.explosionRecoilIgnoreTime)) * 10 };
}

export interface AntiEffects {
  fireMs: number;
  rotateMs: number;
  rechargeMs: number;
  thrustMs: number;
}

/** The disabling effects of a blast on a target at distance `d`, or null outside the item's anti-effects radius. */
export function antiEffectsAt(item: Fields, d: number): AntiEffects | null {
  const radius = num(item.antiEffectsRadius);
  if (radius <= 0 || d > radius) return null;
  const effects = {
    fireMs: Math.max(0, num(item.antiEffectsFire)) * 10,
    rotateMs: Math.max(0, num(item.antiEffectsRotate)) * 10,
    rechargeMs: Math.max(0, num(item.antiEffectsRecharge)) * 10,
    thrustMs: Math.max(0, num(item.antiEffectsThrust)) * 10,
  };
  return effects.fireMs + effects.rotateMs + effects.rechargeMs + effects.thrustMs > 0 ? effects : null;
}

export interface ArmourLayer {
  ignore: number;
  reduction: number;
}

/** Armour per damage type: the vehicle's entry first, then each active utility's layer. */
export function armourChain(veh: Fields | null | undefined, utilities: readonly Fields[] = []): ArmourLayer[][] {
  const armours = (Array.isArray(veh?.armours) ? veh!.armours : []) as Fields[];
  return DAMAGE_TYPES.map((t, type) => {
    const layers: ArmourLayer[] = [];
    const a = armours[type];
    if (a) layers.push({ ignore: num(a.selfIgnore) / 1000, reduction: num(a.selfReduction) });
    for (const u of utilities) layers.push({ ignore: num(u[`armor${t}SelfIgnore`]) / 1000, reduction: num(u[`armor${t}SelfReduction`]) });
    return layers;
  });
}

export function throughArmour(amount: number, layers: readonly ArmourLayer[]): number {
  let a = amount;
  for (const l of layers) {
    a = Math.max(0, a - l.ignore);
    a = a * (1 - l.reduction / 1000);
  }
  return a;
}

/** A map vehicle's pass values shield its driver before the driver's armour. */
export function throughPass(amount: number, armour: Fields | null | undefined): number {
  const pass = armour && armour.pass !== undefined ? num(armour.pass, 1000) : 1000;
  return (Math.max(0, amount - num(armour?.passIgnore) / 1000) * pass) / 1000;
}

export interface CombatState {
  hp: number;
  maxHp: number;
  energy: number;
  maxEnergy: number;
  alive: boolean;
  deathTimer: number;
  hitFlash: number;
  impact: number;
  impactTimer: number;
  remainder: number;
}

export const createCombatState = (maxHp: number, maxEnergy: number): CombatState => ({
  hp: maxHp,
  maxHp,
  energy: maxEnergy,
  maxEnergy,
  alive: true,
  deathTimer: 0,
  hitFlash: 0,
  impact: 0,
  impactTimer: 0,
  remainder: 0,
});

export function resetCombatState(s: CombatState): void {
  Object.assign(s, createCombatState(s.maxHp, s.maxEnergy));
}

export interface DamageResult {
  hpDamage: number;
  energyDamage: number;
  perType: number[];
  killed: boolean;
}

export interface ApplyOptions {
  armour?: ArmourLayer[][];
  energyShield?: boolean;
  /** With team kills forbidden, damage from the own side leaves at least 1 hit point. */
  cannotKill?: boolean;
}

/** Applies a damage list: energy drains first, then shield scaling, armour and the 2-point floor. */
export function applyDamage(s: CombatState, list: readonly DamageAmount[], opts: ApplyOptions = {}): DamageResult {
  const res: DamageResult = { hpDamage: 0, energyDamage: 0, perType: [0, 0, 0, 0, 0, 0], killed: false };
  if (!s.alive) return res;
  const armourFor = (d: DamageAmount, a: number) =>
    d.mode === 1 || !opts.armour ? a : throughArmour(a, opts.armour[d.type] ?? []);
  for (const d of list) {
    if (d.type !== ENERGY_TYPE && d.mode !== 2) continue;
    if (d.amount < 0) {
      s.energy = Math.min(s.maxEnergy, s.energy - d.amount);
      continue;
    }
    const a = armourFor(d, d.amount);
    const taken = Math.min(s.energy, a);
    s.energy -= taken;
    res.energyDamage += taken;
    res.perType[d.type] += taken;
  }
  const shield = opts.energyShield && s.maxEnergy > 0 ? 1 - s.energy / s.maxEnergy : 1;
  for (const d of list) {
    if (d.type === ENERGY_TYPE || d.mode === 2) continue;
    if (d.amount < 0) {
      s.hp = Math.min(s.maxHp, s.hp - d.amount);
      continue;
    }
    const a = armourFor(d, d.amount * shield);
    if (a < 2) continue;
    s.remainder += a;
    const whole = Math.floor(s.remainder);
    s.remainder -= whole;
    const floor = opts.cannotKill ? 1 : 0;
    const taken = Math.max(0, Math.min(whole, s.hp - floor));
    s.hp -= taken;
    res.hpDamage += taken;
    res.perType[d.type] += taken;
  }
  if (s.hp <= 0) {
    s.hp = 0;
    s.alive = false;
    res.killed = true;
  }
  return res;
}

/** A repair's amount: percent (above 100 in thousandths) of the maximum plus the flat `repairAmount`. */
export function repairAmount(item: Fields, max: number): number {
  const n = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);
  const pct = n(item.repairPercent);
  return (pct > 100 ? pct / 1000 : pct / 100) * max + n(item.repairAmount);
}

/** Energy regeneration: rate per 10 ms tick, dt in ms; positive regeneration pauses while recharge is disabled. */
export function regenerateEnergy(s: CombatState, rate: number, dtMs: number, rechargeDisabled = false): void {
  if (rate > 0 && rechargeDisabled) return;
  s.energy = Math.min(s.maxEnergy, Math.max(0, s.energy + (rate / 10) * dtMs));
}

export type WeightStatus = "normal" | "partial" | "over";
export function weightStatus(carried: number, normal: number, stop: number): { status: WeightStatus; speedScale: number } {
  if (!(stop > normal)) return { status: "normal", speedScale: 1 };
  const f = Math.min(1, Math.max(0, (carried - normal) / (stop - normal)));
  return { status: f <= 0 ? "normal" : f >= 1 ? "over" : "partial", speedScale: 1 - f };
}

// ---- kill bookkeeping -------------------------------------------------------------------

export interface KillFeedEntry {
  killer: string;
  victim: string;
  killerTeam: string;
  victimTeam: string;
  isSelfKill: boolean;
  timestamp: number;
}

export interface PlayerStats {
  kills: number;
  deaths: number;
  bounty: number;
  cash: number;
  experience: number;
}

export interface KillBook {
  feed: KillFeedEntry[];
  player: PlayerStats;
}

export const createKillBook = (): KillBook => ({ feed: [], player: { kills: 0, deaths: 0, bounty: 0, cash: 0, experience: 0 } });

export function addKillFeed(book: KillBook, e: KillFeedEntry): void {
  book.feed.push(e);
  if (book.feed.length > KILL_FEED_SIZE) book.feed.splice(0, book.feed.length - KILL_FEED_SIZE);
}

/** The line a kill-feed entry shows, as the HUD's kill feed words it. */
export const killFeedLine = (e: KillFeedEntry) => `${e.victim} killed by ${e.killer}`;

/** The player's side killed an enemy: a kill and bounty max(10, victim's bounty), capped in total. */
export function creditPlayerKill(book: KillBook, victimBounty: number): number {
  book.player.kills++;
  const gain = Math.max(MIN_BOUNTY_GAIN, Number.isFinite(victimBounty) ? victimBounty : 0);
  const before = book.player.bounty;
  book.player.bounty = Math.min(BOUNTY_CAP, before + gain);
  return book.player.bounty - before;
}

/** Offline death of the local player: the bounty halves, the lost half is shared among the living dummies. */
export function shareLostBounty(book: KillBook, dummyBounties: number[]): number[] {
  const lost = book.player.bounty - Math.floor(book.player.bounty / 2);
  book.player.bounty -= lost;
  if (dummyBounties.length === 0) return dummyBounties;
  const share = Math.max(MIN_BOUNTY_GAIN, Math.floor(lost / dummyBounties.length));
  return dummyBounties.map((b) => Math.min(BOUNTY_CAP, b + share));
}
