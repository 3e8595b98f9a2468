// Rules of the texture manager that need no renderer: tolerant id matching, the graphics memory
// budget by adapter name, the level of detail by zoom, and size formatting.

/** Backslashes as slashes. */
export function normalizeId(id: string): string {
  return id.replace(/\\/g, "/");
}

export function lastComponent(id: string): string {
  const parts = normalizeId(id).split("/");
  return parts[parts.length - 1] ?? id;
}

/**
 * The candidate a texture id refers to: the same id; the same id with slashes normalised; an id
 * that ends with "/" + it; one it ends with ("/" + that id); and only then one with the same last
 * path component (so walls/a.png finds sub/walls/a.png before other/a.png).
 */
export function findTextureMatch(requested: string, candidates: Iterable<string>): string | undefined {
  const ids = [...candidates];
  if (ids.includes(requested)) return requested;
  const want = normalizeId(requested);
  const rules: ((id: string) => boolean)[] = [
    (id) => normalizeId(id) === want,
    (id) => normalizeId(id).endsWith(`/${want}`),
    (id) => want.endsWith(`/${normalizeId(id)}`),
    (id) => lastComponent(id) === lastComponent(want),
  ];
  for (const rule of rules) {
    const found = ids.find(rule);
    if (found !== undefined) return found;
  }
  return undefined;
}

const GIB = 1024 ** 3;

const BUDGETS: readonly [readonly string[], number][] = [
  [["RTX 4090", "RTX 4080"], 10 * GIB],
  [["RTX 3090", "RTX 3080 Ti"], 8 * GIB],
  [["RTX 3080", "RTX 4070"], 6 * GIB],
  [["RTX 3070", "RTX 4060"], 5 * GIB],
  [["RTX 3060", "RTX 2080", "RTX 2070"], 4 * GIB],
  [["RX 7900", "RX 6900", "RX 6800"], 8 * GIB],
  [["RX 7800", "RX 7700", "RX 6700"], 6 * GIB],
  [["Arc A7", "Arc A5"], 5 * GIB],
];

export const DEFAULT_MEMORY_BUDGET = 4 * GIB;

/** Texture memory budget in bytes for a graphics adapter's name (first matching rule). */
export function adapterMemoryBudget(name: string): number {
  const upper = name.toUpperCase();
  for (const [names, bytes] of BUDGETS) if (names.some((n) => upper.includes(n.toUpperCase()))) return bytes;
  return DEFAULT_MEMORY_BUDGET;
}

/** Bytes in B, KB, MB or GB (base 1024, one decimal). */
export function formatBytes(bytes: number): string {
  const units = ["B", "KB", "MB", "GB"];
  let value = bytes;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit++;
  }
  return `${value.toFixed(1)} ${units[unit]}`;
}

export type DetailLevel = "lod256" | "lod512" | "lod1024" | "original";

/** The level of detail to draw at zoom x scale. */
export function detailLevelFor(zoom: number, scale = 1): DetailLevel {
  const z = zoom * scale;
  if (z < 0.1) return "lod256";
  if (z < 0.25) return "lod512";
  if (z < 0.5) return "lod1024";
  return "original";
}

/** Size that fits a box of `max` on the longer side, keeping the aspect ratio (never enlarged). */
export function fitWithin(width: number, height: number, max: number): { width: number; height: number } {
  if (width <= max && height <= max) return { width, height };
  const f = max / Math.max(width, height);
  return { width: Math.max(1, Math.round(width * f)), height: Math.max(1, Math.round(height * f)) };
}
