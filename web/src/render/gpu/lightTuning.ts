// Light-band tuning: how strongly the light permutations' glow shows on sprites. Kept in local
// storage ("lightTuning") as JSON merged over the defaults; values out of their sane range read as
// the default.

export interface LightTuning {
  lpAlphaFloor: number;
  lpPowerCurve: number;
  lpAlphaScale: number;
}

export const LIGHT_TUNING_KEY = "lightTuning";
export const LIGHT_TUNING_DEFAULTS: Readonly<LightTuning> = { lpAlphaFloor: 0.05, lpPowerCurve: 1, lpAlphaScale: 0.6 };
/** Brightness factor of the light permutations. */
export const LIGHT_PERMUTATION_BRIGHTNESS = 0.85;

type Store = Pick<Storage, "getItem" | "setItem">;

function pageStorage(): Store | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

const finite = (v: unknown): v is number => typeof v === "number" && Number.isFinite(v);

/** Values kept only when sane: a floor below 0.5, a scale within 0.5..0.7, a curve of at most 1.3. */
export function saneLightTuning(raw: unknown): LightTuning {
  const r = raw && typeof raw === "object" ? (raw as Record<string, unknown>) : {};
  const d = LIGHT_TUNING_DEFAULTS;
  return {
    lpAlphaFloor: finite(r.lpAlphaFloor) && r.lpAlphaFloor < 0.5 ? r.lpAlphaFloor : d.lpAlphaFloor,
    lpPowerCurve: finite(r.lpPowerCurve) && r.lpPowerCurve <= 1.3 ? r.lpPowerCurve : d.lpPowerCurve,
    lpAlphaScale: finite(r.lpAlphaScale) && r.lpAlphaScale >= 0.5 && r.lpAlphaScale <= 0.7 ? r.lpAlphaScale : d.lpAlphaScale,
  };
}

let current: LightTuning | null = null;
const listeners = new Set<(t: LightTuning) => void>();

/** Reads the stored tuning (a missing or unreadable record gives the defaults) and makes it current. */
export function loadLightTuning(storage: Pick<Storage, "getItem"> | null = pageStorage()): LightTuning {
  let raw: unknown = null;
  try {
    raw = JSON.parse(storage?.getItem(LIGHT_TUNING_KEY) ?? "null");
  } catch {
    raw = null;
  }
  current = saneLightTuning(raw);
  return { ...current };
}

/** The current tuning (loaded on first use). */
export const lightTuning = (): LightTuning => ({ ...(current ?? loadLightTuning()) });

function store(t: LightTuning, storage: Store | null): LightTuning {
  current = t;
  try {
    storage?.setItem(LIGHT_TUNING_KEY, JSON.stringify(t));
  } catch (e) {
    console.warn("[LightTuning] could not save:", e);
  }
  for (const fn of listeners) fn({ ...t });
  return { ...t };
}

/** Merges `patch` into the current tuning, applies and saves it. */
export const setLightTuning = (patch: Partial<LightTuning>, storage: Store | null = pageStorage()): LightTuning =>
  store({ ...lightTuning(), ...patch }, storage);

/** Restores and saves the defaults. */
export const resetLightTuning = (storage: Store | null = pageStorage()): LightTuning => store({ ...LIGHT_TUNING_DEFAULTS }, storage);

/** Calls `fn` with every applied tuning; returns the unsubscribe. */
export function onLightTuning(fn: (t: LightTuning) => void): () => void {
  listeners.add(fn);
  return () => listeners.delete(fn);
}
