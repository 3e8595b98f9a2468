// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  ItemType,
  createItem,
  itemColorCategory,
  itemColorHex,
  itemReferences,
  itemTypeLabel,
  parseItemFile,
  serializeItem,
  serializeItemFile,
  type Item,
} from "./itm";

/** A line of `length` fields: the common part filled in, the rest "0" unless overridden. */
function line(kind: number, length: number, overrides: Record<number, string> = {}): string {
  const f = new Array(length).fill("0");
  Object.assign(f, { 0: String(kind), 1: "v42", 2: "7", 3: '"Gun"', 4: '"Weapons"', 5: '"1&2"', 6: '""', 7: "1.5" });
  for (const [i, v] of Object.entries(overrides)) f[Number(i)] = v;
  return f.join(",");
}

const one = (text: string): Item => parseItemFile(text).items[0];

describe("reading items", () => {
  it("reads the common fields, the weapon block and a projectile's fields", () => {
    const item = one(line(ItemType.Projectile, 227, { 23: "o_guns.blo", 24: "gun.zpk", 27: "-5", 31: "7", 54: "30", 65: "1", 101: "4000", 147: '"kill"', 215: "snd", 216: "bang.wav" }));
    expect(item).toMatchObject({ itemType: 6, version: 42, id: 7, name: "Gun", category: "Weapons", skillLogic: "1&2", weight: 1.5 });
    expect(item).toMatchObject({ ammoID: 7, useAmmoID: 7, fireDelay: 30, routeFriendly: true, muzzleVelocity: 4000, damageEventString: "kill" });
    expect(item.iconGraphic).toMatchObject({ blobName: "o_guns.blo", blobId: "gun.zpk", hue: -5 });
    expect(item).toMatchObject({ graphicBlobName: "o_guns.blo", graphicHue: -5 });
    expect(item.firingSound).toEqual({ blobName: "snd", blobId: "bang.wav", maxSimultaneous: 0 });
  });

  it("skips blank, comment, short and unknown-kind lines, and reads unreadable values as 0", () => {
    const text = ["# c", "// c", "", "1,2,3,4", line(5, 31), line(ItemType.Ammo, 31, { 8: "abc", 9: "12xyz", 1: '"V3"' })].join("\r\n");
    const items = parseItemFile(text, "/z/a.itm");
    expect(items.filePath).toBe("/z/a.itm");
    expect(items.items).toHaveLength(1);
    expect(items.items[0]).toMatchObject({ itemType: 4, buyPrice: 0, probability: 12, version: 3, useAmmoID: 0 });
  });

  it("reads nested items from their own layout", () => {
    const item = one('18,v3,44,"More","extra.itm"');
    expect(item).toMatchObject({ itemType: 18, id: 18, version: 3, nestedItemID: 44, name: "More", location: "extra.itm", category: "" });
  });
});

describe("writing items back", () => {
  it("keeps the version, quotes, and fields past the model", () => {
    const text = line(ItemType.Projectile, 230, { 147: '"boom"', 226: "x", 227: "y", 228: '"z,z"', 229: "w", 64: "keep" });
    const item = one(text);
    expect(serializeItem(item)).toBe(text);
    item.name = 'Say "hi"';
    const back = one(serializeItem(item));
    expect(back.name).toBe('Say "hi"');
    expect(serializeItem(item).split(",")[3]).toBe('"Say ""hi"""');
    expect(back._rawValues.slice(226)).toEqual(["x", "y", '"z,z"', "w"]);
  });

  it("writes a Multi's field 53 only when the line had it or the radius is set", () => {
    const item = one(line(ItemType.Multi, 53));
    expect(serializeItem(item).split(",")).toHaveLength(53);
    item.expandRadius = 7;
    const fields = serializeItem(item).split(",");
    expect(fields).toHaveLength(54);
    expect(fields[53]).toBe("7");
  });

  it("writes as many MultiUse child slots as the line had, or up to the highest child set", () => {
    const item = one(line(ItemType.MultiUse, 97 + 60, { [97 + 12]: "33" }));
    expect((item.children as { itemID: number }[])[2].itemID).toBe(33);
    expect(serializeItem(item).split(",")).toHaveLength(157);
    (item.children as { itemID: number }[])[15].itemID = 9;
    const fields = serializeItem(item).split(",");
    expect(fields).toHaveLength(193);
    expect(fields[97 + 90]).toBe("9");
  });

  it("keeps a nested line's first field as its kind", () => {
    const item = one('18,v3,44,"More","extra.itm"');
    item.id = 5;
    expect(serializeItem(item)).toBe('18,v3,44,"More","extra.itm"');
  });

  it("ends every line with CR LF", () => {
    const file = parseItemFile(`${line(ItemType.Ammo, 31)}\n${line(ItemType.Ammo, 31)}`);
    expect(serializeItemFile(file)).toMatch(/^[^\r\n]+\r\n[^\r\n]+\r\n$/);
  });
});

describe("new items", () => {
  it.each([
    [ItemType.Multi, 54],
    [ItemType.Ammo, 31],
    [ItemType.Projectile, 227],
    [ItemType.VehicleMaker, 94],
    [ItemType.MultiUse, 289],
    [ItemType.Repair, 112],
    [ItemType.Control, 107],
    [ItemType.Utility, 137],
    [ItemType.ItemMaker, 95],
    [ItemType.Upgrade, 63],
    [ItemType.Skill, 63],
    [ItemType.Warp, 113],
    [ItemType.Nested, 5],
  ])("kind %i starts as a line of %i fields that reads back as the same kind", (kind, length) => {
    const item = createItem(kind, []);
    const text = serializeItem(item);
    expect(text.split(",")).toHaveLength(length);
    const back = one(text);
    expect(back.itemType).toBe(kind);
    expect(serializeItem(back)).toBe(text);
    if (kind !== ItemType.Nested) expect(back).toMatchObject({ version: 56, name: `New ${itemTypeLabel(kind)}`, id: 1 });
  });

  it("takes the smallest free id and refuses an unknown kind", () => {
    const existing = [1, 2, 4].map((id) => ({ ...createItem(ItemType.Ammo, []), id }));
    expect(createItem(ItemType.Control, existing).id).toBe(3);
    expect(() => createItem(5, [])).toThrow("Unknown item type: 5");
  });
});

describe("item helpers", () => {
  it("lists the distinct ids an item refers to, without its own", () => {
    const mu = one(line(ItemType.MultiUse, 97 + 18, { 31: "7", 34: "12", 97: "12", 103: "50", 109: "7" }));
    expect(itemReferences(mu)).toEqual([12, 50]);
    const up = one(line(ItemType.Upgrade, 63, { 31: "0", 32: "8", 33: "3", 34: "9" }));
    expect(itemReferences(up)).toEqual([8, 3, 9]);
  });

  it.each([
    [ItemType.Projectile, "7", "blue", "#00ffff"],
    [ItemType.Projectile, "0", "green", "#00ff00"],
    [ItemType.Utility, "0", "yellow", "#ffff00"],
    [ItemType.Ammo, "0", "white", "#ffffff"],
  ])("kind %i with ammo %s is %s", (kind, ammo, category, hex) => {
    const item = one(line(kind, 150, { 31: ammo }));
    expect(itemColorCategory(item)).toBe(category);
    expect(itemColorHex(item)).toBe(hex);
  });

  it("labels unknown kinds", () => {
    expect(itemTypeLabel(99)).toBe("Unknown");
    expect(itemTypeLabel(8)).toBe("Multi-Use");
  });
});
