// The vehicle editor's store: the zone's ".veh" file with its ".itm" beside it, the selection,
// the tree's search and open groups, the closed sections and the sound preview settings.
// Opening a ".veh" also fills the skill editor's store with the ".rpg" beside it when empty.
import { createStore, type StoreApi } from "zustand/vanilla";
import { parseItemFile, type ItemFile } from "../formats/itm";
import { createVehicle, parseVehicleFile, serializeVehicleFile, type Vehicle, type VehicleFile, type VehicleGraphic, type VehicleSummary } from "../formats/veh";
import { autoLoadLevelSet, readStoredId, readText, restoredSelection, siblingPath, smallestFreeId, writeSetting, type EditorFileDeps } from "./editorFiles";
import { loadSkillsIfEmpty, type SkillEditorState } from "./skillEditorStore";

export const VEH_KEYS = { lastPath: "veh_editor_last_path", selectedId: "veh_editor_selected_id" } as const;
export const VEHICLE_KINDS = ["2", "3", "4", "5", "6"] as const;

export interface VehicleEditorState {
  vehFile: VehicleFile | null;
  filePath: string;
  isDirty: boolean;
  itmFile: ItemFile | null;
  selectedVehicleId: number | null;
  searchTerm: string;
  collapsedSections: Set<string>;
  /** Kinds whose tree group is closed. */
  collapsedTreeGroups: Set<string>;
  soundVolume: number;
  soundAutoPlayOnBrowse: boolean;

  loadVehFile(path?: string): Promise<void>;
  saveVehFile(path?: string): Promise<void>;
  saveVehFileAs(): Promise<void>;
  newVehFile(): void;
  loadItmFile(path?: string): Promise<void>;
  autoLoadFromServerConfig(): Promise<void>;
  selectVehicle(id: number | null): void;
  updateVehicle(id: number, changes: Partial<Vehicle>): void;
  addVehicle(kind: number): void;
  deleteVehicle(id: number): void;
  duplicateVehicle(id: number): void;
  setSearchTerm(term: string): void;
  setSoundVolume(volume: number): void;
  setSoundAutoPlayOnBrowse(on: boolean): void;
  toggleSection(id: string): void;
  collapseAllSections(ids: string[]): void;
  expandAllSections(): void;
  toggleTreeGroup(kind: string): void;
}

/** The tree's summary of a vehicle: id, name, kind and its roll graphic. */
export function editorSummary(v: Vehicle): VehicleSummary {
  const roll = v.spriteRoll as VehicleGraphic | undefined;
  const summary: VehicleSummary = { id: v.id, name: v.name, vehicleType: v.type };
  if (roll?.blobName) Object.assign(summary, { spriteBlobName: roll.blobName, spriteBlobId: roll.blobId });
  return summary;
}

export interface VehicleEditorDeps extends EditorFileDeps {
  skills: StoreApi<SkillEditorState>;
}

export function createVehicleEditorStore(deps: VehicleEditorDeps): StoreApi<VehicleEditorState> {
  return createStore<VehicleEditorState>()((set, get) => {
    const changed = (vehicles: Vehicle[]) => {
      const file = get().vehFile ?? { vehicles: [], filePath: "", items: [] };
      set({ vehFile: { ...file, vehicles, items: vehicles.map(editorSummary) }, isDirty: true });
    };
    const writeTo = async (path: string) => {
      const file = get().vehFile;
      if (!file) return;
      try {
        await deps.writeText(path, serializeVehicleFile(file));
        set({ filePath: path, isDirty: false, vehFile: { ...file, filePath: path } });
        writeSetting(deps.storage, VEH_KEYS.lastPath, path);
      } catch (err) {
        deps.logError("Failed to save VEH file:", err);
      }
    };
    const openVeh = async (path: string) => {
      const vehFile = parseVehicleFile(await deps.readText(path), path);
      const selected = restoredSelection(deps.storage, VEH_KEYS, path, (id) => vehFile.vehicles.some((v) => v.id === id));
      set({ vehFile, filePath: path, isDirty: false, selectedVehicleId: selected });
      writeSetting(deps.storage, VEH_KEYS.lastPath, path);
      writeSetting(deps.storage, VEH_KEYS.selectedId, selected === null ? null : String(selected));
    };
    const skillFileBeside = async (path: string) => {
      const skills = deps.skills.getState();
      if (skills.rpgFile) return;
      await skills.loadRpgFile(path);
    };

    return {
      vehFile: null,
      filePath: readText(deps.storage, VEH_KEYS.lastPath),
      isDirty: false,
      itmFile: null,
      selectedVehicleId: readStoredId(deps.storage, VEH_KEYS.selectedId),
      searchTerm: "",
      collapsedSections: new Set(),
      collapsedTreeGroups: new Set(VEHICLE_KINDS),
      soundVolume: 0.5,
      soundAutoPlayOnBrowse: true,

      async loadVehFile(path) {
        const chosen = path ?? (await deps.pickOpen({ title: "Open VEH File (.veh)", filterName: "VEH Files", extensions: ["veh"], defaultPath: deps.serverAssetsFolder() ?? undefined }));
        if (!chosen) return;
        try {
          await openVeh(chosen);
        } catch (err) {
          deps.logError("Failed to load VEH file:", err);
          return;
        }
        // Files beside it are optional: a missing or unreadable one is passed over silently.
        const itmPath = siblingPath(chosen, "itm");
        const rpgPath = siblingPath(chosen, "rpg");
        const present = (path: string) => deps.fileExists(path).catch(() => false);
        await Promise.all([
          (async () => {
            if (await present(itmPath)) set({ itmFile: parseItemFile(await deps.readText(itmPath), itmPath) });
          })().catch(() => {}),
          (async () => {
            if (await present(rpgPath)) await skillFileBeside(rpgPath);
          })().catch(() => {}),
        ]);
      },
      async saveVehFile(path) {
        const target = path ?? (get().filePath || (await deps.pickSave({ title: "Save VEH File", filterName: "VEH Files", extensions: ["veh"] })));
        if (target) await writeTo(target);
      },
      async saveVehFileAs() {
        const target = await deps.pickSave({ title: "Save VEH File As", filterName: "VEH Files", extensions: ["veh"], suggestedName: get().filePath || undefined });
        if (target) await writeTo(target);
      },
      newVehFile() {
        set({ vehFile: { vehicles: [], filePath: "", items: [] }, filePath: "", isDirty: false, selectedVehicleId: null });
      },
      async loadItmFile(path) {
        const chosen = path ?? (await deps.pickOpen({ title: "Open ITM File (.itm)", filterName: "ITM Files", extensions: ["itm"], defaultPath: deps.serverAssetsFolder() ?? undefined }));
        if (!chosen) return;
        try {
          set({ itmFile: parseItemFile(await deps.readText(chosen), chosen) });
        } catch (err) {
          deps.logError("Failed to load ITM file:", err);
        }
      },
      async autoLoadFromServerConfig() {
        await autoLoadLevelSet(deps, {
          veh_file: openVeh,
          itm_file: async (path) => set({ itmFile: parseItemFile(await deps.readText(path), path) }),
          rpg_file: (path) => loadSkillsIfEmpty(deps.skills, deps.readText, path),
        });
      },

      selectVehicle(id) {
        set({ selectedVehicleId: id });
        writeSetting(deps.storage, VEH_KEYS.selectedId, id === null ? null : String(id));
      },
      updateVehicle(id, changes) {
        const file = get().vehFile;
        if (!file) return;
        changed(file.vehicles.map((v) => (v.id === id ? ({ ...v, ...changes } as Vehicle) : v)));
        if (changes.id !== undefined && get().selectedVehicleId === id) get().selectVehicle(changes.id);
      },
      addVehicle(kind) {
        const vehicles = get().vehFile?.vehicles ?? [];
        const vehicle = createVehicle(kind, vehicles);
        changed([...vehicles, vehicle]);
        get().selectVehicle(vehicle.id);
      },
      deleteVehicle(id) {
        const file = get().vehFile;
        if (!file) return;
        changed(file.vehicles.filter((v) => v.id !== id));
        if (get().selectedVehicleId === id) get().selectVehicle(null);
      },
      duplicateVehicle(id) {
        const file = get().vehFile;
        const source = file?.vehicles.find((v) => v.id === id);
        if (!file || !source) return;
        const copy: Vehicle = { ...structuredClone(source), id: smallestFreeId(file.vehicles.map((v) => v.id)), name: `${source.name} (Copy)` };
        changed([...file.vehicles, copy]);
        get().selectVehicle(copy.id);
      },
      setSearchTerm: (searchTerm) => set({ searchTerm }),
      setSoundVolume: (volume) => Number.isFinite(volume) && set({ soundVolume: Math.min(1, Math.max(0, volume)) }),
      setSoundAutoPlayOnBrowse: (soundAutoPlayOnBrowse) => set({ soundAutoPlayOnBrowse }),
      toggleSection(id) {
        const next = new Set(get().collapsedSections);
        if (!next.delete(id)) next.add(id);
        set({ collapsedSections: next });
      },
      collapseAllSections: (ids) => set({ collapsedSections: new Set(ids) }),
      expandAllSections: () => set({ collapsedSections: new Set() }),
      toggleTreeGroup(kind) {
        const next = new Set(get().collapsedTreeGroups);
        if (!next.delete(kind)) next.add(kind);
        set({ collapsedTreeGroups: next });
      },
    };
  });
}
