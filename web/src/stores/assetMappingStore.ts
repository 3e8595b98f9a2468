// Which HD image stands for which ZPK sprite (and frame) of which archive, with the scale and
// offset that line it up. Kept under "asset-mapping-store" (only the mappings); read by the level
// converter and the HD renderers, edited by the asset-mapping view.
import { createStore, type StoreApi } from "zustand/vanilla";
import { useStore } from "zustand";
import { createJSONStorage, persist, type StateStorage } from "zustand/middleware";
import { errorText } from "../lib/errorText";

export const ASSET_MAPPING_KEY = "asset-mapping-store";
export const EXPORT_FILE_NAME = "asset-mappings.json";

export interface ZpkRef {
  bloFileName: string;
  zpkName: string;
  frameIndex?: number;
}

export interface LinkTransforms {
  hueShift: number;
  saturation: number;
  brightness: number;
  contrast: number;
  flipX: boolean;
  flipY: boolean;
}

export interface DerivedFrom {
  sourceMappingId?: string;
  /** Archive name, entry name and frame joined by ":". */
  sourceZpkKey?: string;
  transforms: LinkTransforms;
}

export interface AssetMapping {
  id: string;
  zpkRef: ZpkRef;
  /** Relative to the asset folder, or absolute (a drive letter or "/" first). */
  upscaledAssetPath: string;
  /** HD pixels per game pixel. */
  scaleFactor: number;
  offsetX: number;
  offsetY: number;
  targetWidth?: number;
  targetHeight?: number;
  /** The ZPK frame's size when the mapping was saved. */
  naturalWidth?: number;
  naturalHeight?: number;
  frameMapping?: unknown;
  notes?: string;
  derivedFrom?: DerivedFrom;
  createdAt: number;
  modifiedAt: number;
}

export type NewMapping = Omit<AssetMapping, "id" | "createdAt" | "modifiedAt">;
export type MappingFields = Partial<Omit<AssetMapping, "id" | "createdAt">>;

export interface ImportResult {
  imported: number;
  skipped: number;
  errors: string[];
}

export interface AssetMappingState {
  mappings: AssetMapping[];
  selectedMappingId: string | null;
  addMapping(mapping: NewMapping): string;
  addMappingsBatch(mappings: NewMapping[]): number;
  updateMapping(id: string, fields: MappingFields): void;
  removeMapping(id: string): void;
  clearAllMappings(): void;
  selectMapping(id: string | null): void;
  getMappingByZpk(bloFileName: string, zpkName: string, frameIndex?: number): AssetMapping | undefined;
  getMappingsByBlo(bloFileName: string): AssetMapping[];
  hasMappingFor(bloFileName: string, zpkName: string, frameIndex?: number): boolean;
  getMappingById(id: string): AssetMapping | undefined;
  linkAsset(source: { mappingId?: string; zpkKey?: string }, target: ZpkRef, transforms?: Partial<LinkTransforms>): string;
  unlinkAsset(id: string): void;
  getDerivedMappings(sourceId: string): AssetMapping[];
  getSourceMapping(id: string): AssetMapping | undefined;
  isLinkedAsset(id: string): boolean;
  getUniqueUpscaleCount(): number;
  exportMappings(): string;
  importMappings(text: string, mode: "merge" | "replace"): ImportResult;
  getMappingCount(): number;
  getMappedBloFiles(): string[];
}

export const DEFAULT_TRANSFORMS: LinkTransforms = {
  hueShift: 0, saturation: 1, brightness: 1, contrast: 1, flipX: false, flipY: false,
};

/** An archive's file name as mappings compare it: lower-cased, any folder ignored. */
function archiveKey(name: string): string {
  return (name.split(/[\\/]/).pop() ?? "").toLowerCase();
}

/** The (archive, entry, frame) key of a reference; names compare lower-cased. */
export function mappingKey(ref: ZpkRef): string {
  return `${archiveKey(ref.bloFileName)}::${ref.zpkName.toLowerCase()}::${ref.frameIndex ?? ""}`;
}

const sameSprite = (m: AssetMapping, bloFileName: string, zpkName: string) =>
  archiveKey(m.zpkRef.bloFileName) === archiveKey(bloFileName) && m.zpkRef.zpkName.toLowerCase() === zpkName.toLowerCase();

/**
 * The mapping for a sprite: with a frame given, one made for that frame, else one made for no
 * frame in particular (which serves every frame); without a frame, the first for the sprite.
 */
export function findMapping(mappings: readonly AssetMapping[], bloFileName: string, zpkName: string, frameIndex?: number): AssetMapping | undefined {
  const candidates = mappings.filter((m) => sameSprite(m, bloFileName, zpkName));
  if (frameIndex === undefined) return candidates[0];
  return candidates.find((m) => m.zpkRef.frameIndex === frameIndex) ?? candidates.find((m) => m.zpkRef.frameIndex === undefined);
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);
const text = (v: unknown): v is string => typeof v === "string" && v !== "";
const isRecord = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);

interface ImportedEntry {
  ref: ZpkRef;
  fields: Omit<NewMapping, "zpkRef">;
  id?: string;
  createdAt?: number;
}

/** An exported mapping as read back; undefined when a required field is missing. */
function importedEntry(raw: unknown): ImportedEntry | undefined {
  if (!isRecord(raw)) return undefined;
  const ref = isRecord(raw.zpkRef) ? raw.zpkRef : {};
  if (!text(ref.bloFileName) || !text(ref.zpkName) || !text(raw.upscaledAssetPath)) return undefined;
  const frame = Number.isInteger(ref.frameIndex) && (ref.frameIndex as number) >= 0 ? (ref.frameIndex as number) : undefined;
  const optional = (v: unknown) => (finite(v) ? v : undefined);
  const derived = isRecord(raw.derivedFrom) ? raw.derivedFrom : undefined;
  const fields: Omit<NewMapping, "zpkRef"> = {
    upscaledAssetPath: raw.upscaledAssetPath,
    scaleFactor: finite(raw.scaleFactor) ? raw.scaleFactor : 1,
    offsetX: finite(raw.offsetX) ? raw.offsetX : 0,
    offsetY: finite(raw.offsetY) ? raw.offsetY : 0,
    targetWidth: optional(raw.targetWidth),
    targetHeight: optional(raw.targetHeight),
    naturalWidth: optional(raw.naturalWidth),
    naturalHeight: optional(raw.naturalHeight),
    frameMapping: raw.frameMapping,
    notes: typeof raw.notes === "string" ? raw.notes : undefined,
    derivedFrom: derived
      ? {
          sourceMappingId: typeof derived.sourceMappingId === "string" ? derived.sourceMappingId : undefined,
          sourceZpkKey: typeof derived.sourceZpkKey === "string" ? derived.sourceZpkKey : undefined,
          transforms: { ...DEFAULT_TRANSFORMS, ...(isRecord(derived.transforms) ? (derived.transforms as Partial<LinkTransforms>) : {}) },
        }
      : undefined,
  };
  return {
    ref: { bloFileName: ref.bloFileName, zpkName: ref.zpkName, frameIndex: frame },
    fields,
    id: typeof raw.id === "string" && raw.id !== "" ? raw.id : undefined,
    createdAt: optional(raw.createdAt),
  };
}

function withoutUndefined<T extends object>(record: T): T {
  return Object.fromEntries(Object.entries(record).filter(([, v]) => v !== undefined)) as T;
}

export interface AssetMappingDeps {
  now(): number;
  newId(): string;
  storage?: StateStorage;
}

const defaultDeps: AssetMappingDeps = { now: () => Date.now(), newId: () => crypto.randomUUID() };

export function createAssetMappingStore(deps: AssetMappingDeps = defaultDeps): StoreApi<AssetMappingState> {
  return createStore<AssetMappingState>()(
    persist(
      (set, get) => {
        const make = (m: NewMapping, id?: string, createdAt?: number): AssetMapping => {
          const at = deps.now();
          return withoutUndefined({ ...m, zpkRef: withoutUndefined({ ...m.zpkRef }), id: id ?? deps.newId(), createdAt: createdAt ?? at, modifiedAt: at });
        };
        const byId = (id: string) => get().mappings.find((m) => m.id === id);
        return {
          mappings: [],
          selectedMappingId: null,

          addMapping(mapping) {
            const made = make(mapping);
            set((s) => ({ mappings: [...s.mappings, made], selectedMappingId: made.id }));
            return made.id;
          },
          addMappingsBatch(batch) {
            if (batch.length === 0) return 0;
            const made = batch.map((m) => make(m));
            set((s) => ({ mappings: [...s.mappings, ...made] }));
            return made.length;
          },
          updateMapping(id, fields) {
            set((s) => ({
              mappings: s.mappings.map((m) => (m.id === id ? withoutUndefined({ ...m, ...fields, id, modifiedAt: deps.now() }) : m)),
            }));
          },
          removeMapping(id) {
            set((s) => ({
              mappings: s.mappings.filter((m) => m.id !== id),
              selectedMappingId: s.selectedMappingId === id ? null : s.selectedMappingId,
            }));
          },
          clearAllMappings: () => set({ mappings: [], selectedMappingId: null }),
          selectMapping: (id) => set({ selectedMappingId: id }),

          getMappingByZpk: (blo, zpk, frame) => findMapping(get().mappings, blo, zpk, frame),
          getMappingsByBlo: (blo) => get().mappings.filter((m) => archiveKey(m.zpkRef.bloFileName) === archiveKey(blo)),
          hasMappingFor: (blo, zpk, frame) => findMapping(get().mappings, blo, zpk, frame) !== undefined,
          getMappingById: (id) => byId(id),

          linkAsset(source, target, transforms = {}) {
            const fromId = source.mappingId ? byId(source.mappingId) : undefined;
            const fromKey = !fromId && source.zpkKey ? source.zpkKey : undefined;
            if (!fromId && !fromKey) throw new Error("linkAsset requires either a valid mappingId or a zpkKey");
            const keyed = fromKey ? mappingFromZpkKey(get().mappings, fromKey) : undefined;
            const base = fromId ?? keyed;
            const made = make({
              zpkRef: target,
              upscaledAssetPath: "",
              scaleFactor: base?.scaleFactor ?? 1,
              offsetX: base?.offsetX ?? 0,
              offsetY: base?.offsetY ?? 0,
              notes: `Linked to ${fromId ? fromId.id : fromKey}`,
              derivedFrom: withoutUndefined({
                sourceMappingId: fromId?.id,
                sourceZpkKey: fromKey,
                transforms: { ...DEFAULT_TRANSFORMS, ...transforms },
              }),
            });
            set((s) => ({ mappings: [...s.mappings, made], selectedMappingId: made.id }));
            return made.id;
          },
          unlinkAsset(id) {
            set((s) => ({
              mappings: s.mappings.map((m) => {
                if (m.id !== id || !m.derivedFrom) return m;
                const { derivedFrom: _, ...rest } = m;
                return { ...rest, modifiedAt: deps.now() };
              }),
            }));
          },
          getDerivedMappings: (sourceId) => get().mappings.filter((m) => m.derivedFrom?.sourceMappingId === sourceId),
          getSourceMapping(id) {
            const from = byId(id)?.derivedFrom;
            if (!from) return undefined;
            if (from.sourceMappingId) return byId(from.sourceMappingId);
            return from.sourceZpkKey ? mappingFromZpkKey(get().mappings, from.sourceZpkKey) : undefined;
          },
          isLinkedAsset: (id) => byId(id)?.derivedFrom !== undefined,
          getUniqueUpscaleCount: () => get().mappings.filter((m) => !m.derivedFrom).length,

          exportMappings: () =>
            JSON.stringify({ version: 1, exportedAt: new Date(deps.now()).toISOString(), mappings: get().mappings }, null, 2),

          importMappings(textIn, mode) {
            let parsed: unknown;
            try {
              parsed = JSON.parse(textIn);
            } catch (err) {
              return { imported: 0, skipped: 0, errors: [`Parse error: ${errorText(err)}`] };
            }
            if (!isRecord(parsed) || !Array.isArray(parsed.mappings)) {
              return { imported: 0, skipped: 0, errors: ["Invalid format: missing mappings array"] };
            }
            const result: ImportResult = { imported: 0, skipped: 0, errors: [] };
            let mappings = mode === "replace" ? [] : [...get().mappings];
            for (const raw of parsed.mappings) {
              const entry = importedEntry(raw);
              if (!entry) {
                result.skipped++;
                result.errors.push("Invalid mapping: missing required fields");
                continue;
              }
              const key = mappingKey(entry.ref);
              const existing = mode === "merge" ? mappings.findIndex((m) => mappingKey(m.zpkRef) === key) : -1;
              if (existing >= 0) {
                const { upscaledAssetPath, scaleFactor, offsetX, offsetY, notes } = entry.fields;
                mappings[existing] = withoutUndefined({
                  ...mappings[existing], upscaledAssetPath, scaleFactor, offsetX, offsetY, notes, modifiedAt: deps.now(),
                });
              } else {
                // Kept ids keep the links of derived mappings; a clashing id gets a new one.
                const id = entry.id && !mappings.some((m) => m.id === entry.id) ? entry.id : undefined;
                mappings = [...mappings, make({ ...entry.fields, zpkRef: entry.ref }, id, entry.createdAt)];
              }
              result.imported++;
            }
            set({ mappings, selectedMappingId: mode === "replace" ? null : get().selectedMappingId });
            return result;
          },

          getMappingCount: () => get().mappings.length,
          getMappedBloFiles: () => [...new Set(get().mappings.map((m) => m.zpkRef.bloFileName))].sort(),
        };
      },
      {
        name: ASSET_MAPPING_KEY,
        storage: createJSONStorage(() => deps.storage ?? localStorage),
        partialize: (s) => ({ mappings: s.mappings }),
        merge: (persisted, current) => ({
          ...current,
          mappings: isRecord(persisted) && Array.isArray(persisted.mappings) ? storedMappings(persisted.mappings) : current.mappings,
        }),
      },
    ),
  );
}

/** Stored mappings that still hold their required fields; the rest are dropped. */
function storedMappings(list: unknown[]): AssetMapping[] {
  return list.filter(
    (m): m is AssetMapping => isRecord(m) && text(m.id) && isRecord(m.zpkRef) && text(m.zpkRef.bloFileName) && text(m.zpkRef.zpkName) && typeof m.upscaledAssetPath === "string",
  );
}

/** The mapping a "archive:entry:frame" key names (frame may be empty). */
function mappingFromZpkKey(mappings: readonly AssetMapping[], key: string): AssetMapping | undefined {
  const [blo = "", zpk = "", frame = ""] = key.split(":");
  const index = frame === "" ? undefined : Number(frame);
  return findMapping(mappings, blo, zpk, Number.isInteger(index) ? index : undefined);
}

/** The reference key of a sprite frame, as linked mappings record their source. */
export function zpkKeyOf(ref: ZpkRef): string {
  return `${ref.bloFileName}:${ref.zpkName}:${ref.frameIndex ?? ""}`;
}

/** The page's one asset-mapping store. */
export const assetMappingStore = createAssetMappingStore();

function useHook(): AssetMappingState;
function useHook<T>(selector: (s: AssetMappingState) => T): T;
function useHook<T>(selector?: (s: AssetMappingState) => T) {
  return useStore(assetMappingStore, selector ?? ((s: AssetMappingState) => s as unknown as T));
}

/** The asset-mapping store as a React hook; getState/setState/subscribe work outside components too. */
export const useAssetMappingStore = Object.assign(useHook, assetMappingStore);
