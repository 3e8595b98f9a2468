// Suggested setups offered in the loadout panel: a class name, a setup name and items by name,
// matched to the zone's items by trimmed, case-insensitive name. The built-in list is empty:
// no item list for the setups is known, so the panel offers only what a build adds here.
import type { Item } from "../formats/itm";
import type { Loadout } from "./loadouts";

export interface SuggestedSetup {
  className: string;
  name: string;
  items: { name: string; qty: number }[];
}

export const SUGGESTED_SETUPS: readonly SuggestedSetup[] = [];

export interface ResolvedSetup {
  setup: SuggestedSetup;
  items: { id: number; qty: number; name: string }[];
  missing: string[];
}

export function resolveSetup(setup: SuggestedSetup, items: readonly Item[]): ResolvedSetup {
  const byName = new Map<string, Item>();
  for (const item of items) {
    const key = String(item.name).trim().toLowerCase();
    if (!byName.has(key)) byName.set(key, item);
  }
  const resolved: ResolvedSetup["items"] = [];
  const missing: string[] = [];
  for (const want of setup.items) {
    const item = byName.get(want.name.trim().toLowerCase());
    if (item) resolved.push({ id: item.id, qty: want.qty, name: item.name });
    else missing.push(want.name);
  }
  return { setup, items: resolved, missing };
}

/** Setups of the current class (its name contains or is contained in the class key) first, then the others. */
export function orderSetups(setups: readonly SuggestedSetup[], classKey: string): { mine: SuggestedSetup[]; others: SuggestedSetup[] } {
  const key = classKey.toLowerCase();
  const matches = (s: SuggestedSetup) => {
    const c = s.className.toLowerCase();
    return c.includes(key) || key.includes(c);
  };
  return { mine: setups.filter(matches), others: setups.filter((s) => !matches(s)) };
}

/** "use as my loadout": the setup's resolved items, automatic re-buy on. */
export const loadoutOfSetup = (r: ResolvedSetup): Loadout => ({ name: r.setup.name, items: r.items.map(({ id, qty }) => ({ id, qty })), autoApply: true });
