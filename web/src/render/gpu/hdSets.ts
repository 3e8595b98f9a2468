// HD sprite sets: which set replaces a sprite or a vehicle type, the set's manifest, the names of its
// direction images and where a loaded frame sits against the legacy sprite it replaces.

export const HD_SET_KEYS = ["man", "heavy", "medic", "jt", "infil", "eng", "sl"] as const;
export type HdSetKey = (typeof HD_SET_KEYS)[number];
export const hdSetFolder = (key: HdSetKey) => `hd/${key}`;

const SPRITE_PREFIXES: readonly [string, HdSetKey][] = [
  ["heavyman", "heavy"], ["medicman", "medic"], ["jtman", "jt"], ["infilman", "infil"], ["engman", "eng"], ["slman", "sl"],
];

/** The set of a sprite by its name (any case); man when no other set's prefix starts it. */
export function hdSetOfSprite(name: string): HdSetKey {
  const lower = name.toLowerCase();
  return SPRITE_PREFIXES.find(([p]) => lower.startsWith(p))?.[1] ?? "man";
}

/** The set of a vehicle type, or null for types without one. */
export function hdSetOfVehicleType(type: number, saturationAdjust = 0): HdSetKey | null {
  switch (type) {
    case 10: return "heavy";
    case 54: case 55: return "medic";
    case 15: case 20: return "infil";
    case 50: return "eng";
    case 65: return saturationAdjust < 0 ? "jt" : "sl";
    case 60: case 70: return "sl";
    case 30: case 35: return "man";
    default: return null;
  }
}

export const HD_ANIMS = ["walk", "standing", "death"] as const;
export type HdAnimName = (typeof HD_ANIMS)[number];

export interface HdRect { x: number; y: number; w: number; h: number }
export interface HdAnim { dirs: number; cols: number; frames: (HdRect | null)[][] }

export interface HdManifest {
  truecolor: boolean;
  recolor: Record<string, unknown> | null;
  indexed: boolean;
  cell: number;
  scale: number;
  anims: Partial<Record<HdAnimName, HdAnim>>;
}

const num = (v: unknown, fallback: number) => (typeof v === "number" && Number.isFinite(v) ? v : fallback);
const count = (v: unknown) => (typeof v === "number" && Number.isInteger(v) && v > 0 && v <= 4096 ? v : 0);

function rectOf(v: unknown): HdRect | null {
  if (!v || typeof v !== "object") return null;
  const r = v as Record<string, unknown>;
  const [x, y, w, h] = [r.x, r.y, r.w, r.h].map((n) => num(n, NaN));
  if (![x, y, w, h].every(Number.isFinite) || x < 0 || y < 0 || w < 0 || h < 0) return null;
  return { x, y, w, h };
}

function animOf(v: unknown): HdAnim | null {
  if (!v || typeof v !== "object") return null;
  const a = v as Record<string, unknown>;
  const dirs = count(a.dirs), cols = count(a.cols);
  if (!dirs || !cols || !Array.isArray(a.frames)) return null;
  const frames: (HdRect | null)[][] = [];
  for (let d = 0; d < dirs; d++) {
    const row = Array.isArray(a.frames[d]) ? (a.frames[d] as unknown[]) : [];
    frames.push(Array.from({ length: cols }, (_, c) => rectOf(row[c])));
  }
  return { dirs, cols, frames };
}

/** The fields read of a set's "manifest.json"; null when it is no manifest (no usable cell size or scale). */
export function parseHdManifest(raw: unknown): HdManifest | null {
  if (!raw || typeof raw !== "object" || Array.isArray(raw)) return null;
  const m = raw as Record<string, unknown>;
  const cell = num(m.cell, 0), scale = num(m.scale, 0);
  if (!(cell > 0) || !(scale > 0)) return null;
  const recolor = m.recolor && typeof m.recolor === "object" && !Array.isArray(m.recolor) ? (m.recolor as Record<string, unknown>) : null;
  const animsRaw = m.anims && typeof m.anims === "object" ? (m.anims as Record<string, unknown>) : {};
  const anims: HdManifest["anims"] = {};
  for (const name of HD_ANIMS) {
    const a = animOf(animsRaw[name]);
    if (a) anims[name] = a;
  }
  return { truecolor: m.truecolor === true && recolor !== null, recolor, indexed: m.indexed === true, cell, scale, anims };
}

/** The image of a direction ("d" + two digits + ".png"; the band image adds "_band"). */
export const hdDirectionImage = (dir: number, band = false) => `d${String(dir).padStart(2, "0")}${band ? "_band" : ""}.png`;

/** Logical size and the offset of the frame's centre from the cell's centre, in logical pixels. */
export function hdFrameGeometry(r: HdRect, cell: number, scale: number): { lw: number; lh: number; ox: number; oy: number } {
  return { lw: r.w / scale, lh: r.h / scale, ox: (r.x + r.w / 2) / scale - cell / scale / 2, oy: (r.y + r.h / 2) / scale - cell / scale / 2 };
}

/** The animation that replaces a soldier sheet of `columns` columns (12 walk, 4 standing, 8 death). */
export function hdAnimForColumns(columns: number): HdAnimName | null {
  return columns === 12 ? "walk" : columns === 4 ? "standing" : columns === 8 ? "death" : null;
}
