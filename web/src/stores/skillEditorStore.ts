// The skill editor's store: the zone's ".rpg" file with its item and vehicle files beside it,
// the selection, the list filter and the user's display names for item and vehicle ids. The
// item and vehicle editors load a zone's ".rpg" into it and read skill names from it.
import { createStore, type StoreApi } from "zustand/vanilla";
import { parseItemFile, type ItemFile } from "../formats/itm";
import { createSkill, groupSkillsByCategory, parseSkillFile, serializeSkillFile, type Skill, type SkillFile } from "../formats/rpg";
import { parseVehicleFile, type VehicleFile } from "../formats/veh";
import { autoLoadLevelSet, readNameMap, readStoredId, readText, restoredSelection, siblingPath, smallestFreeId, writeSetting, type EditorFileDeps } from "./editorFiles";

export const RPG_KEYS = {
  lastPath: "rpg_editor_last_path",
  selectedId: "rpg_editor_selected_id",
  itemMappings: "rpg_editor_item_mappings",
  vehMappings: "rpg_editor_veh_mappings",
} as const;

export interface SkillEditorState {
  rpgFile: SkillFile | null;
  filePath: string;
  isDirty: boolean;
  selectedSkillId: number | null;
  categoryFilter: string | null;
  searchQuery: string;
  itmFile: ItemFile | null;
  vehFile: VehicleFile | null;
  itemNameMappings: Record<string, string>;
  vehNameMappings: Record<string, string>;

  loadRpgFile(path?: string): Promise<void>;
  saveRpgFile(path?: string): Promise<void>;
  saveRpgFileAs(): Promise<void>;
  newRpgFile(): void;
  loadItmFile(path?: string): Promise<void>;
  loadVehFile(path?: string): Promise<void>;
  autoLoadFromServerConfig(): Promise<void>;
  updateSkill(id: number, changes: Partial<Skill>): void;
  addSkill(): void;
  deleteSkill(id: number): void;
  duplicateSkill(id: number): void;
  setSelectedSkillId(id: number | null): void;
  setCategoryFilter(category: string | null): void;
  setSearchQuery(query: string): void;
  setItemNameMapping(id: number, name: string): void;
  setVehNameMapping(id: number, name: string): void;
}

/** The skill groups the list shows: by category, only the chosen category, only skills whose name or id holds the search. */
export function visibleSkillGroups(file: SkillFile | null, category: string | null, search: string): Map<string, Skill[]> {
  const shown = new Map<string, Skill[]>();
  if (!file) return shown;
  const query = search.trim().toLowerCase();
  for (const [name, skills] of groupSkillsByCategory(file)) {
    if (category !== null && name !== category) continue;
    const matching = query === "" ? skills : skills.filter((s) => s.name.toLowerCase().includes(query) || String(s.skillId).includes(query));
    if (matching.length > 0) shown.set(name, matching);
  }
  return shown;
}

const copySkill = (skill: Skill): Skill => ({
  ...skill,
  inventoryMutators: skill.inventoryMutators.map((m) => ({ ...m })),
  _rawValues: [...(skill._rawValues ?? [])],
});

export function createSkillEditorStore(deps: EditorFileDeps): StoreApi<SkillEditorState> {
  return createStore<SkillEditorState>()((set, get) => {
    const setFile = (rpgFile: SkillFile, dirty = true) => set({ rpgFile, isDirty: dirty });
    const readFile = async <T,>(path: string, parse: (text: string, path: string) => T) => parse(await deps.readText(path), path);

    const writeTo = async (path: string) => {
      const file = get().rpgFile;
      if (!file) return;
      try {
        await deps.writeText(path, serializeSkillFile(file));
        set({ filePath: path, isDirty: false, rpgFile: { ...file, filePath: path } });
        writeSetting(deps.storage, RPG_KEYS.lastPath, path);
      } catch (err) {
        deps.logError("Failed to save RPG file:", err);
      }
    };
    const loadSibling = async (path: string, key: "itmFile" | "vehFile") => {
      if (get()[key] || !(await deps.fileExists(path).catch(() => false))) return;
      try {
        const file = key === "itmFile" ? await readFile(path, parseItemFile) : await readFile(path, parseVehicleFile);
        set({ [key]: file } as Partial<SkillEditorState>);
      } catch {
        // A missing sibling file is normal: the editor works without names.
      }
    };

    return {
      rpgFile: null,
      filePath: readText(deps.storage, RPG_KEYS.lastPath),
      isDirty: false,
      selectedSkillId: readStoredId(deps.storage, RPG_KEYS.selectedId),
      categoryFilter: null,
      searchQuery: "",
      itmFile: null,
      vehFile: null,
      itemNameMappings: readNameMap(deps.storage, RPG_KEYS.itemMappings),
      vehNameMappings: readNameMap(deps.storage, RPG_KEYS.vehMappings),

      async loadRpgFile(path) {
        const chosen = path ?? (await deps.pickOpen({ title: "Open RPG File (.rpg)", filterName: "RPG Files", extensions: ["rpg"], defaultPath: deps.serverAssetsFolder() ?? undefined }));
        if (!chosen) return;
        try {
          const rpgFile = await readFile(chosen, parseSkillFile);
          const selected = restoredSelection(deps.storage, RPG_KEYS, chosen, (id) => rpgFile.skills.some((s) => s.skillId === id));
          set({ rpgFile, filePath: chosen, isDirty: false, selectedSkillId: selected });
          writeSetting(deps.storage, RPG_KEYS.lastPath, chosen);
          writeSetting(deps.storage, RPG_KEYS.selectedId, selected === null ? null : String(selected));
        } catch (err) {
          deps.logError("Failed to load RPG file:", err);
          return;
        }
        await Promise.all([loadSibling(siblingPath(chosen, "itm"), "itmFile"), loadSibling(siblingPath(chosen, "veh"), "vehFile")]);
      },
      async saveRpgFile(path) {
        const target = path ?? (get().filePath || (await deps.pickSave({ title: "Save RPG File", filterName: "RPG Files", extensions: ["rpg"] })));
        if (target) await writeTo(target);
      },
      async saveRpgFileAs() {
        const target = await deps.pickSave({ title: "Save RPG File As", filterName: "RPG Files", extensions: ["rpg"], suggestedName: get().filePath || undefined });
        if (target) await writeTo(target);
      },
      newRpgFile() {
        set({ rpgFile: { skills: [], filePath: "" }, filePath: "", isDirty: false, selectedSkillId: null });
      },
      async loadItmFile(path) {
        const chosen = path ?? (await deps.pickOpen({ title: "Open ITM File (.itm)", filterName: "ITM Files", extensions: ["itm"], defaultPath: deps.serverAssetsFolder() ?? undefined }));
        if (!chosen) return;
        try {
          set({ itmFile: await readFile(chosen, parseItemFile) });
        } catch (err) {
          deps.logError("Failed to load ITM file:", err);
        }
      },
      async loadVehFile(path) {
        const chosen = path ?? (await deps.pickOpen({ title: "Open VEH File (.veh)", filterName: "VEH Files", extensions: ["veh"], defaultPath: deps.serverAssetsFolder() ?? undefined }));
        if (!chosen) return;
        try {
          set({ vehFile: await readFile(chosen, parseVehicleFile) });
        } catch (err) {
          deps.logError("Failed to load VEH file:", err);
        }
      },
      async autoLoadFromServerConfig() {
        await autoLoadLevelSet(deps, {
          rpg_file: async (path) => {
            const rpgFile = await readFile(path, parseSkillFile);
            const selected = restoredSelection(deps.storage, RPG_KEYS, path, (id) => rpgFile.skills.some((s) => s.skillId === id));
            set({ rpgFile, filePath: path, isDirty: false, selectedSkillId: selected });
            writeSetting(deps.storage, RPG_KEYS.lastPath, path);
          },
          itm_file: async (path) => set({ itmFile: await readFile(path, parseItemFile) }),
          veh_file: async (path) => set({ vehFile: await readFile(path, parseVehicleFile) }),
        });
      },

      updateSkill(id, changes) {
        const file = get().rpgFile;
        if (!file) return;
        setFile({ ...file, skills: file.skills.map((s) => (s.skillId === id ? { ...s, ...changes } : s)) });
        if (changes.skillId !== undefined && get().selectedSkillId === id) get().setSelectedSkillId(changes.skillId);
      },
      addSkill() {
        const file = get().rpgFile ?? { skills: [], filePath: "" };
        const skill = createSkill(file.skills);
        setFile({ ...file, skills: [...file.skills, skill] });
        get().setSelectedSkillId(skill.skillId);
      },
      deleteSkill(id) {
        const file = get().rpgFile;
        if (!file) return;
        setFile({ ...file, skills: file.skills.filter((s) => s.skillId !== id) });
        if (get().selectedSkillId === id) get().setSelectedSkillId(null);
      },
      duplicateSkill(id) {
        const file = get().rpgFile;
        const source = file?.skills.find((s) => s.skillId === id);
        if (!file || !source) return;
        const copy = { ...copySkill(source), skillId: smallestFreeId(file.skills.map((s) => s.skillId)), name: `${source.name} (Copy)` };
        setFile({ ...file, skills: [...file.skills, copy] });
        get().setSelectedSkillId(copy.skillId);
      },
      setSelectedSkillId(id) {
        set({ selectedSkillId: id });
        writeSetting(deps.storage, RPG_KEYS.selectedId, id === null ? null : String(id));
      },
      setCategoryFilter: (categoryFilter) => set({ categoryFilter }),
      setSearchQuery: (searchQuery) => set({ searchQuery }),
      setItemNameMapping(id, name) {
        const itemNameMappings = { ...get().itemNameMappings, [String(id)]: name };
        set({ itemNameMappings });
        writeSetting(deps.storage, RPG_KEYS.itemMappings, JSON.stringify(itemNameMappings));
      },
      setVehNameMapping(id, name) {
        const vehNameMappings = { ...get().vehNameMappings, [String(id)]: name };
        set({ vehNameMappings });
        writeSetting(deps.storage, RPG_KEYS.vehMappings, JSON.stringify(vehNameMappings));
      },
    };
  });
}

/** Gives the skill editor the zone's skill file, unless it already holds one. */
export async function loadSkillsIfEmpty(skills: StoreApi<SkillEditorState>, readText: (path: string) => Promise<string>, path: string): Promise<void> {
  if (skills.getState().rpgFile) return;
  const rpgFile = parseSkillFile(await readText(path), path);
  if (!skills.getState().rpgFile) skills.setState({ rpgFile, filePath: path, isDirty: false });
}
