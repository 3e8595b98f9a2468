// The play-mode store window's rules: categories with counts, the item list, prices and the
// ammunition box of projectile weapons.
import type { Item } from "../../formats/itm";

const PROJECTILE_TYPE = 6;

export const num = (item: Item | undefined, field: string): number => Number(item?.[field] ?? 0) || 0;

export function categoryOf(item: Item): string {
  const c = typeof item.category === "string" ? item.category.trim() : "";
  return c || "Uncategorized";
}

const byName = (a: string, b: string) => a.localeCompare(b);

function matches(item: Item, search: string): boolean {
  return !search || item.name.toLowerCase().includes(search.trim().toLowerCase());
}

/** Categories sorted by name, each with the number of items matching the search. */
export function storeCategories(items: readonly Item[], search: string): { name: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const item of items) {
    const name = categoryOf(item);
    counts.set(name, (counts.get(name) ?? 0) + (matches(item, search) ? 1 : 0));
  }
  return [...counts.entries()].sort(([a], [b]) => byName(a, b)).map(([name, count]) => ({ name, count }));
}

export function storeItemsOf(items: readonly Item[], category: string, search: string): Item[] {
  return items.filter((i) => categoryOf(i) === category && matches(i, search)).sort((a, b) => byName(a.name, b.name));
}

/** "$" and the amount with thousands separators. */
export function price(amount: number): string {
  return `$${Math.round(amount).toLocaleString("en-US")}`;
}

export interface AmmoBox {
  ammo: Item;
  clip: number;
  unitPrice: number;
}

/** For a projectile weapon whose ammunition is another item: that item, its clip size and price. */
export function ammoBoxOf(item: Item, items: readonly Item[]): AmmoBox | null {
  if (item.itemType !== PROJECTILE_TYPE) return null;
  const ammoId = num(item, "ammoID");
  if (!ammoId || ammoId === item.id) return null;
  const ammo = items.find((i) => i.id === ammoId);
  if (!ammo) return null;
  return { ammo, clip: Math.max(1, num(item, "ammoCapacity")), unitPrice: num(ammo, "buyPrice") };
}

export function ammoTooltip(box: AmmoBox, clips: number): string {
  const rounds = clips * box.clip;
  return `Buy ${rounds} ammo (${clips} clip${clips > 1 ? "s" : ""}) for ${price(rounds * box.unitPrice)}`;
}

export function withQuantity(label: string, quantity: number): string {
  return quantity > 1 ? `${label} (${quantity})` : label;
}
