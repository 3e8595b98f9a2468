// The combat log: damage dealt (per type, with source and target) and the local weapon's phase changes,
// newest last, for the weapon test's panels.

export type CombatLogEntry =
  | { kind: "damage"; atMs: number; source: string; target: string; hp: number; energy: number; perType: number[] }
  | { kind: "phase"; atMs: number; from: string; to: string; itemId: number; ammo: number; capacity: number; reloadLockMs: number };

export const COMBAT_LOG_SIZE = 200;

export function pushCombatLog(log: CombatLogEntry[], e: CombatLogEntry): void {
  log.push(e);
  if (log.length > COMBAT_LOG_SIZE) log.splice(0, log.length - COMBAT_LOG_SIZE);
}
