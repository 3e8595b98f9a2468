// The item editor's store: the zone's ".itm" file with its ".veh" beside it, the selection,
// undo and redo of item edits, the tree's search and open groups, the view mode and the grid's
// filters. Opening an ".itm" also fills the skill editor's store with the ".rpg" beside it.
import { createStore, type StoreApi } from "zustand/vanilla";
import { createItem, ItemType, parseItemFile, serializeItemFile, type Item, type ItemFile, type ItemGraphic } from "../formats/itm";
import { parseVehicleFile, type VehicleFile } from "../formats/veh";
import { autoLoadLevelSet, readStoredId, readText, restoredSelection, siblingPath, smallestFreeId, writeSetting, type EditorFileDeps } from "./editorFiles";
import { loadSkillsIfEmpty, type SkillEditorState } from "./skillEditorStore";

export const ITM_KEYS = {
  lastPath: "itm_editor_last_path",
  selectedId: "itm_editor_selected_id",
  viewMode: "itm_editor_view_mode",
  recentFiles: "itm_editor_recent_files",
} as const;

export const UNDO_LIMIT = 100;
export const UNDO_MERGE_MS = 500;
export const RECENT_LIMIT = 10;

export type ItemViewMode = "detail" | "grid" | "simple";

export interface UndoEntry {
  itemId: number;
  before: Item;
  after: Item;
  timestamp: number;
  fieldKeys: string[];
  /** `after` is still the live item (later edits of the same step change it). */
  afterIsLive: boolean;
}

export interface ItemEditorState {
  itmFile: ItemFile | null;
  filePath: string;
  isDirty: boolean;
  vehFile: VehicleFile | null;
  selectedItemId: number | null;
  itemUndoStack: UndoEntry[];
  itemRedoStack: UndoEntry[];
  searchTerm: string;
  collapsedSections: Set<string>;
  /** Tree groups shown open. */
  collapsedTreeGroups: Set<string>;
  storeFilter: boolean;
  viewMode: ItemViewMode;
  gridTypeFilter: number | null;
  gridSearchTerm: string;
  recentFiles: string[];

  loadItmFile(path?: string): Promise<void>;
  saveItmFile(path?: string): Promise<void>;
  saveItmFileAs(): Promise<void>;
  newItmFile(): void;
  loadVehFile(path?: string): Promise<void>;
  autoLoadFromServerConfig(): Promise<void>;
  selectItem(id: number | null): void;
  updateItem(id: number, changes: Partial<Item>): void;
  addItem(kind: number): void;
  deleteItem(id: number): void;
  duplicateItem(id: number): void;
  itemUndo(): void;
  itemRedo(): void;
  setSearchTerm(term: string): void;
  toggleSection(id: string): void;
  collapseAllSections(ids: string[]): void;
  expandAllSections(): void;
  toggleTreeGroup(key: string): void;
  setStoreFilter(on: boolean): void;
  setViewMode(mode: ItemViewMode): void;
  setGridTypeFilter(kind: number | null): void;
  setGridSearchTerm(term: string): void;
}

/** A typed weight ("2.5") as stored (2500); undefined when the text is not a number. */
export function weightFromText(text: string): number | undefined {
  const t = text.trim();
  if (!/^[-+]?(\d+\.?\d*|\.\d+)$/.test(t)) return undefined;
  return Math.round(Number(t) * 1000);
}

export const weightText = (stored: number) => String(Math.round(stored) / 1000);

/** Writes one committed cell value into every selected cell of the column (or the one cell). */
export function commitCells(cellIds: readonly number[], field: string, value: unknown, update: (id: number, changes: Partial<Item>) => void): void {
  for (const id of cellIds) update(id, { [field]: value });
}

const copyItem = (item: Item): Item => structuredClone(item);
const changedKeys = (changes: Partial<Item>) => Object.keys(changes).sort();
const sameKeys = (a: string[], b: string[]) => a.length === b.length && a.every((k, i) => k === b[i]);

function readViewMode(value: string): ItemViewMode {
  return value === "grid" || value === "simple" ? value : "detail";
}

function readRecent(text: string): string[] {
  try {
    const raw: unknown = JSON.parse(text || "[]");
    return Array.isArray(raw) ? raw.filter((p): p is string => typeof p === "string").slice(0, RECENT_LIMIT) : [];
  } catch {
    return [];
  }
}

export interface ItemEditorDeps extends EditorFileDeps {
  skills: StoreApi<SkillEditorState>;
  now(): number;
}

export function createItemEditorStore(deps: ItemEditorDeps): StoreApi<ItemEditorState> {
  return createStore<ItemEditorState>()((set, get) => {
    const replaceItem = (item: Item) => {
      const file = get().itmFile;
      if (!file) return;
      set({ itmFile: { ...file, items: file.items.map((i) => (i.id === item.id ? item : i)) }, isDirty: true });
    };
    const setItems = (items: Item[]) => {
      const file = get().itmFile ?? { items: [], filePath: "" };
      set({ itmFile: { ...file, items }, isDirty: true });
    };
    const writeTo = async (path: string) => {
      const file = get().itmFile;
      if (!file) return;
      try {
        await deps.writeText(path, serializeItemFile(file));
        set({ filePath: path, isDirty: false, itmFile: { ...file, filePath: path } });
        writeSetting(deps.storage, ITM_KEYS.lastPath, path);
      } catch (err) {
        deps.logError("Failed to save ITM file:", err);
      }
    };
    const openItm = async (path: string) => {
      const itmFile = parseItemFile(await deps.readText(path), path);
      const selected = restoredSelection(deps.storage, ITM_KEYS, path, (id) => itmFile.items.some((i) => i.id === id));
      const recentFiles = [path, ...get().recentFiles.filter((p) => p !== path)].slice(0, RECENT_LIMIT);
      set({ itmFile, filePath: path, isDirty: false, selectedItemId: selected, itemUndoStack: [], itemRedoStack: [], recentFiles });
      writeSetting(deps.storage, ITM_KEYS.lastPath, path);
      writeSetting(deps.storage, ITM_KEYS.selectedId, selected === null ? null : String(selected));
      writeSetting(deps.storage, ITM_KEYS.recentFiles, JSON.stringify(recentFiles));
    };
    const present = (path: string) => deps.fileExists(path).catch(() => false);
    const pickOpen = (title: string, filterName: string, extension: string) =>
      deps.pickOpen({ title, filterName, extensions: [extension], defaultPath: deps.serverAssetsFolder() ?? undefined });
    /** The top undo entry's `after` made a copy, so later edits start a step of their own. */
    const freezeTop = (stack: UndoEntry[]) =>
      stack.length > 0 && stack[stack.length - 1].afterIsLive
        ? [...stack.slice(0, -1), { ...stack[stack.length - 1], after: copyItem(stack[stack.length - 1].after), afterIsLive: false }]
        : stack;

    return {
      itmFile: null,
      filePath: readText(deps.storage, ITM_KEYS.lastPath),
      isDirty: false,
      vehFile: null,
      selectedItemId: readStoredId(deps.storage, ITM_KEYS.selectedId),
      itemUndoStack: [],
      itemRedoStack: [],
      searchTerm: "",
      collapsedSections: new Set(),
      collapsedTreeGroups: new Set(),
      storeFilter: false,
      viewMode: readViewMode(readText(deps.storage, ITM_KEYS.viewMode)),
      gridTypeFilter: null,
      gridSearchTerm: "",
      recentFiles: readRecent(readText(deps.storage, ITM_KEYS.recentFiles)),

      async loadItmFile(path) {
        const chosen = path ?? (await pickOpen("Open ITM File (.itm)", "ITM Files", "itm"));
        if (!chosen) return;
        try {
          await openItm(chosen);
        } catch (err) {
          deps.logError("Failed to load ITM file:", err);
          return;
        }
        const vehPath = siblingPath(chosen, "veh");
        const rpgPath = siblingPath(chosen, "rpg");
        await Promise.all([
          (async () => {
            if (await present(vehPath)) set({ vehFile: parseVehicleFile(await deps.readText(vehPath), vehPath) });
          })().catch(() => {}),
          (async () => {
            if (!deps.skills.getState().rpgFile && (await present(rpgPath))) await deps.skills.getState().loadRpgFile(rpgPath);
          })().catch(() => {}),
        ]);
      },
      async saveItmFile(path) {
        const target = path ?? (get().filePath || (await deps.pickSave({ title: "Save ITM File", filterName: "ITM Files", extensions: ["itm"] })));
        if (target) await writeTo(target);
      },
      async saveItmFileAs() {
        const target = await deps.pickSave({ title: "Save ITM File As", filterName: "ITM Files", extensions: ["itm"], suggestedName: get().filePath || undefined });
        if (target) await writeTo(target);
      },
      newItmFile() {
        set({ itmFile: { items: [], filePath: "" }, filePath: "", isDirty: false, selectedItemId: null, itemUndoStack: [], itemRedoStack: [] });
      },
      async loadVehFile(path) {
        const chosen = path ?? (await pickOpen("Open VEH File (.veh)", "VEH Files", "veh"));
        if (!chosen) return;
        try {
          set({ vehFile: parseVehicleFile(await deps.readText(chosen), chosen) });
        } catch (err) {
          deps.logError("Failed to load VEH file:", err);
        }
      },
      async autoLoadFromServerConfig() {
        await autoLoadLevelSet(deps, {
          itm_file: openItm,
          veh_file: async (path) => set({ vehFile: parseVehicleFile(await deps.readText(path), path) }),
          rpg_file: (path) => loadSkillsIfEmpty(deps.skills, deps.readText, path),
        });
      },

      selectItem(id) {
        set({ selectedItemId: id });
        writeSetting(deps.storage, ITM_KEYS.selectedId, id === null ? null : String(id));
      },
      updateItem(id, changes) {
        const current = get().itmFile?.items.find((i) => i.id === id);
        if (!current) return;
        const next: Item = { ...current, ...changes };
        if (changes.iconGraphic && current.itemType !== ItemType.Nested) {
          const icon = next.iconGraphic as ItemGraphic;
          Object.assign(next, { graphicBlobName: icon.blobName, graphicBlobId: icon.blobId, graphicHue: icon.hue, graphicSaturation: icon.saturation, graphicValue: icon.value });
        }
        const now = deps.now();
        const keys = changedKeys(changes);
        let stack = get().itemUndoStack;
        const top = stack[stack.length - 1];
        if (top && top.afterIsLive && top.itemId === id && now - top.timestamp < UNDO_MERGE_MS && sameKeys(top.fieldKeys, keys)) {
          stack = [...stack.slice(0, -1), { ...top, after: next, timestamp: now }];
        } else {
          stack = [...freezeTop(stack), { itemId: id, before: copyItem(current), after: next, timestamp: now, fieldKeys: keys, afterIsLive: true }];
        }
        replaceItem(next);
        set({ itemUndoStack: stack.slice(-UNDO_LIMIT), itemRedoStack: [] });
      },
      addItem(kind) {
        const items = get().itmFile?.items ?? [];
        const item = createItem(kind, items);
        setItems([...items, item]);
        get().selectItem(item.id);
      },
      deleteItem(id) {
        const file = get().itmFile;
        if (!file) return;
        setItems(file.items.filter((i) => i.id !== id));
        if (get().selectedItemId === id) get().selectItem(null);
      },
      duplicateItem(id) {
        const file = get().itmFile;
        const source = file?.items.find((i) => i.id === id);
        if (!file || !source) return;
        const copy: Item = { ...copyItem(source), id: smallestFreeId(file.items.map((i) => i.id)), name: `${source.name} (Copy)` };
        setItems([...file.items, copy]);
        get().selectItem(copy.id);
      },
      itemUndo() {
        const stack = freezeTop(get().itemUndoStack);
        const entry = stack[stack.length - 1];
        if (!entry) return;
        replaceItem(copyItem(entry.before));
        set({ itemUndoStack: stack.slice(0, -1), itemRedoStack: [...get().itemRedoStack, entry] });
      },
      itemRedo() {
        const redo = get().itemRedoStack;
        const entry = redo[redo.length - 1];
        if (!entry) return;
        replaceItem(copyItem(entry.after));
        set({ itemRedoStack: redo.slice(0, -1), itemUndoStack: [...get().itemUndoStack, entry].slice(-UNDO_LIMIT) });
      },
      setSearchTerm: (searchTerm) => set({ searchTerm }),
      toggleSection(id) {
        const next = new Set(get().collapsedSections);
        if (!next.delete(id)) next.add(id);
        set({ collapsedSections: next });
      },
      collapseAllSections: (ids) => set({ collapsedSections: new Set(ids) }),
      expandAllSections: () => set({ collapsedSections: new Set() }),
      toggleTreeGroup(key) {
        const next = new Set(get().collapsedTreeGroups);
        if (!next.delete(key)) next.add(key);
        set({ collapsedTreeGroups: next });
      },
      setStoreFilter: (storeFilter) => set({ storeFilter }),
      setViewMode(viewMode) {
        set({ viewMode });
        writeSetting(deps.storage, ITM_KEYS.viewMode, viewMode);
      },
      setGridTypeFilter: (gridTypeFilter) => set({ gridTypeFilter }),
      setGridSearchTerm: (gridSearchTerm) => set({ gridSearchTerm }),
    };
  });
}
