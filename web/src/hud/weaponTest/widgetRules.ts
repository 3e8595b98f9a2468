// The weapon-test panels' widget rules: slider track mappings, the friction and light read-outs,
// the angle dial, the two-handle range, inherited speed, typed numbers and the pickers' lists.
// Track positions run 0..10000.

export const TRACK = 10000;

/** Nearest integer, halves rounded upward. */
export const roundHalfUp = (x: number) => Math.floor(x + 0.5);
const clamp = (v: number, lo: number, hi: number) => Math.max(lo, Math.min(hi, v));

/** A typed box's integer, or undefined for a text that is no number. */
export function typedInteger(text: string): number | undefined {
  const t = text.trim();
  if (!/^[+-]?(\d+\.?\d*|\.\d+)$/.test(t)) return undefined;
  return Math.trunc(Number(t));
}

export const outOfRange = (v: number, min: number, max: number) => v < min || v > max;

// Two-segment slider: three quarters of the track cover 0..low, the last quarter low..high.
const KNEE = 7500;

export function twoSegmentPosition(v: number, low: number, high: number): number {
  const c = clamp(v, 0, high);
  return c <= low ? roundHalfUp((c * KNEE) / low) : roundHalfUp(KNEE + ((c - low) * (TRACK - KNEE)) / (high - low));
}

export function twoSegmentValue(p: number, low: number, high: number, step = 1): number {
  const v = p <= KNEE ? roundHalfUp((p * low) / KNEE) : roundHalfUp(low + ((p - KNEE) * (high - low)) / (TRACK - KNEE));
  return step > 1 ? roundHalfUp(v / step) * step : v;
}

// Friction: 10000 means no friction; the first tenth of the track covers 0..9499.
export const FRICTION_MAX = 10500;

export function frictionPosition(v: number): number {
  if (v <= 9499) return roundHalfUp((Math.max(0, v) * 1000) / 9499);
  return roundHalfUp(1000 + ((Math.min(v, FRICTION_MAX) - 9500) * 9000) / 1000);
}

export function frictionValue(p: number): number {
  return p <= 1000 ? roundHalfUp((p * 9499) / 1000) : roundHalfUp(9500 + ((p - 1000) * 1000) / 9000);
}

export function frictionWord(v: number): string {
  if (v > 10000) return "accel";
  if (v === 10000) return "none";
  if (v >= 9800) return "very low";
  if (v >= 9500) return "low";
  if (v >= 9000) return "medium";
  if (v >= 5000) return "high";
  return "extreme";
}

/** A typed friction: integers of at least 0, anything else ignored. */
export function typedFriction(text: string): number | undefined {
  const v = typedInteger(text);
  return v === undefined || v < 0 ? undefined : v;
}

// Angle dial: 0 points up, angles grow clockwise.

/** The angle shown for a value, folded into −180..180. */
export function foldedAngle(v: number): number {
  const m = (((v + 180) % 360) + 360) % 360;
  return m - 180;
}

/** The angle set by a press at (dx, dy) from the dial's centre. */
export function dialAngle(dx: number, dy: number): number {
  return clamp(roundHalfUp((Math.atan2(dx, -dy) * 180) / Math.PI), -180, 180);
}

// Range slider.
export interface Range {
  start: number;
  end: number;
}

/** The maximum of the rotation-time range: the alive time's magnitude, or 500 when it is 0. */
export const rotationRangeMax = (aliveTime: number) => Math.abs(aliveTime) || 500;

export const rangeValueAt = (fraction: number, max: number) => roundHalfUp(clamp(fraction, 0, 1) * Math.max(1, max));

export function dragRange(r: Range, handle: "start" | "end", value: number): Range {
  return handle === "start" ? { ...r, start: Math.min(value, r.end) } : { ...r, end: Math.max(value, r.start) };
}

/** A click on the track moves the nearer handle, the start handle on a tie. */
export const nearerHandle = (r: Range, value: number): "start" | "end" =>
  Math.abs(value - r.start) <= Math.abs(value - r.end) ? "start" : "end";

export function typedRange(r: Range, handle: "start" | "end", value: number, max: number): Range {
  return handle === "start" ? { ...r, start: clamp(value, 0, r.end) } : { ...r, end: clamp(value, r.start, Math.max(1, max)) };
}

// Inherited speed: a negative value inherits the direction only.
export const INHERITED_MAX = 1000;
export const inheritedKnob = (v: number) => Math.min(1, Math.abs(v) / INHERITED_MAX);
export const inheritedFromSlider = (current: number, magnitude: number) => (current < 0 ? -Math.abs(magnitude) : Math.abs(magnitude));
export const inheritedPlus = (v: number) => Math.abs(v);
export const inheritedMinus = (v: number) => (v > 0 ? -v : v);

// Light permutation: four bands of 24 steps.
export const LIGHT_MAX = 95;
const BANDS = ["White", "Red", "Green", "Blue"];

export function lightText(v: number): string {
  if (!Number.isInteger(v) || v < 0 || v > LIGHT_MAX) return String(v);
  return `${BANDS[Math.floor(v / 24)]} ${roundHalfUp(100 - ((v % 24) / 23) * 100)}%`;
}

export const lightKnob = (v: number) => clamp(v, 0, LIGHT_MAX);

// Pickers.

/** Options containing the search text, ignoring case. */
export const matchingOptions = (options: readonly string[], search: string) => {
  const s = search.toLowerCase();
  return options.filter((o) => o.toLowerCase().includes(s));
};

export interface PickerRow {
  id: number;
  name: string;
}

const byBaseLetters = new Intl.Collator(undefined, { sensitivity: "base" });

/** The item picker's rows: the none label first (id 0), then the items sorted by name (base letters only), filtered by name. */
export function itemPickerRows(names: ReadonlyMap<number, string>, noneLabel: string, search = ""): PickerRow[] {
  const s = search.toLowerCase();
  const rows = [...names].map(([id, name]) => ({ id, name })).sort((a, b) => byBaseLetters.compare(a.name, b.name));
  const all = [{ id: 0, name: noneLabel }, ...rows];
  return s ? all.filter((r) => r.name.toLowerCase().includes(s)) : all;
}

/** What an item picker shows: the name, "#" + id when it has none, the none label for 0. */
export const itemLabel = (names: ReadonlyMap<number, string>, id: number, noneLabel: string) =>
  id === 0 ? noneLabel : names.get(id) || `#${id}`;

// Archive and sprite lists of the graphic editor.
export interface SpriteIndexEntry {
  bloPath: string;
  entryName: string;
}

const archiveOf = (bloPath: string) => (bloPath.split(/[/\\]/).pop() ?? "").replace(/\.blo$/i, "");
const sortIgnoringCase = (names: Iterable<string>) => {
  // each name once, whatever its case
  const seen = new Map<string, string>();
  for (const n of names) if (!seen.has(n.toLowerCase())) seen.set(n.toLowerCase(), n);
  return [...seen.values()].sort((a, b) => a.toLowerCase().localeCompare(b.toLowerCase()));
};

export function archiveList(entries: Iterable<SpriteIndexEntry>): string[] {
  const names: string[] = [];
  for (const e of entries) {
    const name = archiveOf(e.bloPath);
    if (name && !/^(o_|f_)/i.test(name)) names.push(name);
  }
  return sortIgnoringCase(names);
}

export function spriteList(entries: Iterable<SpriteIndexEntry>, archive: string): string[] {
  const wanted = archive.replace(/\.blo$/i, "").toLowerCase();
  const names: string[] = [];
  for (const e of entries) if (archiveOf(e.bloPath).toLowerCase() === wanted) names.push(e.entryName.replace(/\.zpk$/i, ""));
  return sortIgnoringCase(names);
}
