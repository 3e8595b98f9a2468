// The HD settings store: switches and parameters of HD art lighting (sun, normal maps, baked atlas,
// day-night tint and point lights), persisted under "morvask-hd-ui", and the list of HD sprite
// mappings persisted under "morvask-hd-sprites". `hdEnabled` and the bake counters live per page.
import { createStore } from "zustand/vanilla";
import { isRecord, readStored, removeStored, writeStored } from "./persisted";

export const HD_UI_KEY = "morvask-hd-ui";
export const HD_SPRITES_KEY = "morvask-hd-sprites";
export const NORMAL_FOLDER_KEY = "hd-normal-folder";

export interface HdLightingParams {
  sunEnabled: boolean;
  sunDirX: number;
  sunDirY: number;
  sunDirZ: number;
  lightR: number;
  lightG: number;
  lightB: number;
  ambient: number;
  normalStrength: number;
  specStrength: number;
  specPower: number;
  flipG: boolean;
  sunOrbit: boolean;
  sunLockX: boolean;
  sunLockY: boolean;
  sunLockZ: boolean;
  sunOrbitSpeed: number;
  sunOrbitArc: number;
}

export interface HdCinematicParams {
  dayNightStrength: number;
  dayNightPhase: number;
  pointLightRadius: number;
  pointLightIntensity: number;
  pointLightHeight: number;
}

export interface HdPersisted extends HdLightingParams, HdCinematicParams {
  globalBlend: number;
  lightingEnabled: boolean;
  useBakedLighting: boolean;
  cinematicEnabled: boolean;
}

export interface HdSpriteMapping {
  id: string;
  bloName: string;
  zpkName: string;
  enabled: boolean;
  [field: string]: unknown;
}

export interface AlignmentSession {
  mappingId: string;
  lockAspectRatio: boolean;
  blendAlpha: number;
  zoom: number;
  isDragging: boolean;
  dragMode: string;
  [field: string]: unknown;
}

export interface HdSettingsState extends HdPersisted {
  hdEnabled: boolean;
  normalMapFolder: string | null;
  bakeVersion: number;
  bakeRequest: number;
  bakeStatus: string | null;
  mappings: Record<string, HdSpriteMapping>;
  /** Archive name + "::" + entry name → mapping id. */
  mappingLookup: Record<string, string>;
  alignment: AlignmentSession | null;
}

export interface HdSettingsActions {
  setHdEnabled(on: boolean): void;
  setGlobalBlend(value: number): void;
  setLightingEnabled(on: boolean): void;
  setLightingParam(fields: Partial<HdLightingParams>): void;
  setCinematicEnabled(on: boolean): void;
  setCinematicParam(fields: Partial<HdCinematicParams>): void;
  setUseBakedLighting(on: boolean): void;
  setNormalMapFolder(folder: string | null): void;
  requestBake(): void;
  setBakeStatus(text: string | null): void;
  addMapping(mapping: HdSpriteMapping): void;
  updateMapping(id: string, fields: Partial<HdSpriteMapping>): void;
  removeMapping(id: string): void;
  toggleMapping(id: string): void;
  getMappingForZpk(bloName: string, zpkName: string): HdSpriteMapping | null;
  startAlignment(mappingId: string): void;
  updateAlignment(fields: Partial<AlignmentSession>): void;
  endAlignment(): void;
  exportMappings(): string;
  importMappings(text: string): void;
}

export type HdSettingsStore = HdSettingsState & HdSettingsActions;

export const HD_DEFAULTS: HdPersisted = {
  globalBlend: 1,
  lightingEnabled: false,
  sunEnabled: false,
  sunDirX: 0.5,
  sunDirY: -0.5,
  sunDirZ: 0.7,
  lightR: 1,
  lightG: 0.96,
  lightB: 0.88,
  ambient: 0.5,
  normalStrength: 1,
  specStrength: 0.4,
  specPower: 24,
  flipG: false,
  useBakedLighting: true,
  sunOrbit: false,
  sunLockX: false,
  sunLockY: false,
  sunLockZ: true,
  sunOrbitSpeed: 1,
  sunOrbitArc: 0.5,
  cinematicEnabled: false,
  dayNightStrength: 0.6,
  dayNightPhase: 0.25,
  pointLightRadius: 72,
  pointLightIntensity: 1,
  pointLightHeight: 0.35,
};

const PERSISTED_KEYS = Object.keys(HD_DEFAULTS) as (keyof HdPersisted)[];
const clamp01 = (v: number) => Math.min(1, Math.max(0, v));

/** The stored settings over the defaults; a missing or ill-typed value takes its default. */
export function readHdPersisted(stored: unknown): HdPersisted {
  const out = { ...HD_DEFAULTS };
  if (!isRecord(stored)) return out;
  const target = out as unknown as Record<string, unknown>;
  for (const key of PERSISTED_KEYS) {
    const v = stored[key], d = HD_DEFAULTS[key];
    if (typeof d === "boolean" ? typeof v === "boolean" : typeof v === "number" && Number.isFinite(v)) target[key] = v;
  }
  out.globalBlend = clamp01(out.globalBlend);
  return out;
}

const mappingKey = (bloName: string, zpkName: string) => `${bloName}::${zpkName}`;

function lookupOf(mappings: Record<string, HdSpriteMapping>): Record<string, string> {
  const out: Record<string, string> = {};
  for (const m of Object.values(mappings)) out[mappingKey(m.bloName, m.zpkName)] = m.id;
  return out;
}

function readMappings(stored: unknown): Record<string, HdSpriteMapping> {
  if (!isRecord(stored) || !isRecord(stored.mappings)) return {};
  const out: Record<string, HdSpriteMapping> = {};
  for (const [id, m] of Object.entries(stored.mappings)) {
    if (isRecord(m) && typeof m.bloName === "string" && typeof m.zpkName === "string") out[id] = { ...m, id, bloName: m.bloName, zpkName: m.zpkName, enabled: m.enabled !== false };
  }
  return out;
}

function readNormalFolder(): string | null {
  try {
    return localStorage.getItem(NORMAL_FOLDER_KEY) || null;
  } catch {
    return null;
  }
}

export function createHdSettingsStore() {
  const mappings = readMappings(readStored(HD_SPRITES_KEY));
  return createStore<HdSettingsStore>()((set, get) => {
    const persist = () => {
      const s = get();
      const out: Record<string, unknown> = {};
      for (const key of PERSISTED_KEYS) out[key] = s[key];
      writeStored(HD_UI_KEY, out);
    };
    const change = (fields: Partial<HdSettingsState>) => {
      set(fields);
      persist();
    };
    const setMappings = (next: Record<string, HdSpriteMapping>, extra: Partial<HdSettingsState> = {}) => {
      set({ mappings: next, mappingLookup: lookupOf(next), ...extra });
      writeStored(HD_SPRITES_KEY, { mappings: next });
    };
    return {
      ...readHdPersisted(readStored(HD_UI_KEY)),
      hdEnabled: false,
      normalMapFolder: readNormalFolder(),
      bakeVersion: 0,
      bakeRequest: 0,
      bakeStatus: null,
      mappings,
      mappingLookup: lookupOf(mappings),
      alignment: null,

      setHdEnabled: (on) => change({ hdEnabled: on }),
      setGlobalBlend: (value) => change({ globalBlend: clamp01(Number.isFinite(value) ? value : HD_DEFAULTS.globalBlend) }),
      setLightingEnabled: (on) => change({ lightingEnabled: on, bakeVersion: get().bakeVersion + 1 }),
      setLightingParam: (fields) => change({ ...fields, bakeVersion: get().bakeVersion + 1 }),
      setCinematicEnabled: (on) => change({ cinematicEnabled: on }),
      setCinematicParam: (fields) => change(fields),
      setUseBakedLighting: (on) => change({ useBakedLighting: on }),
      setNormalMapFolder(folder) {
        if (folder) writeStoredText(NORMAL_FOLDER_KEY, folder);
        else removeStored(NORMAL_FOLDER_KEY);
        set({ normalMapFolder: folder || null });
      },
      requestBake: () => set({ bakeRequest: get().bakeRequest + 1, bakeStatus: "Bake queued…" }),
      setBakeStatus: (text) => set({ bakeStatus: text }),

      addMapping: (m) => setMappings({ ...get().mappings, [m.id]: m }),
      updateMapping(id, fields) {
        const old = get().mappings[id];
        if (!old) return;
        setMappings({ ...get().mappings, [id]: { ...old, ...fields, id } });
      },
      removeMapping(id) {
        if (!get().mappings[id]) return;
        const next = { ...get().mappings };
        delete next[id];
        setMappings(next, get().alignment?.mappingId === id ? { alignment: null } : {});
      },
      toggleMapping(id) {
        const old = get().mappings[id];
        if (old) setMappings({ ...get().mappings, [id]: { ...old, enabled: !old.enabled } });
      },
      getMappingForZpk(bloName, zpkName) {
        const id = get().mappingLookup[mappingKey(bloName, zpkName)];
        return (id !== undefined && get().mappings[id]) || null;
      },
      startAlignment: (mappingId) => set({ alignment: { mappingId, lockAspectRatio: true, blendAlpha: 0.5, zoom: 2, isDragging: false, dragMode: "none" } }),
      updateAlignment(fields) {
        const a = get().alignment;
        if (a) set({ alignment: { ...a, ...fields } });
      },
      endAlignment: () => set({ alignment: null }),
      exportMappings: () => JSON.stringify({ version: 1, mappings: get().mappings }, null, 2),
      importMappings(text) {
        let parsed: unknown;
        try {
          parsed = JSON.parse(text);
        } catch {
          return;
        }
        if (!isRecord(parsed) || !isRecord(parsed.mappings)) return;
        setMappings(readMappings(parsed));
      },
    };
  });
}

function writeStoredText(key: string, text: string) {
  try {
    localStorage.setItem(key, text);
  } catch {
    // storage errors are ignored
  }
}

export const hdSettingsStore = createHdSettingsStore();

/** The day-night and point-light switches the world lighting reads each frame. */
export interface CinematicLighting {
  enabled: boolean;
  phase: number;
  strength: number;
  lightRadius: number;
  lightIntensity: number;
}

export function cinematicLightingOf(s: HdPersisted): CinematicLighting {
  const num = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
  return {
    enabled: s.cinematicEnabled,
    phase: num(s.dayNightPhase, 0, 1),
    strength: num(s.dayNightStrength, 0, 1),
    lightRadius: num(s.pointLightRadius, 1, 4096),
    lightIntensity: num(s.pointLightIntensity, 0, 2),
  };
}
