// The level's interactive objects (.lio) being edited in the map viewer: entries, selection,
// overlay display and list filter. The level canvas and the palette panel both read it.
import { create } from "zustand";
import { LIOParser, LIO_TYPE_NAMES, LioType, type LioEntry, type LioGeneral, type LioTypeData } from "../formats/lio";
import { parseItemFile, type ItemFile } from "../formats/itm";
import { parseVehicleFile, type VehicleFile } from "../formats/veh";
import { parseSkillFile, type SkillFile } from "../formats/rpg";
import { dirnamePath, joinPath, readTextAt, writeTextAt } from "../services/fileAccess";

export const LIO_CFG_PATH_KEY = "lio_cfg_file_path";
export const ALL_LIO_TYPES: readonly number[] = Object.values(LioType);
const SMALL_SIZE = 16; // doors and switches sit on the 16-pixel grid
const LARGE_SIZE = 64;
const DUPLICATE_OFFSET = 32;

export interface CfgChoice {
  path: string;
  [key: string]: unknown;
}

/** The zone settings file keys that name the item, vehicle and skill files. */
export interface CfgFileKeys {
  itm_file?: string;
  veh_file?: string;
  rpg_file?: string;
}

export interface PanTarget {
  x: number;
  y: number;
  timestamp: number;
}

export interface LioFields {
  entries: LioEntry[];
  filePath: string | null;
  hasUnsavedChanges: boolean;
  itmFile: ItemFile | null;
  vehFile: VehicleFile | null;
  rpgFile: SkillFile | null;
  cfgFilePath: string | null;
  pendingCfgChoices: CfgChoice[] | null;
  selectedIds: number[];
  hoveredId: number | null;
  visible: boolean;
  visibleTypes: number[];
  opacity: number;
  searchTerm: string;
  filterType: number | null;
  panTarget: PanTarget | null;
}

export interface LioActions {
  loadFile(path: string): Promise<void>;
  saveFile(path?: string): Promise<void>;
  clear(): void;
  setItmFile(file: ItemFile | null): void;
  setVehFile(file: VehicleFile | null): void;
  setRpgFile(file: SkillFile | null): void;
  setCfgFilePath(path: string | null): void;
  setPendingCfgChoices(choices: CfgChoice[] | null): void;
  loadAssetsFromCfg(cfgPath: string, settings: CfgFileKeys): Promise<void>;
  setEntries(entries: LioEntry[]): void;
  addEntry(entry: LioEntry): void;
  updateEntry(id: number, fields: Partial<LioEntry>): void;
  updateEntryGeneral(id: number, fields: Partial<LioGeneral>): void;
  updateEntryTypeData(id: number, fields: Partial<LioTypeData>): void;
  deleteEntry(id: number): void;
  deleteEntries(ids: number[]): void;
  createEntry(type: number, x: number, y: number, name?: string): LioEntry;
  duplicateEntry(id: number): LioEntry | null;
  setSelection(ids: number[]): void;
  addToSelection(id: number): void;
  removeFromSelection(id: number): void;
  toggleSelection(id: number): void;
  selectAll(): void;
  clearSelection(): void;
  setHoveredId(id: number | null): void;
  setVisible(visible: boolean): void;
  toggleVisible(): void;
  setTypeVisible(type: number, visible: boolean): void;
  toggleTypeVisible(type: number): void;
  setAllTypesVisible(visible: boolean): void;
  setOpacity(opacity: number): void;
  setSearchTerm(term: string): void;
  setFilterType(type: number | null): void;
  moveSelectedBy(dx: number, dy: number): void;
  resizeSelectedBy(dw: number, dh: number): void;
  getEntryById(id: number): LioEntry | undefined;
  getEntriesByType(type: number): LioEntry[];
  getFilteredEntries(): LioEntry[];
  getNextId(): number;
  panToEntry(id: number): void;
  clearPanTarget(): void;
}

export type LioState = LioFields & LioActions;

/** "Door", "Warpfield", ...; "Unknown" for a kind without a name. */
export function lioTypeDisplayName(type: number): string {
  const name = LIO_TYPE_NAMES[type];
  return name ? name[0].toUpperCase() + name.slice(1) : "Unknown";
}

function readStoredCfgPath(): string | null {
  try {
    return localStorage.getItem(LIO_CFG_PATH_KEY);
  } catch {
    return null;
  }
}

export function initialLioFields(): LioFields {
  return {
    entries: [],
    filePath: null,
    hasUnsavedChanges: false,
    itmFile: null,
    vehFile: null,
    rpgFile: null,
    cfgFilePath: readStoredCfgPath(),
    pendingCfgChoices: null,
    selectedIds: [],
    hoveredId: null,
    visible: true,
    visibleTypes: [...ALL_LIO_TYPES],
    opacity: 0.6,
    searchTerm: "",
    filterType: null,
    panTarget: null,
  };
}

const clamp01 = (v: number) => Math.min(1, Math.max(0, Number.isFinite(v) ? v : 0));

export function createLioStore() {
  return create<LioState>()((set, get) => {
    const mapEntries = (ids: ReadonlySet<number>, change: (e: LioEntry) => LioEntry) =>
      set((s) => ({
        entries: s.entries.map((e) => (ids.has(e.general.id) ? change(e) : e)),
        hasUnsavedChanges: true,
      }));
    const appendSelected = (entry: LioEntry) =>
      set((s) => ({ entries: [...s.entries, entry], selectedIds: [entry.general.id], hasUnsavedChanges: true }));

    return {
      ...initialLioFields(),

      async loadFile(path) {
        try {
          const entries = LIOParser.parse(await readTextAt(path));
          set({ entries, filePath: path, selectedIds: [], hasUnsavedChanges: false });
          console.log(`Loaded ${entries.length} LIO entries from ${path}`);
        } catch (err) {
          console.error("Failed to load LIO file:", err);
          throw err;
        }
      },

      async saveFile(path) {
        const target = path ?? get().filePath;
        try {
          if (!target) throw new Error("No file path specified");
          const { entries } = get();
          await writeTextAt(target, LIOParser.serialize(entries));
          set({ filePath: target, hasUnsavedChanges: false });
          console.log(`Saved ${entries.length} LIO entries to ${target}`);
        } catch (err) {
          console.error("Failed to save LIO file:", err);
          throw err;
        }
      },

      clear: () => set({ entries: [], filePath: null, selectedIds: [], hoveredId: null, hasUnsavedChanges: false }),

      setItmFile: (itmFile) => set({ itmFile }),
      setVehFile: (vehFile) => set({ vehFile }),
      setRpgFile: (rpgFile) => set({ rpgFile }),
      setCfgFilePath(cfgFilePath) {
        try {
          if (cfgFilePath) localStorage.setItem(LIO_CFG_PATH_KEY, cfgFilePath);
          else localStorage.removeItem(LIO_CFG_PATH_KEY);
        } catch {
          // storage unavailable: the choice still holds for this page
        }
        set({ cfgFilePath });
      },
      setPendingCfgChoices: (pendingCfgChoices) => set({ pendingCfgChoices }),

      async loadAssetsFromCfg(cfgPath, settings) {
        get().setCfgFilePath(cfgPath);
        let folder: string;
        try {
          folder = await dirnamePath(cfgPath);
        } catch (err) {
          console.warn("[LioStore] Failed to load assets from cfg:", err);
          return;
        }
        const loadOne = async (
          label: "ITM" | "VEH" | "RPG",
          fileName: string | undefined,
          apply: (text: string, path: string) => number,
          what: string,
        ) => {
          if (!fileName) return;
          try {
            const path = await joinPath(folder, fileName);
            const count = apply(await readTextAt(path), path);
            console.log(`[LioStore] Loaded ${count} ${label} ${what} from cfg: ${path}`);
          } catch (err) {
            console.warn(`[LioStore] Failed to load ${label} from cfg:`, err);
          }
        };
        await loadOne("ITM", settings.itm_file, (text, path) => {
          const itmFile = parseItemFile(text, path);
          set({ itmFile });
          return itmFile.items.length;
        }, "items");
        await loadOne("VEH", settings.veh_file, (text, path) => {
          const vehFile = parseVehicleFile(text, path);
          set({ vehFile });
          return vehFile.vehicles.length;
        }, "vehicles");
        await loadOne("RPG", settings.rpg_file, (text, path) => {
          const rpgFile = parseSkillFile(text, path);
          set({ rpgFile });
          return rpgFile.skills.length;
        }, "skills");
      },

      setEntries: (entries) => set({ entries, hasUnsavedChanges: true }),
      addEntry: (entry) => set((s) => ({ entries: [...s.entries, entry], hasUnsavedChanges: true })),
      updateEntry: (id, fields) => mapEntries(new Set([id]), (e) => ({ ...e, ...fields })),
      updateEntryGeneral(id, fields) {
        mapEntries(new Set([id]), (e) => ({ ...e, general: { ...e.general, ...fields } }));
        const newId = fields.id;
        if (newId !== undefined && newId !== id) {
          set((s) => ({
            selectedIds: s.selectedIds.map((sel) => (sel === id ? newId : sel)),
            hoveredId: s.hoveredId === id ? newId : s.hoveredId,
          }));
        }
      },
      updateEntryTypeData: (id, fields) =>
        mapEntries(new Set([id]), (e) => ({ ...e, typeData: { ...e.typeData, ...fields } })),
      deleteEntry: (id) => get().deleteEntries([id]),
      deleteEntries(ids) {
        const gone = new Set(ids);
        set((s) => ({
          entries: s.entries.filter((e) => !gone.has(e.general.id)),
          selectedIds: s.selectedIds.filter((id) => !gone.has(id)),
          hoveredId: s.hoveredId !== null && gone.has(s.hoveredId) ? null : s.hoveredId,
          hasUnsavedChanges: true,
        }));
      },

      createEntry(type, x, y, name) {
        const id = LIOParser.getNextId(get().entries);
        const label = name ?? `New ${LIO_TYPE_NAMES[type] ?? "unknown"} ${id}`;
        const onGrid = type === LioType.Door || type === LioType.Switch;
        const size = onGrid ? SMALL_SIZE : LARGE_SIZE;
        const snap = (v: number) => (onGrid ? Math.round(v / SMALL_SIZE) * SMALL_SIZE : v);
        const entry = LIOParser.createEntry(type, id, label, snap(x), snap(y), size, size);
        appendSelected(entry);
        return entry;
      },

      duplicateEntry(id) {
        const source = get().getEntryById(id);
        if (!source) return null;
        const copy: LioEntry = structuredClone(source);
        copy.general = {
          ...copy.general,
          id: LIOParser.getNextId(get().entries),
          name: `${source.general.name} Copy`,
          offsetX: source.general.offsetX + DUPLICATE_OFFSET,
          offsetY: source.general.offsetY + DUPLICATE_OFFSET,
        };
        copy.rawLine = "";
        appendSelected(copy);
        return copy;
      },

      setSelection: (ids) => set({ selectedIds: [...new Set(ids)] }),
      addToSelection: (id) =>
        set((s) => (s.selectedIds.includes(id) ? s : { selectedIds: [...s.selectedIds, id] })),
      removeFromSelection: (id) => set((s) => ({ selectedIds: s.selectedIds.filter((x) => x !== id) })),
      toggleSelection: (id) =>
        set((s) => ({
          selectedIds: s.selectedIds.includes(id) ? s.selectedIds.filter((x) => x !== id) : [...s.selectedIds, id],
        })),
      selectAll: () => set((s) => ({ selectedIds: s.entries.map((e) => e.general.id) })),
      clearSelection: () => set({ selectedIds: [] }),
      setHoveredId: (hoveredId) => set({ hoveredId }),

      setVisible: (visible) => set({ visible }),
      toggleVisible: () => set((s) => ({ visible: !s.visible })),
      setTypeVisible: (type, visible) =>
        set((s) => {
          const others = s.visibleTypes.filter((t) => t !== type);
          return { visibleTypes: visible ? ALL_LIO_TYPES.filter((t) => t === type || others.includes(t)) : others };
        }),
      toggleTypeVisible: (type) => get().setTypeVisible(type, !get().visibleTypes.includes(type)),
      setAllTypesVisible: (visible) => set({ visibleTypes: visible ? [...ALL_LIO_TYPES] : [] }),
      setOpacity: (opacity) => set({ opacity: clamp01(opacity) }),
      setSearchTerm: (searchTerm) => set({ searchTerm }),
      setFilterType: (filterType) => set({ filterType }),

      moveSelectedBy(dx, dy) {
        const selected = new Set(get().selectedIds);
        if (selected.size === 0) return;
        mapEntries(selected, (e) => ({
          ...e,
          general: { ...e.general, offsetX: e.general.offsetX + dx, offsetY: e.general.offsetY + dy },
        }));
      },
      resizeSelectedBy(dw, dh) {
        const selected = new Set(get().selectedIds);
        if (selected.size === 0) return;
        mapEntries(selected, (e) => ({
          ...e,
          general: {
            ...e.general,
            width: Math.max(1, e.general.width + dw),
            height: Math.max(1, e.general.height + dh),
          },
        }));
      },

      getEntryById: (id) => get().entries.find((e) => e.general.id === id),
      getEntriesByType: (type) => get().entries.filter((e) => e.general.type === type),
      getFilteredEntries() {
        const { entries, filterType, visibleTypes, searchTerm } = get();
        const term = searchTerm.trim().toLowerCase();
        return entries.filter((e) => {
          const g = e.general;
          if (filterType !== null && g.type !== filterType) return false;
          if (!visibleTypes.includes(g.type)) return false;
          if (!term) return true;
          return (g.name ?? "").toLowerCase().includes(term) || String(g.id).includes(term);
        });
      },
      getNextId: () => LIOParser.getNextId(get().entries),

      panToEntry(id) {
        const entry = get().getEntryById(id);
        if (!entry) return;
        set({ panTarget: { x: entry.general.offsetX, y: entry.general.offsetY, timestamp: Date.now() } });
      },
      clearPanTarget: () => set({ panTarget: null }),
    };
  });
}

export const lioStore = createLioStore();

/** The object store as a React hook (the store itself is one). */
export const useLioStore = lioStore;
