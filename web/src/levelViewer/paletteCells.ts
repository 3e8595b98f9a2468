// The palette panel's rules without the page: cell lists and labels, level indices of sprites,
// physics height groups, highlight keys, object-tab categories and the object list's groups.
import { connectDoorsToSwitch } from "../formats/lioLinks";
import { LioType, type LioEntry } from "../formats/lio";
import type { SpriteReference } from "../formats/lvl";
import { bloBase, zpkBase } from "./paletteStore";

export const THUMB_SIZES = { S: 40, M: 80, L: 120, XL: 160 } as const;
export type ThumbSizeKey = keyof typeof THUMB_SIZES;
export const PANEL_DEFAULT = { width: 500, height: 520 };
export const PANEL_MIN = 200;
export const PHYSICS_VALUES = 32;
export const VISION_VALUES = 8;

export interface SpriteCell {
  key: string;
  label: string;
  bloPath: string;
  bloName: string;
  zpkName: string;
  frameIndex: number;
  objectIndex: number | undefined;
}

export interface ArchiveEntry {
  bloPath: string;
  bloName: string;
  zpkName: string;
}

/** "o_rocks-boulder" or "o_rocks-boulder:2" (the frame only for sprites of several frames). */
export function cellLabel(bloName: string, zpkName: string, frame: number, frameCount: number): string {
  const base = `${bloName.replace(/\.blo$/i, "")}-${zpkName.replace(/\.zpk$/i, "")}`;
  return frameCount > 1 ? `${base}:${frame}` : base;
}

/** Index of the level's floor or object reference naming this sprite, ignoring case and extensions. */
export function levelIndexOf(refs: readonly SpriteReference[], bloName: string, zpkName: string): number | undefined {
  const b = bloBase(bloName);
  const z = zpkBase(zpkName);
  const i = refs.findIndex((r) => bloBase(r.fileName ?? "") === b && zpkBase(r.id) === z);
  return i >= 0 ? i : undefined;
}

export function spriteCells(
  entries: readonly ArchiveEntry[],
  frameCountOf: (e: ArchiveEntry) => number,
  levelRefs: readonly SpriteReference[],
): SpriteCell[] {
  const cells: SpriteCell[] = [];
  for (const e of entries) {
    const count = Math.max(1, frameCountOf(e));
    const objectIndex = levelIndexOf(levelRefs, e.bloName, e.zpkName);
    for (let frame = 0; frame < count; frame++) {
      cells.push({
        key: `${e.bloName}-${e.zpkName}-${frame}`,
        label: cellLabel(e.bloName, e.zpkName, frame, count),
        ...e,
        frameIndex: frame,
        objectIndex,
      });
    }
  }
  return cells;
}

/** Archives named by `prefix` ("f_" or "o_"), not level-bound ".lvb" ones, one per path and entry, sorted. */
export function archiveEntries(index: Iterable<{ bloPath: string; entryName: string }>, prefix: "f_" | "o_"): ArchiveEntry[] {
  const seen = new Map<string, ArchiveEntry>();
  for (const { bloPath, entryName } of index) {
    const bloName = bloPath.split(/[\\/]/).pop() ?? bloPath;
    const lower = bloName.toLowerCase();
    if (!lower.startsWith(prefix) || lower.includes(".lvb")) continue;
    seen.set(`${bloPath}::${entryName}`, { bloPath, bloName, zpkName: entryName });
  }
  const sortKey = (e: ArchiveEntry) => `${e.bloName}-${e.zpkName}`;
  return [...seen.values()].sort((a, b) => sortKey(a).localeCompare(sortKey(b)));
}

// ---- physics heights ------------------------------------------------------------------

export interface PhysicsGroup {
  name: string;
  values: number[];
  low: number;
  high: number;
}

const range = (a: number, b: number) => Array.from({ length: b - a + 1 }, (_, i) => a + i);
const HEIGHT_GROUPS: PhysicsGroup[] = [
  { name: "Red", values: range(1, 5), low: 0, high: 1024 },
  { name: "Green", values: range(6, 10), low: 0, high: 16 },
  { name: "Yellow", values: range(11, 15), low: 0, high: 32 },
  { name: "Orange", values: range(16, 20), low: 0, high: 64 },
  { name: "Purple", values: range(21, 25), low: 0, high: 128 },
  { name: "Red Arrow", values: range(26, 29), low: 0, high: 1024 },
  { name: "Ceiling", values: [30, 31], low: 100, high: 120 },
  { name: "None", values: [0], low: 0, high: 0 },
];

/** The heights editor's group of a physics value. */
export function physicsHeightGroup(value: number): PhysicsGroup {
  return HEIGHT_GROUPS.find((g) => g.values.includes(value)) ?? { name: `Physics ${value}`, values: [value], low: 0, high: 0 };
}

/** Copies of the level's height arrays with every value of `value`'s group set to low and high (16-bit signed). */
export function applyGroupHeights(lowArr: readonly number[], highArr: readonly number[], value: number, low: number, high: number) {
  const toI16 = (v: number) => ((Math.trunc(v) << 16) >> 16);
  const newLow = [...lowArr];
  const newHigh = [...highArr];
  for (const v of physicsHeightGroup(value).values) {
    newLow[v] = toI16(low);
    newHigh[v] = toI16(high);
  }
  return { low: newLow, high: newHigh, values: physicsHeightGroup(value).values };
}

// ---- highlight keys -------------------------------------------------------------------

export type HighlightTarget =
  | { tab: "floors" | "objects"; cellKey: string }
  | { tab: "physics" | "vision"; value: number };

/** "floor::3::f_a.blo::grass.zpk::0", "5::o_a.blo::rock.zpk::1", "physics::7", "vision::2"; too short is null. */
export function parseHighlightKey(key: string): HighlightTarget | null {
  const parts = key.split("::");
  if ((parts[0] === "physics" || parts[0] === "vision") && parts.length >= 2) {
    const value = Number(parts[1]);
    return Number.isInteger(value) ? { tab: parts[0], value } : null;
  }
  if (parts[0] === "floor") {
    if (parts.length < 5) return null;
    return { tab: "floors", cellKey: `${parts[2]}-${parts[3]}-${parts[4]}` };
  }
  if (parts.length < 4) return null;
  return { tab: "objects", cellKey: `${parts[1]}-${parts[2]}-${parts[3]}` };
}

// ---- object categories ----------------------------------------------------------------

export const ALL_OBJECTS = "All Objects";
export const UNNAMED_OBJECTS = "Unnamed Objects";
export const USED_OBJECTS = "Used Objects";
const DEFAULT_STAR_NAMES = ["lunarcanyons", "furniture", "crates", "borders", "bridge", "landscape", "largecrates"];

export interface TabCategory {
  name: string;
  entries: ArchiveEntry[];
}

export function objectTabCategories(
  entries: readonly ArchiveEntry[],
  categoriesByArchive: ReadonlyMap<string, Record<string, string>>,
  usedObjects: readonly SpriteReference[],
): TabCategory[] {
  const used = new Set(usedObjects.map((r) => `${bloBase(r.fileName ?? "")}::${zpkBase(r.id)}`));
  const all: TabCategory = { name: ALL_OBJECTS, entries: [...entries] };
  const unnamed: TabCategory = { name: UNNAMED_OBJECTS, entries: [] };
  const usedCat: TabCategory = { name: USED_OBJECTS, entries: [] };
  const named = new Map<string, TabCategory>();
  for (const e of entries) {
    const category = categoriesByArchive.get(e.bloPath)?.[e.zpkName] ?? "";
    if (used.has(`${bloBase(e.bloName)}::${zpkBase(e.zpkName)}`)) usedCat.entries.push(e);
    if (!category) unnamed.entries.push(e);
    else {
      let group = named.get(category);
      if (!group) named.set(category, (group = { name: category, entries: [] }));
      group.entries.push(e);
    }
  }
  return [all, unnamed, usedCat, ...named.values()];
}

/** Favourites first, then the rest, each alphabetical; "All Objects" always first. */
export function orderCategories(names: readonly string[], favourites: ReadonlySet<string>): string[] {
  const sorted = [...names].sort((a, b) => a.localeCompare(b));
  const ordered = [...sorted.filter((n) => favourites.has(n)), ...sorted.filter((n) => !favourites.has(n))];
  return ordered.includes(ALL_OBJECTS) ? [ALL_OBJECTS, ...ordered.filter((n) => n !== ALL_OBJECTS)] : ordered;
}

export function defaultFavourites(names: readonly string[]): string[] {
  return names.filter((n) => n.toLowerCase().includes("spaceship") || DEFAULT_STAR_NAMES.includes(n.toLowerCase()));
}

/** The chosen category, or a replacement when it is empty or gone. */
export function effectiveCategory(chosen: string, categories: readonly TabCategory[], favourites: readonly string[]): string | null {
  const current = categories.find((c) => c.name === chosen);
  if (current && current.entries.length > 0) return chosen;
  if (categories.some((c) => c.name === ALL_OBJECTS)) return ALL_OBJECTS;
  const fav = favourites.find((f) => categories.some((c) => c.name === f));
  return fav ?? categories[0]?.name ?? null;
}

// ---- object list --------------------------------------------------------------------

export interface DoorSubgroup {
  label: string;
  switchId: number | null;
  doors: LioEntry[];
}

/** Doors listed under the switches that open them; doors of no switch under "Unassigned". */
export function doorSubgroups(listed: readonly LioEntry[]): DoorSubgroup[] {
  const doors = listed.filter((e) => e.general.type === LioType.Door);
  const doorIds = new Set(doors.map((d) => d.general.id));
  const assigned = new Set<number>();
  const groups: DoorSubgroup[] = [];
  for (const sw of listed.filter((e) => e.general.type === LioType.Switch)) {
    const ids = (Array.isArray(sw.typeData.doorIds) ? (sw.typeData.doorIds as number[]) : []).filter((id) => id !== 0 && doorIds.has(id));
    if (ids.length === 0) continue;
    ids.forEach((id) => assigned.add(id));
    const label = `Switch: ${sw.general.name || `Switch #${sw.general.id}`}`;
    groups.push({ label, switchId: sw.general.id, doors: doors.filter((d) => ids.includes(d.general.id)) });
  }
  const rest = doors.filter((d) => !assigned.has(d.general.id));
  if (rest.length > 0) groups.push({ label: "Unassigned", switchId: null, doors: rest });
  return groups;
}

/** The link footer: every selected switch receives every selected door it lacks, while slots last. */
export function linkSelectedDoorsToSwitches(entries: readonly LioEntry[], selectedIds: readonly number[]): LioEntry[] {
  const selected = entries.filter((e) => selectedIds.includes(e.general.id));
  const doors = selected.filter((e) => e.general.type === LioType.Door).map((e) => e.general.id);
  let out = [...entries];
  for (const sw of selected.filter((e) => e.general.type === LioType.Switch)) out = connectDoorsToSwitch(out, sw.general.id, doors);
  return out;
}

/** Shift-click range: every object between the anchor and the clicked one in file order. */
export function rangeSelection(entries: readonly LioEntry[], anchorId: number, clickedId: number): number[] {
  const a = entries.findIndex((e) => e.general.id === anchorId);
  const b = entries.findIndex((e) => e.general.id === clickedId);
  if (a < 0 || b < 0) return [clickedId];
  const [lo, hi] = a <= b ? [a, b] : [b, a];
  return entries.slice(lo, hi + 1).map((e) => e.general.id);
}

export const physicsCellSize = (panelWidth: number) => Math.max(32, Math.floor((panelWidth - 24) / 8));

export function defaultPanelPosition(windowWidth: number, windowHeight: number) {
  return {
    x: Math.max(16, windowWidth - PANEL_DEFAULT.width - 16 - 240),
    y: Math.max(16, windowHeight - PANEL_DEFAULT.height - 16 - 40),
  };
}

/** Keeps the panel inside the window. */
export function clampPanel(p: { x: number; y: number }, size: { width: number; height: number }, win: { width: number; height: number }) {
  return {
    x: Math.min(Math.max(0, p.x), Math.max(0, win.width - size.width)),
    y: Math.min(Math.max(0, p.y), Math.max(0, win.height - size.height)),
  };
}

/** The LIO file beside a level: the level's name with ".lvl" or ".map" replaced by ".lio". */
export const lioPathFor = (levelPath: string) => levelPath.replace(/\.(lvl|map)$/i, ".lio");
