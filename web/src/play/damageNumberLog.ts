// The damage and healing numbers of the canvas: one record per target, merged while younger than
// 2200 ms, kept until the number has faded. The renderer draws them from this list.
import { DAMAGE_TYPES, type DamageResult } from "../game/combatRules";
import { DAMAGE_NUMBER_LIFE_MS } from "../render/world/damageNumbers";

export const DAMAGE_MERGE_MS = 2200;
/** Records kept at most; the oldest go first. */
export const MAX_DAMAGE_NUMBERS = 64;

export interface DamageNumber {
  /** Dummy index, -1 for the local player. */
  target: number;
  hp: number;
  energy: number;
  /** Per type, keyed by the lower-case type name ("kinetic" ... "energy"). */
  perType: Record<string, number>;
  healed: number;
  maxHp: number;
  maxEnergy: number;
  x: number;
  y: number;
  bornMs: number;
  killed: boolean;
}

export interface DamageHit {
  target: number;
  x: number;
  y: number;
  result?: DamageResult;
  healed?: number;
  maxHp: number;
  maxEnergy: number;
}

/** Adds a hit (or heal) to the target's young record, or starts a new one; drops faded records. */
export function recordDamageNumber(list: DamageNumber[], hit: DamageHit, now: number): DamageNumber {
  for (let i = list.length - 1; i >= 0; i--) if (now - list[i].bornMs >= DAMAGE_NUMBER_LIFE_MS) list.splice(i, 1);
  let rec = list.find((r) => r.target === hit.target && now - r.bornMs < DAMAGE_MERGE_MS);
  if (!rec) {
    rec = { target: hit.target, hp: 0, energy: 0, perType: {}, healed: 0, maxHp: hit.maxHp, maxEnergy: hit.maxEnergy, x: hit.x, y: hit.y, bornMs: now, killed: false };
    list.push(rec);
    if (list.length > MAX_DAMAGE_NUMBERS) list.splice(0, list.length - MAX_DAMAGE_NUMBERS);
  }
  rec.x = hit.x;
  rec.y = hit.y;
  const r = hit.result;
  if (r) {
    rec.hp += Math.max(0, r.hpDamage);
    rec.energy += Math.max(0, r.energyDamage);
    if (r.hpDamage < 0) rec.healed += -r.hpDamage;
    r.perType.forEach((v, i) => {
      if (v > 0) {
        const key = DAMAGE_TYPES[i].toLowerCase();
        rec!.perType[key] = (rec!.perType[key] ?? 0) + v;
      }
    });
    rec.killed ||= r.killed;
  }
  if (hit.healed && hit.healed > 0) rec.healed += hit.healed;
  return rec;
}
