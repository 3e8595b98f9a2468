import { describe, expect, it, vi } from "vitest";
import { createItem, ItemType, serializeItemFile, type Item } from "../formats/itm";
import type { EditorFileDeps } from "./editorFiles";
import { commitCells, createItemEditorStore, UNDO_LIMIT, weightFromText } from "./itemEditorStore";
import { createSkillEditorStore } from "./skillEditorStore";

function itemsFile(count: number): string {
  const items: Item[] = [];
  for (let i = 0; i < count; i++) items.push({ ...createItem(ItemType.Ammo, items), name: `Ammo ${i + 1}` });
  return serializeItemFile({ items, filePath: "" });
}

function setup(files: Record<string, string>) {
  let clock = 10_000;
  const disk = new Map(Object.entries(files));
  const storage = new Map<string, string>();
  const deps: EditorFileDeps = {
    readText: async (p) => disk.get(p) ?? Promise.reject(new Error(`not found: ${p}`)),
    fileExists: async (p) => disk.has(p),
    writeText: async (p, t) => void disk.set(p, t),
    pickOpen: async () => null,
    pickSave: async () => null,
    serverAssetsFolder: () => null,
    levelSet: () => null,
    storage: { getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => void storage.set(k, v), removeItem: (k) => void storage.delete(k) },
    logError: vi.fn(),
  };
  const skills = createSkillEditorStore(deps);
  const items = createItemEditorStore({ ...deps, skills, now: () => clock });
  return { items, disk, s: () => items.getState(), tick: (ms: number) => (clock += ms) };
}

const price = (t: ReturnType<typeof setup>, id: number) => t.s().itmFile!.items.find((i) => i.id === id)!.buyPrice;

describe("item editor store", () => {
  it("makes one undo step of two edits of one field within 500 ms, and new steps for another field or a later edit", async () => {
    const t = setup({ "/z/a.itm": itemsFile(2) });
    await t.s().loadItmFile("/z/a.itm");
    t.s().updateItem(1, { buyPrice: 10 });
    t.tick(200);
    t.s().updateItem(1, { buyPrice: 20 });
    expect(t.s().itemUndoStack).toHaveLength(1);
    t.tick(100);
    t.s().updateItem(1, { sellPrice: 5 });
    t.tick(600);
    t.s().updateItem(1, { sellPrice: 6 });
    t.tick(10);
    t.s().updateItem(2, { sellPrice: 7 });
    expect(t.s().itemUndoStack.map((e) => [e.itemId, e.fieldKeys.join()])).toEqual([[1, "buyPrice"], [1, "sellPrice"], [1, "sellPrice"], [2, "sellPrice"]]);

    t.s().itemUndo();
    t.s().itemUndo();
    t.s().itemUndo();
    expect(t.s().itmFile!.items[0]).toMatchObject({ buyPrice: 20, sellPrice: 0 });
    t.s().itemUndo();
    expect(price(t, 1)).toBe(0);
    t.s().itemRedo();
    expect(price(t, 1)).toBe(20);
    t.s().updateItem(1, { buyPrice: 30 });
    expect(t.s().itemRedoStack).toEqual([]);
    expect(t.s().isDirty).toBe(true);
  });

  it("keeps 100 undo steps, the 101st dropping the oldest", async () => {
    const t = setup({ "/z/a.itm": itemsFile(1) });
    await t.s().loadItmFile("/z/a.itm");
    for (let n = 1; n <= UNDO_LIMIT + 1; n++) {
      t.tick(1000);
      t.s().updateItem(1, { buyPrice: n });
    }
    const stack = t.s().itemUndoStack;
    expect(stack).toHaveLength(100);
    expect(stack[0].before.buyPrice).toBe(1);
    expect(stack[99].after.buyPrice).toBe(101);
  });

  it("restores the selection when the same file is reopened; another file selects nothing", async () => {
    const t = setup({ "/z/a.itm": itemsFile(3), "/z/b.itm": itemsFile(3) });
    await t.s().loadItmFile("/z/a.itm");
    t.s().selectItem(2);
    await t.s().loadItmFile("/z/a.itm");
    expect(t.s().selectedItemId).toBe(2);
    await t.s().loadItmFile("/z/b.itm");
    expect(t.s().selectedItemId).toBeNull();
    expect(t.s().recentFiles).toEqual(["/z/b.itm", "/z/a.itm"]);
  });

  it("stores a typed weight of 2.5 as 2500 and commits 5 into ten selected buy-price cells", async () => {
    const cases: [string, number | undefined][] = [["2.5", 2500], ["0.01", 10], ["3", 3000], ["-1", -1000], ["2,5", undefined], ["", undefined]];
    for (const [text, want] of cases) expect(weightFromText(text)).toBe(want);
    const t = setup({ "/z/a.itm": itemsFile(12) });
    await t.s().loadItmFile("/z/a.itm");
    const selected = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
    commitCells(selected, "buyPrice", 5, t.s().updateItem);
    expect(t.s().itmFile!.items.map((i) => i.buyPrice)).toEqual([5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0]);
  });

  it("writes a one-field edit back changing only that field's text", async () => {
    const t = setup({ "/z/a.itm": itemsFile(2) });
    await t.s().loadItmFile("/z/a.itm");
    t.s().updateItem(2, { buyPrice: 1234 });
    await t.s().saveItmFile();
    const [before, after] = [itemsFile(2), t.disk.get("/z/a.itm")!].map((text) => text.split(/\r?\n/).map((l) => l.split(",")));
    const changed = before.flatMap((line, l) => line.flatMap((f, i) => (f === after[l][i] ? [] : [[l, after[l][i]]])));
    expect(changed).toEqual([[1, "1234"]]);
  });
});
