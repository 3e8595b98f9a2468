// The per-object physics and vision patterns ("physics-vision-defaults"): a 20 × 20 grid of
// values around an object's centre, stored in local storage under the object's key, with two
// built-in patterns (`__wall__`, `__rock__`) that "clear" restores.
import { createStore } from "zustand/vanilla";

export const PV_DEFAULTS_KEY = "physics-vision-defaults";
export const PATTERN_SIDE = 20;

export interface PvPattern {
  width: number;
  height: number;
  centerX: number;
  centerY: number;
  physics: number[][];
  vision: number[][];
}

function pattern(cell: (x: number, y: number) => [physics: number, vision: number]): PvPattern {
  const rows = (i: 0 | 1) => Array.from({ length: PATTERN_SIDE }, (_, y) => Array.from({ length: PATTERN_SIDE }, (_, x) => cell(x, y)[i]));
  return { width: PATTERN_SIDE, height: PATTERN_SIDE, centerX: 10, centerY: 10, physics: rows(0), vision: rows(1) };
}

export function builtInPatterns(): Record<string, PvPattern> {
  return {
    __wall__: pattern((x) => (x >= 9 && x <= 11 ? [0, 3] : [1, 0])),
    __rock__: pattern((x, y) => [Math.abs(x - 10) + Math.abs(y - 10) <= 2 ? 0 : 1, 0]),
  };
}

const clampGrid = (g: unknown, max: number): number[][] | null => {
  if (!Array.isArray(g) || g.length !== PATTERN_SIDE) return null;
  const rows = g.map((row) => (Array.isArray(row) && row.length === PATTERN_SIDE ? row.map((v) => Math.min(max, Math.max(0, Math.trunc(Number(v) || 0)))) : null));
  return rows.every((r) => r !== null) ? (rows as number[][]) : null;
};

/** A stored or imported pattern, values clamped (physics 0-31, vision 0-7); null when malformed. */
export function readPattern(v: unknown): PvPattern | null {
  if (!v || typeof v !== "object") return null;
  const o = v as Record<string, unknown>;
  const physics = clampGrid(o.physics, 31);
  const vision = clampGrid(o.vision, 7);
  if (!physics || !vision) return null;
  return { width: PATTERN_SIDE, height: PATTERN_SIDE, centerX: 10, centerY: 10, physics, vision };
}

function readAll(text: string | null): Record<string, PvPattern> {
  const out = builtInPatterns();
  try {
    const stored = JSON.parse(text ?? "null");
    if (stored && typeof stored === "object") {
      for (const [key, value] of Object.entries(stored)) {
        const p = readPattern(value);
        if (p) out[key] = p;
      }
    }
  } catch {
    // unreadable: the built-ins
  }
  return out;
}

export interface PvDefaultsState {
  patterns: Record<string, PvPattern>;
  set(key: string, pattern: PvPattern): void;
  get(key: string): PvPattern | null;
  remove(key: string): void;
  clear(): void;
  /** Merges patterns (a JSON record of key → pattern); answers how many were taken. */
  import(records: Record<string, unknown>): number;
}

export function createPvDefaultsStore(storage: Pick<Storage, "getItem" | "setItem"> | null = typeof localStorage === "undefined" ? null : localStorage) {
  const save = (patterns: Record<string, PvPattern>) => {
    try {
      storage?.setItem(PV_DEFAULTS_KEY, JSON.stringify(patterns));
    } catch (err) {
      console.error("[MapViewer] Failed to store physics/vision defaults:", err);
    }
  };
  return createStore<PvDefaultsState>()((setState, get) => {
    const update = (patterns: Record<string, PvPattern>) => {
      setState({ patterns });
      save(patterns);
    };
    return {
      patterns: readAll(storage?.getItem(PV_DEFAULTS_KEY) ?? null),
      set: (key, p) => update({ ...get().patterns, [key]: p }),
      get: (key) => get().patterns[key] ?? null,
      remove: (key) => {
        const next = { ...get().patterns };
        delete next[key];
        update(next);
      },
      clear: () => update(builtInPatterns()),
      import(records) {
        const next = { ...get().patterns };
        let n = 0;
        for (const [key, value] of Object.entries(records)) {
          const p = readPattern(value);
          if (!p) continue;
          next[key] = p;
          n++;
        }
        update(next);
        return n;
      },
    };
  });
}

export const pvDefaultsStore = createPvDefaultsStore();
