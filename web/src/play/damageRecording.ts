// Turns one hit's damage result into the damage records of the death reports: one record per
// damage type and pool, so a report's per-type totals and its health and energy totals both add
// up to what the hit took.
import { ENERGY_TYPE, type DamageResult } from "../game/combatRules";
import type { DamageRecord } from "../stores/damageRecords";

export type DamageSource = Pick<DamageRecord, "targetIdx" | "sourceIdx" | "sourceName" | "sourceTeam" | "weaponName" | "timestamp">;

/**
 * The result's records. Energy drained is counted against the energy type first and then against
 * the other types in order (a drain of another type is rare), the rest of each type is health.
 */
export function damageRecordsOf(result: DamageResult, source: DamageSource): DamageRecord[] {
  const out: DamageRecord[] = [];
  let energyLeft = Math.max(0, result.energyDamage);
  const order = [ENERGY_TYPE, ...result.perType.map((_, i) => i).filter((i) => i !== ENERGY_TYPE)];
  for (const type of order) {
    const amount = result.perType[type] ?? 0;
    if (!(amount > 0)) continue;
    const energy = Math.min(energyLeft, amount);
    energyLeft -= energy;
    if (energy > 0) out.push({ ...source, amount: energy, isEnergy: true, damageType: type });
    if (amount - energy > 0) out.push({ ...source, amount: amount - energy, isEnergy: false, damageType: type });
  }
  return out;
}

/** Hit points given to a target, as a record of negative damage. */
export const healingRecord = (amount: number, isEnergy: boolean, source: DamageSource): DamageRecord => ({
  ...source,
  amount: -Math.abs(amount),
  isEnergy,
  damageType: 0,
});
