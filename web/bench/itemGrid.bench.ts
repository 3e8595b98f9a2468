// The item grid over 2,000 items: building its rows (filter by kind and search, sort by name),
// done when a filter changes, and one scroll step (the drawn window of rows), done per scroll
// event. Run: cd web && npx vitest bench --run bench/itemGrid.bench.ts
import { bench, describe } from "vitest";
import { createItem, ItemType, type Item } from "../src/formats/itm";
import { GRID_ROW, gridItems, visibleRowRange } from "../src/views/item-editor/itemTree";

const KINDS = [ItemType.Ammo, ItemType.Projectile, ItemType.Utility, ItemType.Multi, ItemType.Repair];
const items: Item[] = [];
for (let i = 0; i < 2000; i++) items.push({ ...createItem(KINDS[i % KINDS.length], items), name: `Item ${(i * 7919) % 2000}` });
const rows = gridItems(items, null, "").sort((a, b) => a.name.localeCompare(b.name));
let scroll = 0;

describe("item grid, 2,000 items", () => {
  bench("rows for a filter change (kind and search, sorted by name)", () => {
    gridItems(items, ItemType.Projectile, "1").sort((a, b) => a.name.localeCompare(b.name));
  });
  bench("one scroll step (window of drawn rows)", () => {
    scroll = (scroll + 7 * GRID_ROW) % (rows.length * GRID_ROW);
    const { first, last } = visibleRowRange(scroll, 600, rows.length);
    rows.slice(first, last);
  });
});
