// The item editor's tree and grid rows: items by kind and category, the search and the store
// filter, and the grid's rows with their virtual window.
import { isWeaponKind, ItemType, itemReferences, type Item } from "../../formats/itm";

export const KIND_ORDER = [
  ItemType.Ammo, ItemType.Control, ItemType.ItemMaker, ItemType.Multi, ItemType.MultiUse, ItemType.Nested, ItemType.Projectile,
  ItemType.Repair, ItemType.Skill, ItemType.Upgrade, ItemType.Utility, ItemType.VehicleMaker, ItemType.Warp,
] as const;

const byName = (a: Item, b: Item) => a.name.localeCompare(b.name, undefined, { sensitivity: "base" });

export const matchesSearch = (item: Item, term: string) =>
  term === "" || item.name.toLowerCase().includes(term.toLowerCase()) || String(item.id).includes(term);

export interface TreeGroup {
  kind: number;
  categories: { category: string; items: Item[] }[];
}

/** Kinds in their fixed order; within a kind, categories case-insensitively with the empty one last. */
export function itemTree(items: readonly Item[], term: string): TreeGroup[] {
  return KIND_ORDER.flatMap((kind) => {
    const ofKind = items.filter((i) => i.itemType === kind && matchesSearch(i, term));
    if (ofKind.length === 0) return [];
    const names = [...new Set(ofKind.map((i) => (kind === ItemType.Nested ? "" : String(i.category ?? ""))))].sort((a, b) =>
      a === "" ? 1 : b === "" ? -1 : a.localeCompare(b, undefined, { sensitivity: "base" }),
    );
    return [{
      kind,
      categories: names.map((category) => ({
        category,
        items: ofKind.filter((i) => (kind === ItemType.Nested ? "" : String(i.category ?? "")) === category).sort(byName),
      })),
    }];
  });
}

/** Store items (non-Nested, buy price above 0) by kind, each followed by the items it refers to that are not in the store. */
export function storeList(items: readonly Item[]): { item: Item; linked: boolean }[] {
  const inStore = items.filter((i) => i.itemType !== ItemType.Nested && Number(i.buyPrice) > 0);
  const storeIds = new Set(inStore.map((i) => i.id));
  const byId = new Map(items.map((i) => [i.id, i]));
  return KIND_ORDER.flatMap((kind) =>
    inStore.filter((i) => i.itemType === kind).sort(byName).flatMap((item) => [
      { item, linked: false },
      ...itemReferences(item).filter((id) => !storeIds.has(id) && byId.has(id)).map((id) => ({ item: byId.get(id)!, linked: true })),
    ]),
  );
}

export const GRID_ROW = 24;
export const GRID_OVERSCAN = 10;
export const GRID_HEADER = 50;

/** The rows drawn for a scroll position: the visible ones and ten more on each side. */
export function visibleRowRange(scrollTop: number, viewHeight: number, rowCount: number): { first: number; last: number } {
  const first = Math.max(0, Math.floor(scrollTop / GRID_ROW) - GRID_OVERSCAN);
  const last = Math.min(rowCount, Math.ceil((scrollTop + viewHeight) / GRID_ROW) + GRID_OVERSCAN);
  return { first, last };
}

export const gridItems = (items: readonly Item[], kind: number | null, term: string) =>
  items.filter((i) => i.itemType !== ItemType.Nested && (kind === null || i.itemType === kind) && matchesSearch(i, term));

export { isWeaponKind };
