// What the item store lists: the list mode, the search, the categories, browsing with the keys
// and the zone's screen flags.
import { ItemType, type Item } from "../formats/itm";
import type { Skill } from "../formats/rpg";

export const LIST_MODES = ["purchasable", "skill", "all"] as const;
export type ListMode = (typeof LIST_MODES)[number];
export const ALL_ITEMS = "All Items";
export const UNCATEGORIZED = "Uncategorized";
export const TEXT_SIZE = { min: 8, max: 16, initial: 11 } as const;
/** Held arrow keys browse at most this often. */
export const BROWSE_REPEAT_MS = 20;
/** The selected item's details open once the selection has settled this long. */
export const DETAILS_DELAY_MS = 200;
export const STORE_HINT = "Arrows: browse | Shift+Arrows: categories | Fire: buy | Double-click: equip | ESC: close";
export const CLASS_HINT = "Arrows: browse | Shift+Arrows: categories | Fire: apply | Double-click: apply | ESC: close";

export const nextListMode = (mode: ListMode): ListMode => LIST_MODES[(LIST_MODES.indexOf(mode) + 1) % LIST_MODES.length];
export const categoryOf = (item: Item) => String(item.category ?? "").trim() || UNCATEGORIZED;
const price = (item: Item) => Number(item.buyPrice ?? 0) || 0;

/** The items of a list mode: priced items, the current class's mutator items, or everything. */
export function itemsOfMode(items: readonly Item[], mode: ListMode, currentClass: Skill | undefined): Item[] {
  if (mode === "all") return [...items];
  if (mode === "purchasable") return items.filter((i) => price(i) > 0);
  const ids = new Set((currentClass?.inventoryMutators ?? []).filter((m) => m.itemId > 0).map((m) => m.itemId));
  return items.filter((i) => ids.has(i.id));
}

export const matchesSearch = (item: Item, search: string) => String(item.name).toLowerCase().includes(search.trim().toLowerCase());

/** "All Items" and the categories of the items, sorted by name. */
export function categoriesOf(items: readonly Item[]): string[] {
  return [ALL_ITEMS, ...[...new Set(items.map(categoryOf))].sort((a, b) => a.localeCompare(b))];
}

export function visibleItems(items: readonly Item[], search: string, category: string): Item[] {
  return items.filter((i) => matchesSearch(i, search) && (category === ALL_ITEMS || categoryOf(i) === category));
}

/** The index `step` away, kept within the list (-1 for an empty list). */
export function stepIndex(index: number, step: number, length: number): number {
  if (length === 0) return -1;
  return Math.max(0, Math.min(length - 1, (index < 0 ? 0 : index + step)));
}

/** Lets a held key act at most once per `gapMs`. */
export class RepeatGate {
  private last = -Infinity;
  constructor(private gapMs: number) {}
  accept(now: number): boolean {
    if (now - this.last < this.gapMs) return false;
    this.last = now;
    return true;
  }
}

export const clampTextSize = (size: number) => Math.max(TEXT_SIZE.min, Math.min(TEXT_SIZE.max, Math.round(size)));

/** "Equip" makes a projectile or multi-use item the current weapon. */
export const isEquippable = (item: Item) => item.itemType === ItemType.Projectile || item.itemType === ItemType.MultiUse;

export interface ZoneScreens {
  storeScreenExists: boolean;
  skillScreenExists: boolean;
  spectatorStore: boolean;
  spectatorSkills: boolean;
}

/** The zone's screen flags from the .cfg's key/value pairs ("Arena.StoreScreenExists"...). */
export function zoneScreensOf(settings: Readonly<Record<string, string>>): ZoneScreens {
  const lower = new Map(Object.entries(settings).map(([k, v]) => [k.toLowerCase(), v]));
  const flag = (key: string, fallback: boolean) => {
    const v = Number.parseInt(lower.get(`arena.${key}`) ?? "", 10);
    return Number.isFinite(v) ? v !== 0 : fallback;
  };
  return {
    storeScreenExists: flag("storescreenexists", true),
    skillScreenExists: flag("skillscreenexists", true),
    spectatorStore: flag("spectatorstore", false),
    spectatorSkills: flag("spectatorskills", false),
  };
}
