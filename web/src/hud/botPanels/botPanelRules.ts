// The rules behind the Bot AI panels: the loadout's edits, the dummies list's rows, the combat
// summary's type bars and the DPS calculator's cells.
import type { LoadoutEntry } from "../../stores/playgroundStore";

export const WEAPON_SWITCH_MODES = [
  ["manual", "Manual", "Stay on selected slot"],
  ["range", "Range", "Switch by distance to player"],
  ["cycle", "Cycle", "Advance slot on reload"],
] as const;
export const AI_BEHAVIOURS = [["stationary", "Stationary"], ["chase", "Chase Player"], ["strafe", "Strafe / Orbit"], ["patrol", "Patrol Route"]] as const;
export const AI_STYLES = [["aggressive", "Aggressive"], ["holdAngles", "Hold Angles"], ["push", "Push"]] as const;
export const AI_ROLES = [["assault", "Assault"], ["medic", "Medic"], ["support", "Support"]] as const;
export const PERF_SWITCHES = [
  ["dbgDisableBotAI", "Bot AI (targeting/combat)"],
  ["dbgDisableBotPathfinding", "Pathfinding (A*)"],
  ["dbgDisableBotLOS", "LOS (Bresenham)"],
  ["dbgDisableTurrets", "Turret AI"],
  ["dbgDisableLIO", "LIO (flags/portals)"],
  ["dbgDisableSeparation", "Separation force"],
] as const;

/** A weapon added to the loadout: any distance, after the entries already there. */
export function addToLoadout(loadout: readonly LoadoutEntry[], weaponId: number): LoadoutEntry[] {
  if (loadout.some((l) => l.weaponId === weaponId)) return [...loadout];
  return [...loadout, { weaponId, minRange: 0, maxRange: 9999, priority: loadout.length }];
}

/** A changed range of one entry; a range typed the wrong way round is swapped, negatives become 0. */
export function setLoadoutRange(loadout: readonly LoadoutEntry[], weaponId: number, minRange: number, maxRange: number): LoadoutEntry[] {
  const lo = Math.max(0, Number.isFinite(minRange) ? minRange : 0);
  const hi = Math.max(0, Number.isFinite(maxRange) ? maxRange : 9999);
  return loadout.map((l) => (l.weaponId === weaponId ? { ...l, minRange: Math.min(lo, hi), maxRange: Math.max(lo, hi) } : l));
}

/** The loadout without a weapon, the rest numbered again in their order. */
export const removeFromLoadout = (loadout: readonly LoadoutEntry[], weaponId: number): LoadoutEntry[] =>
  loadout.filter((l) => l.weaponId !== weaponId).map((l, priority) => ({ ...l, priority }));

export interface DummyRow {
  index: number;
  name: string;
  team: string;
  alive: boolean;
  /** Health bar fill, 0..1. */
  health: number;
  /** "Heal", or "Revive" for a dead one. */
  restore: "Heal" | "Revive";
}

export function dummyRow(index: number, info: { name: string; team: string; hp: number; maxHp: number; alive: boolean }): DummyRow {
  const health = info.alive && info.maxHp > 0 ? Math.min(1, Math.max(0, info.hp / info.maxHp)) : 0;
  return { index, name: info.name, team: info.team, alive: info.alive, health, restore: info.alive ? "Heal" : "Revive" };
}

export const DAMAGE_TYPE_STYLE = [
  { letter: "k", colour: "#fbbf24" },
  { letter: "x", colour: "#fb7185" },
  { letter: "e", colour: "#fde047" },
  { letter: "p", colour: "#c084fc" },
  { letter: "b", colour: "#fb923c" },
  { letter: "n", colour: "#34d399" },
] as const;

/** The type that did the most damage (its index), or -1 before any. */
export function dominantType(perType: readonly number[]): number {
  let best = -1;
  perType.forEach((v, i) => {
    if (v > 0 && (best < 0 || v > perType[best])) best = i;
  });
  return best;
}

/** Each type's share of the total, for the bars (all 0 before any damage). */
export function typeShares(perType: readonly number[]): number[] {
  const total = perType.reduce((s, v) => s + Math.max(0, v), 0);
  return perType.map((v) => (total > 0 ? Math.max(0, v) / total : 0));
}

/** A figure of the calculator: "—" for none or endless, one decimal below 100, whole above. */
export function figure(v: number): string {
  if (!Number.isFinite(v)) return "—";
  return Math.abs(v) < 100 ? v.toFixed(1) : Math.round(v).toString();
}

/** Time to kill as text: "—" when it never dies, milliseconds below a second, else seconds. */
export const ttkText = (ms: number) => (!Number.isFinite(ms) ? "—" : ms < 1000 ? `${Math.round(ms)} ms` : `${(ms / 1000).toFixed(2)} s`);
