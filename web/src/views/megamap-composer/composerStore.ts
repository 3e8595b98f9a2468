// The composer's state and actions: folders, scan, pieces with their undo history, measuring after
// each change, build, recipes and presets. The worker and the files are reached through deps.
import { createStore, type StoreApi } from "zustand/vanilla";
import { FLOOR_SWAPS_JSON, LVB_CANONICAL_JSON, PRESETS, UNDO_LIMIT } from "../../megamap/megamapTables";
import type { BuildResult, FullMeasure, LayoutMeasure, MapSummary, Overlap, Piece } from "../../megamap/megamapTypes";
import { createMegamapClient, type AssetProvider, type MegamapClient, type WorkerLike } from "../../megamap/protocol";
import {
  autoTrim,
  cfgValue,
  cutToSheet,
  freeSpot,
  nudge,
  outputFiles,
  outputNameProblem,
  pairSourceMaps,
  pieceHeight,
  pieceOf,
  pieceWidth,
  pushHistory,
  recipeOf,
  trimSuggestion,
  validateRecipe,
  type History,
  type RootStatus,
  type Snapshot,
  type SourceMapEntry,
  type Trim,
} from "./composerRules";

export const RECIPES_KEY = "megamap_recipes";
export const PRIMARY_ROOT_KEY = "megamap_primary_root";
export const DEV_ROOT_KEY = "megamap_dev_root";
export const TOUR_DONE_KEY = "megamap_tour_done";
const MEASURE_DELAY_MS = 150;
export const SET_INSTALL_FIRST = "Set the Morvask install folder first.";

export type Status = "idle" | "scanning" | "loading" | "measuring" | "building" | "ready" | "error";

export interface MapMeta extends MapSummary {
  radar?: { width: number; height: number; colors: Uint32Array };
  points?: Int32Array;
}

export interface ComposerDeps {
  makeWorker(): WorkerLike;
  assets(roots: string[]): AssetProvider;
  exists(path: string): Promise<boolean>;
  listFiles(directory: string, extensionPrefix: string): Promise<string[]>;
  readText(path: string): Promise<string>;
  writeBase64(path: string, bytes: Uint8Array): Promise<void>;
  encodePng(rgb: Uint8Array, width: number, height: number): Promise<Uint8Array>;
  installPath(): Promise<string>;
  read(key: string): string | null;
  write(key: string, value: string): void;
  setTimer(fn: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export interface ComposerState {
  primaryRoot: string;
  devRoot: string;
  status: Status;
  progress: string;
  progressFrac: number | null;
  error: string | null;
  rootStatus: RootStatus;
  sourceMaps: SourceMapEntry[];
  sourcesScanned: boolean;
  draftName: string;
  pieces: Piece[];
  manualLayout: boolean;
  mapMeta: Record<string, MapMeta>;
  layout: LayoutMeasure | null;
  capacity: FullMeasure | null;
  fullMeasured: boolean;
  physReport: { lines: string[]; unresolved: number } | null;
  overlaps: Overlap[];
  packError: string | null;
  selectedPieceId: string | null;
  selectedZone: { pieceId: string; index: number } | null;
  presetNames: string[];
  savedRecipeNames: string[];
  undoDepth: number;
  redoDepth: number;
  buildConfirm: string[] | null;
  buildResult: (BuildResult & { written: string[] }) | null;
  trimSuggestion: Trim | null;
  packLog: string[];

  setRoots(primaryRoot: string, devRoot: string): Promise<void>;
  loadRoots(): Promise<void>;
  scan(): Promise<void>;
  toggleMap(file: string): Promise<void>;
  selectPiece(id: string | null): void;
  movePiece(id: string, at: { x: number; y: number }): void;
  releasePiece(id: string): void;
  trimPiece(id: string, rect: Piece["rect"], at: Piece["at"]): void;
  nudgeSelected(dx: number, dy: number): void;
  removeSelected(): void;
  addZone(pieceId: string, zone: Piece["rect"]): void;
  deleteSelectedZone(): void;
  applyTrim(): void;
  restoreCrop(): void;
  resnap(): void;
  repack(): Promise<void>;
  setDraftName(name: string): void;
  undo(): void;
  redo(): void;
  measureFull(): Promise<void>;
  requestBuild(): Promise<void>;
  confirmBuild(): Promise<void>;
  cancelBuild(): void;
  saveRecipe(): void;
  loadRecipe(name: string): Promise<void>;
  loadPreset(name: string): Promise<void>;
}

const errorText = (err: unknown) => (err instanceof Error ? err.message : String(err));

export function createComposerStore(deps: ComposerDeps): StoreApi<ComposerState> {
  let client: MegamapClient | null = null;
  let clientReady: Promise<MegamapClient> | null = null;
  let history: History = { undo: [], redo: [] };
  let measureTimer: unknown = null;
  let measureRound = 0;
  // Adds, presets, recipes and re-packs run one after another, each on the pieces the last one left.
  let queue: Promise<unknown> = Promise.resolve();
  const serial = (work: () => Promise<void>): Promise<void> => {
    const next = queue.then(work, work);
    queue = next.catch(() => {});
    return next;
  };

  const recipes = (): Record<string, string> => {
    try {
      const parsed = JSON.parse(deps.read(RECIPES_KEY) ?? "{}") as unknown;
      return typeof parsed === "object" && parsed !== null && !Array.isArray(parsed) ? (parsed as Record<string, string>) : {};
    } catch {
      return {};
    }
  };

  const store = createStore<ComposerState>()((set, get) => {
    const roots = () => [get().primaryRoot, get().devRoot].filter((r) => r !== "");

    const worker = (): Promise<MegamapClient> => {
      if (!get().primaryRoot) return Promise.reject(new Error(SET_INSTALL_FIRST));
      if (!clientReady) {
        const made = createMegamapClient(deps.makeWorker(), deps.assets(roots()), (p) => set({ progress: p.text, progressFrac: p.frac ?? null }));
        client = made;
        clientReady = made.init(FLOOR_SWAPS_JSON, LVB_CANONICAL_JSON).then(() => made);
        clientReady.catch(() => {
          clientReady = null;
        });
      }
      return clientReady;
    };
    const dropWorker = () => {
      client?.terminate();
      client = null;
      clientReady = null;
    };

    const snapshot = (label: string, nudgeOf?: string): Snapshot => ({ label, pieces: structuredClone(get().pieces), manualLayout: get().manualLayout, draftName: get().draftName, nudgeOf });
    const record = (label: string, nudgeOf?: string) => {
      history = pushHistory(history, snapshot(label, nudgeOf), UNDO_LIMIT);
      set({ undoDepth: history.undo.length, redoDepth: 0 });
    };

    const fail = (err: unknown) => set({ status: "error", error: errorText(err) });

    const scheduleMeasure = () => {
      if (measureTimer !== null) deps.clearTimer(measureTimer);
      measureTimer = deps.setTimer(() => {
        measureTimer = null;
        void measure();
      }, MEASURE_DELAY_MS);
    };

    const measure = async () => {
      const round = ++measureRound;
      const pieces = get().pieces;
      if (pieces.length === 0) {
        set({ layout: null, physReport: null, overlaps: [], capacity: null });
        return;
      }
      try {
        const w = await worker();
        const [layout, physReport, overlaps] = await Promise.all([
          w.call<LayoutMeasure>("measureLayout", pieces),
          w.call<{ lines: string[]; unresolved: number }>("physReport", pieces),
          w.call<Overlap[]>("overlaps", pieces),
        ]);
        const capacity = get().fullMeasured ? await w.call<FullMeasure>("measureFull", pieces) : get().capacity;
        if (round !== measureRound) return;
        set({ layout, physReport, overlaps, capacity });
      } catch (err) {
        if (round === measureRound) fail(err);
      }
    };

    const changed = (pieces: Piece[], extra: Partial<ComposerState> = {}) => {
      set({ pieces, buildResult: null, ...extra });
      updateTrim();
      scheduleMeasure();
    };

    const updateTrim = () => {
      const selected = get().pieces.find((p) => p.id === get().selectedPieceId);
      const meta = selected ? get().mapMeta[selected.source.toLowerCase()] : undefined;
      set({ trimSuggestion: selected && meta && sameRect(selected.rect, meta.crop) ? trimSuggestion(meta) : null });
    };

    const packPieces = async (pieces: Piece[]): Promise<Piece[]> => {
      try {
        const w = await worker();
        const result = await w.call<{ placements: { id: string; x: number; y: number }[]; log: string[] }>("pack", pieces);
        const at = new Map(result.placements.map((p) => [p.id, { x: p.x, y: p.y }]));
        set({ packError: null, packLog: result.log });
        return pieces.map((p) => ({ ...p, at: at.get(p.id) ?? p.at }));
      } catch (err) {
        set({ packError: errorText(err) });
        return pieces;
      }
    };

    const loadMeta = async (file: string, lio: string | null) => {
      const w = await worker();
      const summary = await w.call<MapSummary>("ensureMap", file, lio ? { lio } : {});
      const [radar, points] = await Promise.all([
        w.call<{ width: number; height: number; colors: Uint32Array }>("renderRadar", file).catch(() => undefined),
        w.call<Int32Array>("entityPoints", file).catch(() => undefined),
      ]);
      const meta: MapMeta = { ...summary, radar, points };
      set({ mapMeta: { ...get().mapMeta, [file.toLowerCase()]: meta } });
      return meta;
    };

    const addMaps = async (files: string[], packAll: boolean) => {
      set({ status: "loading", error: null });
      let pieces = [...get().pieces];
      for (const file of files) {
        const entry = get().sourceMaps.find((s) => s.file.toLowerCase() === file.toLowerCase());
        const meta = await loadMeta(file, entry?.lio ?? null);
        const piece = pieceOf(meta);
        if (!packAll && get().manualLayout) piece.at = freeSpot(pieces, pieceWidth(piece), pieceHeight(piece));
        pieces.push(piece);
      }
      if (packAll || !get().manualLayout) pieces = await packPieces(pieces);
      changed(pieces, { status: "ready" });
    };

    const withSelected = (edit: (p: Piece) => Piece) => get().pieces.map((p) => (p.id === get().selectedPieceId ? edit(p) : p));

    return {
      primaryRoot: "",
      devRoot: "",
      status: "idle",
      progress: "",
      progressFrac: null,
      error: null,
      rootStatus: "",
      sourceMaps: [],
      sourcesScanned: false,
      draftName: "myMegamap",
      pieces: [],
      manualLayout: false,
      mapMeta: {},
      layout: null,
      capacity: null,
      fullMeasured: false,
      physReport: null,
      overlaps: [],
      packError: null,
      selectedPieceId: null,
      selectedZone: null,
      presetNames: Object.keys(PRESETS),
      savedRecipeNames: Object.keys(recipes()),
      undoDepth: 0,
      redoDepth: 0,
      buildConfirm: null,
      buildResult: null,
      trimSuggestion: null,
      packLog: [],

      async setRoots(primaryRoot, devRoot) {
        const before = [get().primaryRoot, get().devRoot].join("|");
        deps.write(PRIMARY_ROOT_KEY, primaryRoot);
        deps.write(DEV_ROOT_KEY, devRoot);
        set({ primaryRoot, devRoot });
        if (before !== [primaryRoot, devRoot].join("|")) dropWorker();
        let rootStatus: RootStatus = "";
        if (primaryRoot) {
          const base = primaryRoot.replace(/[\\/]+$/, "");
          if (await deps.exists(`${base}/f_default.blo`).catch(() => false)) rootStatus = "ok";
          else rootStatus = (await deps.listFiles(base, "").then(() => true, () => false)) ? "no-morvask" : "missing";
        }
        set({ rootStatus });
      },
      async loadRoots() {
        const primary = deps.read(PRIMARY_ROOT_KEY) || (await deps.installPath().catch(() => ""));
        await get().setRoots(primary, deps.read(DEV_ROOT_KEY) ?? "");
      },
      async scan() {
        const root = get().primaryRoot.replace(/[\\/]+$/, "");
        if (!root) return fail(new Error(SET_INSTALL_FIRST));
        set({ status: "scanning", error: null });
        try {
          const files = await deps.listFiles(root, "");
          const cfgNames = files.filter((f) => /\.cfg$/i.test(f));
          const cfgs = [];
          for (let i = 0; i < cfgNames.length; i++) {
            if (i % 10 === 0) set({ progress: `Reading zone cfgs for .lio reverse-lookup… ${i + 1}/${cfgNames.length}`, progressFrac: i / cfgNames.length });
            const text = await deps.readText(`${root}/${cfgNames[i]}`).catch(() => "");
            cfgs.push({ lvl: cfgValue(text, "LvlFile"), lio: cfgValue(text, "LioFile") });
          }
          set({ sourceMaps: pairSourceMaps(files, cfgs), sourcesScanned: true, status: "ready", progress: "" });
        } catch (err) {
          fail(err);
        }
      },
      toggleMap: (file) => serial(async () => {
        const present = get().pieces.find((p) => p.source.toLowerCase() === file.toLowerCase());
        record(present ? `remove ${file}` : `add ${file}`);
        if (present) {
          changed(get().pieces.filter((p) => p !== present), { selectedPieceId: null });
          return;
        }
        try {
          await addMaps([file], false);
        } catch (err) {
          fail(err);
        }
      }),
      selectPiece(id) {
        set({ selectedPieceId: id, selectedZone: null });
        updateTrim();
      },
      movePiece(id, at) {
        if (!get().manualLayout || !history.undo.length || history.undo[history.undo.length - 1].label !== `move ${id}`) record(`move ${id}`);
        changed(get().pieces.map((p) => (p.id === id ? { ...p, at } : p)), { manualLayout: true });
      },
      releasePiece(id) {
        changed(get().pieces.map((p) => (p.id === id ? cutToSheet(p) : p)));
      },
      trimPiece(id, rect, at) {
        record(`trim ${id}`);
        changed(get().pieces.map((p) => (p.id === id ? { ...p, rect, at } : p)), { manualLayout: true });
      },
      nudgeSelected(dx, dy) {
        const id = get().selectedPieceId;
        if (!id) return;
        record(`nudge ${id}`, id);
        changed(withSelected((p) => nudge(p, dx, dy)), { manualLayout: true });
      },
      removeSelected() {
        const id = get().selectedPieceId;
        if (!id) return;
        record(`remove ${id}`);
        changed(get().pieces.filter((p) => p.id !== id), { selectedPieceId: null });
      },
      addZone(pieceId, zone) {
        record(`eraser ${pieceId}`);
        const pieces = get().pieces.map((p) => (p.id === pieceId ? { ...p, exclude: [...(p.exclude ?? []), { ...zone }] } : p));
        const index = (pieces.find((p) => p.id === pieceId)?.exclude?.length ?? 1) - 1;
        changed(pieces, { selectedZone: { pieceId, index } });
      },
      deleteSelectedZone() {
        const zone = get().selectedZone;
        if (!zone) return;
        const piece = get().pieces.find((p) => p.id === zone.pieceId);
        const target = piece?.exclude?.[zone.index];
        if (!piece || !target) return;
        record(target.blank ? "remove eraser" : "blank region");
        const exclude = target.blank ? piece.exclude!.filter((_, i) => i !== zone.index) : piece.exclude!.map((z, i) => (i === zone.index ? { ...z, blank: true } : z));
        changed(
          get().pieces.map((p) => (p === piece ? { ...p, exclude } : p)),
          { selectedZone: target.blank ? null : zone, progress: target.blank ? "" : "Region blanked" },
        );
      },
      applyTrim() {
        const trim = get().trimSuggestion;
        if (!trim) return;
        record("auto-trim");
        changed(withSelected((p) => autoTrim(p, trim)), { manualLayout: true });
      },
      restoreCrop() {
        const selected = get().pieces.find((p) => p.id === get().selectedPieceId);
        const meta = selected ? get().mapMeta[selected.source.toLowerCase()] : undefined;
        if (!selected || !meta) return;
        record("restore crop");
        changed(withSelected((p) => ({ ...p, rect: { ...meta.crop } })));
      },
      resnap() {
        record("re-snap");
        const placed: Piece[] = [];
        for (const p of [...get().pieces].sort((a, b) => a.at.y - b.at.y || a.at.x - b.at.x)) placed.push({ ...p, at: freeSpot(placed, pieceWidth(p), pieceHeight(p)) });
        changed(placed, { manualLayout: true });
      },
      repack: () => serial(async () => {
        record("re-pack");
        changed(await packPieces(get().pieces));
      }),
      setDraftName(draftName) {
        set({ draftName });
      },
      undo() {
        const last = history.undo[history.undo.length - 1];
        if (!last) return;
        history = { undo: history.undo.slice(0, -1), redo: [...history.redo, snapshot(last.label)] };
        set({ undoDepth: history.undo.length, redoDepth: history.redo.length, draftName: last.draftName });
        changed(last.pieces, { manualLayout: last.manualLayout });
      },
      redo() {
        const next = history.redo[history.redo.length - 1];
        if (!next) return;
        history = { undo: [...history.undo, snapshot(next.label)], redo: history.redo.slice(0, -1) };
        set({ undoDepth: history.undo.length, redoDepth: history.redo.length, draftName: next.draftName });
        changed(next.pieces, { manualLayout: next.manualLayout });
      },
      async measureFull() {
        set({ status: "measuring", error: null });
        try {
          const capacity = await (await worker()).call<FullMeasure>("measureFull", get().pieces);
          set({ capacity, fullMeasured: true, status: "ready" });
        } catch (err) {
          fail(err);
        }
      },
      async requestBuild() {
        const { pieces, packError, draftName } = get();
        const problem = outputNameProblem(draftName);
        if (pieces.length === 0 || packError || problem) {
          set({ error: problem ?? (packError ? packError : "Add maps first") });
          return;
        }
        const existing: string[] = [];
        for (const root of roots()) {
          for (const file of outputFiles(draftName)) {
            const path = `${root.replace(/[\\/]+$/, "")}/${file}`;
            if (await deps.exists(path).catch(() => false)) existing.push(path);
          }
        }
        if (existing.length > 0) set({ buildConfirm: existing });
        else await get().confirmBuild();
      },
      cancelBuild() {
        set({ buildConfirm: null });
      },
      async confirmBuild() {
        set({ buildConfirm: null, status: "building", error: null, buildResult: null });
        try {
          const name = get().draftName;
          const result = await (await worker()).call<BuildResult>("build", name, get().pieces);
          const png = await deps.encodePng(result.radarRgb, 2048, 2048);
          const files: [string, Uint8Array][] = [
            [`${name}.lvl`, result.lvl],
            [`${name}.lio`, new TextEncoder().encode(result.lioText)],
            [`${name}.png`, png],
          ];
          if (result.bmp) files.push([`${name}.bmp`, result.bmp]);
          const written: string[] = [];
          for (const root of roots()) {
            for (const [file, bytes] of files) {
              const path = `${root.replace(/[\\/]+$/, "")}/${file}`;
              await deps.writeBase64(path, bytes);
              written.push(path);
            }
          }
          set({ buildResult: { ...result, written }, status: "ready", progress: "" });
        } catch (err) {
          fail(err);
        }
      },
      saveRecipe() {
        const { draftName, pieces, sourceMaps } = get();
        const lioOf = (source: string) => sourceMaps.find((s) => s.file.toLowerCase() === source.toLowerCase())?.lio ?? "";
        const all = { ...recipes(), [draftName]: JSON.stringify(recipeOf(draftName, pieces, lioOf), null, 2) };
        deps.write(RECIPES_KEY, JSON.stringify(all));
        set({ savedRecipeNames: Object.keys(all) });
      },
      loadRecipe: (name) => serial(async () => {
        try {
          const recipe = validateRecipe(JSON.parse(recipes()[name] ?? "null"));
          record(`load ${name}`);
          set({ status: "loading", error: null });
          for (const p of recipe.pieces) {
            const sub = recipe.subMaps.find((s) => s.key === p.subMap);
            await loadMeta(p.source, sub?.lio || null);
          }
          changed(recipe.pieces.map((p) => structuredClone(p)), { draftName: recipe.name, manualLayout: true, status: "ready" });
        } catch (err) {
          fail(err);
        }
      }),
      loadPreset: (name) => serial(async () => {
        const files = PRESETS[name];
        if (!files) return;
        record(`preset ${name}`);
        set({ pieces: [], draftName: name, manualLayout: false });
        try {
          await addMaps([...files], true);
        } catch (err) {
          fail(err);
        }
      }),
    };
  });
  return store;
}

const sameRect = (a: Piece["rect"], b: Piece["rect"]) => a.x0 === b.x0 && a.y0 === b.y0 && a.x1 === b.x1 && a.y1 === b.y1;
