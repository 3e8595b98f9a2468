import { describe, expect, it, vi } from "vitest";
import { createItem, serializeItemFile } from "../formats/itm";
import { createSkill, serializeSkillFile, type Skill } from "../formats/rpg";
import { createVehicle, serializeVehicleFile, VehicleType, type Vehicle } from "../formats/veh";
import type { EditorFileDeps } from "./editorFiles";
import type { LevelConfig } from "./localServerStore";
import { createSkillEditorStore, visibleSkillGroups } from "./skillEditorStore";
import { createVehicleEditorStore } from "./vehicleEditorStore";

function skillsFile(ids: number[], fields: (id: number) => Partial<Skill> = () => ({})): string {
  const skills: Skill[] = [];
  for (const id of ids) skills.push({ ...createSkill(skills), skillId: id, name: `Skill ${id}`, ...fields(id) });
  return serializeSkillFile({ skills, filePath: "" });
}

function vehiclesFile(count: number): string {
  const vehicles: Vehicle[] = [];
  for (let i = 0; i < count; i++) vehicles.push(createVehicle(VehicleType.Car, vehicles));
  return serializeVehicleFile({ vehicles, filePath: "", items: [] });
}

const itemsFile = () => serializeItemFile({ items: [{ ...createItem(1, []), name: "Rifle" }], filePath: "" });

function setup(files: Record<string, string>, level: LevelConfig | null = null) {
  const disk = new Map(Object.entries(files));
  const storage = new Map<string, string>();
  const logError = vi.fn();
  const deps: EditorFileDeps = {
    readText: async (p) => {
      const text = disk.get(p);
      if (text === undefined) throw new Error(`not found: ${p}`);
      return text;
    },
    fileExists: async (p) => disk.has(p),
    writeText: async (p, t) => void disk.set(p, t),
    pickOpen: async () => null,
    pickSave: async () => "/z/picked.rpg",
    serverAssetsFolder: () => (level ? "/server/assets" : null),
    levelSet: () => level,
    storage: { getItem: (k) => storage.get(k) ?? null, setItem: (k, v) => void storage.set(k, v), removeItem: (k) => void storage.delete(k) },
    logError,
  };
  const skills = createSkillEditorStore(deps);
  const vehicles = createVehicleEditorStore({ ...deps, skills });
  return { disk, storage, logError, skills, vehicles, deps };
}

describe("skill editor store", () => {
  it("duplicates skill 7 of ids 1-9 as id 10 named with \" (Copy)\", inventory copied apart, and selects it", async () => {
    const t = setup({ "/z/a.rpg": skillsFile([1, 2, 3, 4, 5, 6, 7, 8, 9], (id) => ({ inventoryMutators: Array.from({ length: 16 }, (_, k) => ({ itemId: k === 0 ? id : 0, quantity: k === 0 ? 3 : 0 })) })) });
    await t.skills.getState().loadRpgFile("/z/a.rpg");
    t.skills.getState().duplicateSkill(7);
    const s = t.skills.getState();
    const copy = s.rpgFile!.skills.at(-1)!;
    expect([copy.skillId, copy.name, s.selectedSkillId, s.isDirty]).toEqual([10, "Skill 7 (Copy)", 10, true]);
    expect(copy.inventoryMutators[0]).toEqual({ itemId: 7, quantity: 3 });
    s.updateSkill(10, { inventoryMutators: copy.inventoryMutators.map(() => ({ itemId: 0, quantity: 0 })) });
    expect(t.skills.getState().rpgFile!.skills.find((k) => k.skillId === 7)!.inventoryMutators[0].itemId).toBe(7);
    expect(t.storage.get("rpg_editor_selected_id")).toBe("10");
  });

  it("shows only the skills of category \"Weapons\" whose name or id holds \"med\"", () => {
    const names: Record<number, [string, string]> = { 1: ["Medic Kit", "Weapons"], 2: ["Rifle", "Weapons"], 3: ["Medic", "Classes"], 4: ["Armed", "Weapons"] };
    const t = setup({});
    t.skills.getState().newRpgFile();
    for (const id of [1, 2, 3, 4]) {
      t.skills.getState().addSkill();
      t.skills.getState().updateSkill(id, { name: names[id][0], category: names[id][1] });
    }
    const shown = visibleSkillGroups(t.skills.getState().rpgFile, "Weapons", "MED");
    expect([...shown].map(([c, list]) => [c, list.map((s) => s.name)])).toEqual([["Weapons", ["Medic Kit", "Armed"]]]);
    expect([...visibleSkillGroups(t.skills.getState().rpgFile, null, "3").values()].flat().map((s) => s.skillId)).toEqual([3]);
  });

  it("restores the selection only when the same file is reopened, and loads the .itm and .veh beside it", async () => {
    const t = setup({ "/z/a.rpg": skillsFile([1, 2, 3]), "/z/b.RPG": skillsFile([1, 2, 3]), "/z/a.itm": itemsFile(), "/z/a.veh": vehiclesFile(2) });
    await t.skills.getState().loadRpgFile("/z/a.rpg");
    expect(t.skills.getState().itmFile!.items[0].name).toBe("Rifle");
    expect(t.skills.getState().vehFile!.vehicles).toHaveLength(2);
    t.skills.getState().setSelectedSkillId(2);
    await t.skills.getState().loadRpgFile("/z/a.rpg");
    expect(t.skills.getState().selectedSkillId).toBe(2);
    await t.skills.getState().loadRpgFile("/z/b.RPG");
    expect(t.skills.getState().selectedSkillId).toBeNull();
    expect(t.logError).not.toHaveBeenCalled();
  });

  it("saves the file text, clears the dirty mark and remembers the path; a failed load logs and changes nothing", async () => {
    const t = setup({ "/z/a.rpg": skillsFile([1]) });
    await t.skills.getState().loadRpgFile("/z/a.rpg");
    t.skills.getState().updateSkill(1, { price: 250 });
    await t.skills.getState().saveRpgFileAs();
    expect(t.skills.getState()).toMatchObject({ filePath: "/z/picked.rpg", isDirty: false });
    expect(t.disk.get("/z/picked.rpg")!.split(",")[2]).toBe("250");
    expect(t.storage.get("rpg_editor_last_path")).toBe("/z/picked.rpg");
    await t.skills.getState().loadRpgFile("/z/missing.rpg");
    expect(t.logError).toHaveBeenCalledWith("Failed to load RPG file:", expect.any(Error));
    expect(t.skills.getState().filePath).toBe("/z/picked.rpg");
  });
});

describe("vehicle editor store", () => {
  it("opening x.veh loads x.itm, and x.rpg into the skill store only while that store is empty", async () => {
    const files = { "/z/x.VEH": vehiclesFile(3), "/z/x.itm": itemsFile(), "/z/x.rpg": skillsFile([1, 2]), "/z/other.rpg": skillsFile([5]) };
    const t = setup(files);
    await t.vehicles.getState().loadVehFile("/z/x.VEH");
    expect(t.vehicles.getState().itmFile!.items[0].name).toBe("Rifle");
    expect(t.skills.getState().rpgFile!.skills.map((s) => s.skillId)).toEqual([1, 2]);

    const held = setup(files);
    await held.skills.getState().loadRpgFile("/z/other.rpg");
    await held.vehicles.getState().loadVehFile("/z/x.VEH");
    expect(held.skills.getState().filePath).toBe("/z/other.rpg");
    expect(held.logError).not.toHaveBeenCalled();
  });

  it("shows a renamed vehicle at once, its summary sprite now its roll graphic", async () => {
    const t = setup({ "/z/x.veh": vehiclesFile(2) });
    await t.vehicles.getState().loadVehFile("/z/x.veh");
    const roll = { ...(t.vehicles.getState().vehFile!.vehicles[0].spriteRoll as object), blobName: "tanks", blobId: "tank.zpk" };
    t.vehicles.getState().updateVehicle(1, { name: "Hover Tank", spriteRoll: roll });
    const s = t.vehicles.getState();
    expect(s.vehFile!.items[0]).toEqual({ id: 1, name: "Hover Tank", vehicleType: VehicleType.Car, spriteBlobName: "tanks", spriteBlobId: "tank.zpk" });
    expect(s.isDirty).toBe(true);
  });

  it("adds, duplicates with the smallest free id and deletes, keeping the selection sensible", async () => {
    const t = setup({ "/z/x.veh": vehiclesFile(3) });
    await t.vehicles.getState().loadVehFile("/z/x.veh");
    t.vehicles.getState().deleteVehicle(2);
    t.vehicles.getState().duplicateVehicle(3);
    expect(t.vehicles.getState().vehFile!.vehicles.map((v) => [v.id, v.name])).toEqual([[1, "New Car 1"], [3, "New Car 3"], [2, "New Car 3 (Copy)"]]);
    expect(t.vehicles.getState().selectedVehicleId).toBe(2);
    t.vehicles.getState().deleteVehicle(2);
    expect(t.vehicles.getState().selectedVehicleId).toBeNull();
    t.vehicles.getState().addVehicle(VehicleType.Computer);
    expect(t.vehicles.getState().vehFile!.vehicles.at(-1)).toMatchObject({ id: 2, type: VehicleType.Computer });
    t.vehicles.getState().setSoundVolume(3);
    expect(t.vehicles.getState().soundVolume).toBe(1);
    expect([...t.vehicles.getState().collapsedTreeGroups]).toEqual(["2", "3", "4", "5", "6"]);
  });

  it("auto-loads the level set's files and logs the one that fails", async () => {
    const level: LevelConfig = { lvl_file: "z.lvl", veh_file: "z.veh", itm_file: "gone.itm", rpg_file: "z.rpg", nws_file: "", lio_file: "" };
    const t = setup({ "/server/assets/z.veh": vehiclesFile(1), "/server/assets/z.rpg": skillsFile([4]) }, level);
    await t.vehicles.getState().autoLoadFromServerConfig();
    expect(t.vehicles.getState().filePath).toBe("/server/assets/z.veh");
    expect(t.skills.getState().rpgFile!.skills[0].skillId).toBe(4);
    expect(t.logError).toHaveBeenCalledWith("Failed to auto-load gone.itm:", expect.any(Error));
  });
});
