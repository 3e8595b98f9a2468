// The body's own diagnostic lines: a loop pump that ran long, and what the server says the bot
// owns of its arsenal whenever the set of missing weapons changes.
import type { WeaponSpec } from "../game/weaponSpecs";

const SLOW_PUMP_EARLY_MS = 400;
const SLOW_PUMP_MS = 40;
const EARLY_PHASE_MS = 30000;

/** The "[SLOWTICK]" line of a pump that took `tookMs`, `sinceLoopStartMs` after the loop started; null when not slow. */
export function slowPumpLine(tookMs: number, sinceLoopStartMs: number, ticks: number): string | null {
  const limit = sinceLoopStartMs < EARLY_PHASE_MS ? SLOW_PUMP_EARLY_MS : SLOW_PUMP_MS;
  return tookMs > limit ? `[SLOWTICK] pump took ${Math.round(tookMs)}ms for ${ticks} tick(s) (limit ${limit}ms)` : null;
}

export interface OwnershipWatch {
  missingKey: string | null;
}

/** The "OWNERSHIP(server)" line when the set of arsenal weapons the server shows missing changed, else null. */
export function ownershipLine(watch: OwnershipWatch, arsenal: readonly WeaponSpec[], inventory: ReadonlyMap<number, number>): string | null {
  const missing = arsenal.filter((w) => (inventory.get(w.itemId) ?? 0) <= 0).map((w) => w.itemId);
  const key = missing.join(",");
  if (key === watch.missingKey) return null;
  watch.missingKey = key;
  const held = arsenal.map((w) => `${w.name}#${w.itemId}×${inventory.get(w.itemId) ?? 0}`).join(", ");
  return `OWNERSHIP(server) arsenal [${held}] missing [${missing.join(", ")}]`;
}
