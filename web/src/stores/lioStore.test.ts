import { beforeEach, describe, expect, it, vi } from "vitest";
import { LioType } from "../formats/lio";

const files = new Map<string, string>();
vi.mock("../services/fileAccess", () => ({
  readTextAt: async (p: string) => {
    const text = files.get(p);
    if (text === undefined) throw new Error(`missing ${p}`);
    return text;
  },
  writeTextAt: async (p: string, text: string) => void files.set(p, text),
  dirnamePath: async (p: string) => p.slice(0, p.lastIndexOf("/")),
  joinPath: async (...parts: string[]) => parts.join("/"),
}));

const { createLioStore, lioTypeDisplayName } = await import("./lioStore");

let store: ReturnType<typeof createLioStore>;
const state = () => store.getState();

beforeEach(() => {
  files.clear();
  localStorage.clear();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  store = createLioStore();
});

describe("creating and duplicating objects", () => {
  it("puts doors and switches 16 x 16 on the 16 grid and other kinds 64 x 64 where asked", () => {
    const door = state().createEntry(LioType.Door, 250, 250);
    expect(door.general).toMatchObject({ id: 1, name: "New door 1", offsetX: 256, offsetY: 256, width: 16, height: 16 });
    const sw = state().createEntry(LioType.Switch, 7, 9);
    expect(sw.general).toMatchObject({ name: "New switch 2", offsetX: 0, offsetY: 16, width: 16, height: 16 });
    const hide = state().createEntry(LioType.Hide, 250, 250, "Ammo");
    expect(hide.general).toMatchObject({ id: 3, name: "Ammo", offsetX: 250, offsetY: 250, width: 64, height: 64 });
    expect(state().selectedIds).toEqual([3]);
    expect(state().entries.map((e) => e.general.id)).toEqual([1, 2, 3]);
    expect(state().hasUnsavedChanges).toBe(true);
  });

  it("duplicates with the next id, a Copy name, +32 +32 and no raw line, leaving the source alone", () => {
    state().setEntries([]);
    const source = state().createEntry(LioType.Door, 100, 100);
    state().updateEntryTypeData(source.general.id, { linkedDoorId: 9 });
    const copy = state().duplicateEntry(source.general.id)!;
    expect(copy.general).toMatchObject({ id: 2, name: "New door 1 Copy", offsetX: 128, offsetY: 128 });
    expect(copy.rawLine).toBe("");
    expect(state().selectedIds).toEqual([2]);
    state().updateEntryTypeData(2, { linkedDoorId: 4 });
    expect(state().getEntryById(1)!.typeData.linkedDoorId).toBe(9);
    expect((copy.typeData.graphic as object) === (state().getEntryById(1)!.typeData.graphic as object)).toBe(false);
    expect(state().duplicateEntry(99)).toBeNull();
    expect(state().entries).toHaveLength(2);
  });
});

describe("editing the selection", () => {
  it("never resizes below 1 and moves only the selected objects", () => {
    state().createEntry(LioType.Door, 0, 0);
    state().createEntry(LioType.Hide, 10, 10);
    state().setSelection([1]);
    state().resizeSelectedBy(-40, -3);
    state().moveSelectedBy(5, -6);
    expect(state().getEntryById(1)!.general).toMatchObject({ width: 1, height: 13, offsetX: 5, offsetY: -6 });
    expect(state().getEntryById(2)!.general).toMatchObject({ width: 64, height: 64, offsetX: 10, offsetY: 10 });
  });

  it("keeps an object selected and hovered under its new id", () => {
    state().createEntry(LioType.Door, 0, 0);
    state().createEntry(LioType.Door, 0, 0);
    state().setSelection([2, 1]);
    state().setHoveredId(1);
    state().updateEntryGeneral(1, { id: 40 });
    expect(state().selectedIds).toEqual([2, 40]);
    expect(state().hoveredId).toBe(40);
    expect(state().getEntryById(40)).toBeDefined();
    expect(state().getNextId()).toBe(41);
  });

  it("drops deleted ids from the selection and the hover", () => {
    for (let i = 0; i < 3; i++) state().createEntry(LioType.Sound, 0, 0);
    state().selectAll();
    state().setHoveredId(2);
    state().deleteEntries([2, 3]);
    expect(state().selectedIds).toEqual([1]);
    expect(state().hoveredId).toBeNull();
    expect(state().entries.map((e) => e.general.id)).toEqual([1]);
  });
});

describe("list filter and display", () => {
  it("filters by kind, visible kinds and a case-insensitive name or id search", () => {
    state().createEntry(LioType.Door, 0, 0, "Gate North");
    state().createEntry(LioType.Hide, 0, 0, "gate ammo");
    state().createEntry(LioType.Portal, 0, 0, "Exit");
    const names = () => state().getFilteredEntries().map((e) => e.general.name);
    state().setSearchTerm("GATE");
    expect(names()).toEqual(["Gate North", "gate ammo"]);
    state().setTypeVisible(LioType.Hide, false);
    expect(names()).toEqual(["Gate North"]);
    state().setSearchTerm("3");
    expect(names()).toEqual(["Exit"]);
    state().setSearchTerm("");
    state().setFilterType(LioType.Hide);
    expect(names()).toEqual([]);
    state().setAllTypesVisible(true);
    expect(names()).toEqual(["gate ammo"]);
  });

  it("clamps opacity and names kinds", () => {
    state().setOpacity(3);
    expect(state().opacity).toBe(1);
    state().setOpacity(-1);
    expect(state().opacity).toBe(0);
    expect([LioType.Door, LioType.WarpField, 42].map(lioTypeDisplayName)).toEqual(["Door", "Warpfield", "Unknown"]);
  });
});

describe("loading and saving", () => {
  it("round-trips a file and tracks unsaved changes", async () => {
    state().createEntry(LioType.Door, 250, 250);
    state().createEntry(LioType.Hide, 250, 250);
    await expect(state().saveFile()).rejects.toThrow("No file path specified");
    await state().saveFile("/lvl/a.lio");
    expect(state()).toMatchObject({ filePath: "/lvl/a.lio", hasUnsavedChanges: false });

    const other = createLioStore();
    other.getState().setSelection([1]);
    await other.getState().loadFile("/lvl/a.lio");
    expect(other.getState().entries.map((e) => [e.general.name, e.general.offsetX, e.general.width])).toEqual([
      ["New door 1", 256, 16],
      ["New hide 2", 250, 64],
    ]);
    expect(other.getState()).toMatchObject({ selectedIds: [], hasUnsavedChanges: false, filePath: "/lvl/a.lio" });
  });

  it("passes a load failure on and keeps what was loaded", async () => {
    state().createEntry(LioType.Door, 0, 0);
    await expect(state().loadFile("/nope.lio")).rejects.toThrow("missing /nope.lio");
    expect(state().entries).toHaveLength(1);
  });

  it("loads the zone's files next to the settings file, one failure not stopping the others", async () => {
    files.set("/zone/items.itm", "");
    files.set("/zone/skills.rpg", "");
    await state().loadAssetsFromCfg("/zone/z.cfg", { itm_file: "items.itm", veh_file: "gone.veh", rpg_file: "skills.rpg" });
    expect(state().itmFile).not.toBeNull();
    expect(state().vehFile).toBeNull();
    expect(state().rpgFile).not.toBeNull();
    expect(state().cfgFilePath).toBe("/zone/z.cfg");
    expect(localStorage.getItem("lio_cfg_file_path")).toBe("/zone/z.cfg");
    expect(createLioStore().getState().cfgFilePath).toBe("/zone/z.cfg");
    expect(console.warn).toHaveBeenCalledWith("[LioStore] Failed to load VEH from cfg:", expect.any(Error));
    state().setCfgFilePath(null);
    expect(localStorage.getItem("lio_cfg_file_path")).toBeNull();
  });
});
