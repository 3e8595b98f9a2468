import { describe, expect, it } from "vitest";
import { createItem, ItemType, type Item } from "../../formats/itm";
import { addedCell, BASE_COLUMNS, cellsToWrite, changesForPath, gridColumns, gridRows, parseCell, passesFilter, rectangleCells, referenceMatches, type GridColumn } from "./gridColumns";

function makeItems(): Item[] {
  const items: Item[] = [];
  const add = (kind: number, name: string, fields: Record<string, unknown>) => {
    const item = createItem(kind, items);
    Object.assign(item, { name }, fields);
    items.push(item);
  };
  add(ItemType.Projectile, "Rocket", { buyPrice: 500, weight: 2500, droppable: true, category: "Heavy Weapons" });
  add(ItemType.Projectile, "medkit launcher", { buyPrice: 50, weight: 10, droppable: false, category: "Support" });
  add(ItemType.Ammo, "Bullets", { buyPrice: 0, weight: 10, droppable: true, category: "Ammo" });
  add(ItemType.Utility, "Armor", { buyPrice: 1200, weight: 8000, droppable: true, category: "" });
  return items;
}

const column = (field: string, kind: number | null = ItemType.Projectile) => gridColumns(kind).find((c) => c.field === field)!;

describe("grid columns", () => {
  it("shows the common ten without a kind, and a kind's own columns with graphics and sounds last", () => {
    expect(gridColumns(null).map((c) => c.field)).toEqual(BASE_COLUMNS.map((c) => c.field));
    const projectile = gridColumns(ItemType.Projectile);
    const fields = projectile.map((c) => c.field);
    expect(fields).toEqual(expect.arrayContaining(["relativeID", "fireDelay", "muzzleVelocity", "damageKineticInner", "projectileGraphic.blobId", "bounceSound.blobId"]));
    expect(new Set(fields).size).toBe(fields.length);
    const firstMedia = projectile.findIndex((c) => c.group);
    expect(projectile.slice(firstMedia).every((c) => c.group)).toBe(true);
    expect(gridColumns(ItemType.Ammo).some((c) => c.field === "fireDelay")).toBe(false);
    expect(gridColumns(ItemType.Upgrade).filter((c) => c.field.startsWith("upgradePairs")).every((c) => !c.editable)).toBe(true);
  });
});

describe("column filters", () => {
  const items = makeItems();
  const names = (filters: Record<string, string>, kind: number | null = null) =>
    gridRows(items, gridColumns(kind), filters, null).map((i) => i.name);

  it.each([
    [{ category: "weap" }, ["Rocket"]],
    [{ buyPrice: ">100" }, ["Armor", "Rocket"]],
    [{ buyPrice: "<=50" }, ["Bullets", "medkit launcher"]],
    [{ buyPrice: "!=0" }, ["Armor", "medkit launcher", "Rocket"]],
    [{ buyPrice: "500" }, ["Rocket"]],
    [{ weight: ">=2.5" }, ["Armor", "Rocket"]],
    [{ droppable: "false" }, ["medkit launcher"]],
    [{ buyPrice: ">abc" }, ["Armor", "Bullets", "medkit launcher", "Rocket"]],
    [{ buyPrice: ">10", category: "a" }, ["Rocket"]],
  ])("%o keeps %o", (filters, expected) => {
    expect(names(filters)).toEqual(expected);
  });

  it("sorts by a chosen number column both ways, ties by name", () => {
    const cols = gridColumns(null);
    expect(gridRows(items, cols, {}, { field: "weight", descending: false }).map((i) => i.name)).toEqual(["Bullets", "medkit launcher", "Rocket", "Armor"]);
    expect(gridRows(items, cols, {}, { field: "weight", descending: true }).map((i) => i.name)).toEqual(["Armor", "Rocket", "Bullets", "medkit launcher"]);
  });

  it.each([
    ["weight", "2.5", 2500],
    ["weight", "x", undefined],
    ["buyPrice", "12", 12],
    ["buyPrice", "1.5", undefined],
    ["droppable", "no", false],
    ["damageKineticInner", "2.5", 2500],
    ["category", " Heavy ", " Heavy "],
  ])("a %s cell typed %s stores %o", (field, text, stored) => {
    expect(parseCell(column(field), text)).toEqual(stored);
  });

  it("compares a choice column with one value", () => {
    const pickup = column("pickupMode", null);
    const item = { ...makeItems()[0], pickupMode: 3 } as Item;
    expect(passesFilter(item, pickup, "3")).toBe(true);
    expect(passesFilter(item, pickup, ">1")).toBe(false);
  });
});

describe("cell selection", () => {
  const items = makeItems();
  const cols: GridColumn[] = gridColumns(null);
  const at = (field: string) => cols.findIndex((c) => c.field === field);

  it("drags a rectangle over cells of the first cell's type only, never id or name", () => {
    const cells = rectangleCells(items, cols, { row: 0, col: at("buyPrice") }, { row: 2, col: at("weight") });
    expect(cells.map((c) => c.field)).toEqual(["buyPrice", "sellPrice", "buyPrice", "sellPrice", "buyPrice", "sellPrice"]);
    expect(rectangleCells(items, cols, { row: 0, col: at("name") }, { row: 2, col: at("buyPrice") })).toEqual([]);
  });

  it("Ctrl-click adds cells of the same column, and a commit inside a selection writes all of it", () => {
    let selection = addedCell([], { id: 1, field: "buyPrice" }, cols[at("buyPrice")]);
    selection = addedCell(selection, { id: 2, field: "buyPrice" }, cols[at("buyPrice")]);
    expect(selection).toHaveLength(2);
    expect(addedCell(selection, { id: 3, field: "sellPrice" }, cols[at("sellPrice")])).toEqual([{ id: 3, field: "sellPrice" }]);
    expect(addedCell(selection, { id: 3, field: "id" }, cols[at("id")])).toEqual([]);
    expect(cellsToWrite(selection, { id: 2, field: "buyPrice" })).toHaveLength(2);
    expect(cellsToWrite(selection, { id: 9, field: "buyPrice" })).toEqual([{ id: 9, field: "buyPrice" }]);
  });

  it("offers at most 150 item references, by name", () => {
    const many: Item[] = [];
    for (let i = 0; i < 200; i++) many.push(Object.assign(createItem(ItemType.Ammo, many), { name: `Shell ${String(199 - i).padStart(3, "0")}` }));
    const matches = referenceMatches(many, "shell");
    expect(matches).toHaveLength(150);
    expect(matches[0].name).toBe("Shell 000");
  });
});

describe("nested cell writes", () => {
  it("changes one field of a graphic without touching the item's own copy", () => {
    const item = makeItems()[0];
    const before = structuredClone(item.iconGraphic);
    const changes = changesForPath(item, "iconGraphic.blobId", "rocket2") as Record<string, Record<string, unknown>>;
    expect(changes.iconGraphic.blobId).toBe("rocket2");
    expect(changes.iconGraphic.blobName).toEqual((before as Record<string, unknown>).blobName);
    expect(item.iconGraphic).toEqual(before);
  });
});
