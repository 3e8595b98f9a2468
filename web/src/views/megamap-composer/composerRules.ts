// The composer's rules on plain records: new pieces, the free-spot rule, cutting a released piece
// to the sheet, nudges, trim suggestions and auto-trim, recipes and their validation, the scan's
// object-file pairing, gauges and the MegaMapDef rows. No DOM.
import { BORDER, BUILTIN_MAPS, CANVAS, FLOOR_SWAPS_FILE, GUTTER, MIN_PIECE_SIDE, type TileRect } from "../../megamap/megamapTables";
import type { ManifestRow, MapSummary, Piece } from "../../megamap/megamapTypes";

export const pieceWidth = (p: Pick<Piece, "rect">) => p.rect.x1 - p.rect.x0 + 1;
export const pieceHeight = (p: Pick<Piece, "rect">) => p.rect.y1 - p.rect.y0 + 1;
const lower = (s: string) => s.toLowerCase();

export function pieceOf(map: Pick<MapSummary, "file" | "crop">): Piece {
  return { id: `p:${lower(map.file)}`, source: map.file, subMap: lower(map.file.replace(/\.lvl$/i, "")), rect: { ...map.crop }, at: { x: BORDER, y: BORDER } };
}

const overlapsWidened = (x: number, y: number, w: number, h: number, p: Piece) =>
  x < p.at.x + pieceWidth(p) + GUTTER && x + w + GUTTER > p.at.x && y < p.at.y + pieceHeight(p) + GUTTER && y + h + GUTTER > p.at.y;

/** Where a map of w × h tiles goes among placed pieces: the first candidate spot that is free. */
export function freeSpot(pieces: readonly Piece[], w: number, h: number): { x: number; y: number } {
  const candidates = [{ x: BORDER, y: BORDER }];
  for (const p of pieces) {
    candidates.push({ x: p.at.x + pieceWidth(p) + GUTTER, y: p.at.y });
    candidates.push({ x: p.at.x, y: p.at.y + pieceHeight(p) + GUTTER });
    candidates.push({ x: BORDER, y: p.at.y + pieceHeight(p) + GUTTER });
  }
  candidates.sort((a, b) => a.y - b.y || a.x - b.x);
  const inside = (c: { x: number; y: number }) => c.x >= BORDER && c.y >= BORDER && c.x + w <= CANVAS - BORDER && c.y + h <= CANVAS - BORDER;
  const found = candidates.find((c) => inside(c) && !pieces.some((p) => overlapsWidened(c.x, c.y, w, h, p)));
  if (found) return found;
  const fallback = BORDER + ((pieces.length * 24) % 400);
  return { x: fallback, y: fallback };
}

/** A released piece loses what lies beyond the sheet, never keeping a side shorter than 8 tiles. */
export function cutToSheet(piece: Piece): Piece {
  const rect = { ...piece.rect };
  const at = { ...piece.at };
  const w = pieceWidth(piece);
  const h = pieceHeight(piece);
  const cutLeft = Math.min(Math.max(0, -at.x), w - MIN_PIECE_SIDE);
  const cutTop = Math.min(Math.max(0, -at.y), h - MIN_PIECE_SIDE);
  rect.x0 += Math.max(0, cutLeft);
  rect.y0 += Math.max(0, cutTop);
  at.x += Math.max(0, cutLeft);
  at.y += Math.max(0, cutTop);
  const right = Math.max(0, at.x + (rect.x1 - rect.x0 + 1) - CANVAS);
  const bottom = Math.max(0, at.y + (rect.y1 - rect.y0 + 1) - CANVAS);
  rect.x1 -= Math.min(right, rect.x1 - rect.x0 + 1 - MIN_PIECE_SIDE);
  rect.y1 -= Math.min(bottom, rect.y1 - rect.y0 + 1 - MIN_PIECE_SIDE);
  return { ...piece, rect, at };
}

export function nudge(piece: Piece, dx: number, dy: number): Piece {
  const w = pieceWidth(piece);
  const h = pieceHeight(piece);
  return { ...piece, at: { x: Math.min(Math.max(0, piece.at.x + dx), CANVAS - w), y: Math.min(Math.max(0, piece.at.y + dy), CANVAS - h) } };
}

export interface Trim {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** Each inset less 8 tiles (never below 0); offered when the largest is 8 or more. */
export function trimSuggestion(insets: { insetL: number; insetR: number; insetT: number; insetB: number }): Trim | null {
  const t = {
    left: Math.max(0, insets.insetL - MIN_PIECE_SIDE),
    right: Math.max(0, insets.insetR - MIN_PIECE_SIDE),
    top: Math.max(0, insets.insetT - MIN_PIECE_SIDE),
    bottom: Math.max(0, insets.insetB - MIN_PIECE_SIDE),
  };
  return Math.max(t.left, t.right, t.top, t.bottom) >= MIN_PIECE_SIDE ? t : null;
}

/** Cuts a trim, giving tiles back one at a time from the larger side until each side keeps 8. */
export function autoTrim(piece: Piece, trim: Trim): Piece {
  let { left, right, top, bottom } = trim;
  const w = pieceWidth(piece);
  const h = pieceHeight(piece);
  while (w - left - right < MIN_PIECE_SIDE && left + right > 0) left >= right ? left-- : right--;
  while (h - top - bottom < MIN_PIECE_SIDE && top + bottom > 0) top >= bottom ? top-- : bottom--;
  return {
    ...piece,
    rect: { x0: piece.rect.x0 + left, y0: piece.rect.y0 + top, x1: piece.rect.x1 - right, y1: piece.rect.y1 - bottom },
    at: { x: piece.at.x + left, y: piece.at.y + top },
  };
}

// ---- recipes ------------------------------------------------------------------------------

export interface SubMapEntry {
  key: string;
  label: string;
  lio: string;
}

export interface Recipe {
  name: string;
  canvas: number;
  border: number;
  gutter: number;
  pieces: Piece[];
  subMaps: SubMapEntry[];
  floorSwaps: string;
  lioMode: "minimal" | "full";
}

export function recipeOf(name: string, pieces: readonly Piece[], lioOf: (source: string) => string): Recipe {
  return {
    name,
    canvas: CANVAS,
    border: BORDER,
    gutter: GUTTER,
    pieces: pieces.map((p) => structuredClone(p)),
    subMaps: pieces.map((p) => ({ key: p.subMap, label: p.source.replace(/\.lvl$/i, ""), lio: lioOf(p.source) })),
    floorSwaps: FLOOR_SWAPS_FILE,
    lioMode: "full",
  };
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === "object" && v !== null && !Array.isArray(v);
const isInt = (v: unknown): v is number => Number.isInteger(v);

/** The recipe, or the list of what is wrong with it as "invalid recipe: " + the problems. */
export function validateRecipe(value: unknown): Recipe {
  const problems: string[] = [];
  const fail = () => new Error(`invalid recipe: ${problems.join("; ")}`);
  if (!isObject(value)) {
    problems.push("not an object");
    throw fail();
  }
  if (typeof value.name !== "string" || value.name === "") problems.push("missing name");
  for (const field of ["canvas", "border", "gutter"]) if (!isInt(value[field]) || (value[field] as number) < 0) problems.push(`missing/invalid ${field}`);
  if (value.lioMode !== "minimal" && value.lioMode !== "full") problems.push("lioMode must be 'minimal'|'full'");
  const pieces = Array.isArray(value.pieces) ? value.pieces : [];
  const subMaps = Array.isArray(value.subMaps) ? value.subMaps : [];
  if (pieces.length === 0) problems.push("no pieces");
  if (subMaps.length === 0) problems.push("no subMaps");
  const keys = subMaps.map((s) => (isObject(s) ? s.key : undefined));
  if (new Set(keys).size !== keys.length) problems.push("duplicate subMap keys");
  const canvas = isInt(value.canvas) ? value.canvas : CANVAS;
  const ids = new Set<unknown>();
  const used = new Set<unknown>();
  for (const raw of pieces) {
    const p = isObject(raw) ? raw : {};
    if (typeof p.id !== "string" || p.id === "" || ids.has(p.id)) {
      problems.push(`missing/duplicate piece id: ${String(p.id)}`);
      continue;
    }
    ids.add(p.id);
    if (typeof p.source !== "string" || p.source === "") problems.push(`piece ${p.id}: missing source`);
    if (!keys.includes(p.subMap)) problems.push(`piece ${p.id}: unknown subMap '${String(p.subMap)}'`);
    used.add(p.subMap);
    const r = isObject(p.rect) ? p.rect : {};
    const rectOk = [r.x0, r.y0, r.x1, r.y1].every(isInt) && (r.x0 as number) >= 0 && (r.y0 as number) >= 0 && (r.x1 as number) >= (r.x0 as number) && (r.y1 as number) >= (r.y0 as number);
    if (!rectOk) problems.push(`piece ${p.id}: invalid rect`);
    const at = isObject(p.at) ? p.at : {};
    if (!isInt(at.x) || !isInt(at.y)) problems.push(`piece ${p.id}: invalid at`);
    else if (rectOk && ((at.x as number) < 0 || (at.y as number) < 0 || (at.x as number) + (r.x1 as number) - (r.x0 as number) + 1 > canvas || (at.y as number) + (r.y1 as number) - (r.y0 as number) + 1 > canvas)) {
      problems.push(`piece ${p.id}: placement out of canvas`);
    }
  }
  for (const k of keys) if (!used.has(k)) problems.push(`subMap '${String(k)}' has no pieces`);
  if (problems.length > 0) throw fail();
  return value as unknown as Recipe;
}

// ---- the scan's object-file pairing -------------------------------------------------------

export type LioSource = "same-name .lio" | "reverse-lookup via zone .cfg" | "known odd pair";
export const NO_LIO_FOUND = "No .lio found — same-name, cfg lookup and known pairs all missed";

export interface SourceMapEntry {
  file: string;
  lio: string | null;
  lioSource: LioSource | null;
}

/** The value of a cfg's first `name` line ("name = value", to a line end or ";"). */
export function cfgValue(text: string, name: string): string | null {
  const m = new RegExp(`^\\s*${name}\\s*=\\s*([^;\\r\\n]*)`, "im").exec(text);
  return m ? m[1].trim() : null;
}

export function pairSourceMaps(files: readonly string[], cfgs: readonly { lvl: string | null; lio: string | null }[]): SourceMapEntry[] {
  const lios = files.filter((f) => /\.lio$/i.test(f));
  const byLower = new Map(lios.map((f) => [lower(f), f]));
  return files
    .filter((f) => /\.lvl$/i.test(f))
    .map((file) => {
      const same = byLower.get(lower(file.replace(/\.lvl$/i, ".lio")));
      if (same) return { file, lio: same, lioSource: "same-name .lio" as const };
      const cfg = cfgs.find((c) => c.lvl && lower(c.lvl) === lower(file) && c.lio && byLower.has(lower(c.lio)));
      if (cfg) return { file, lio: byLower.get(lower(cfg.lio!))!, lioSource: "reverse-lookup via zone .cfg" as const };
      const known = BUILTIN_MAPS.find((b) => lower(b.file) === lower(file) && byLower.has(lower(b.lio)));
      if (known) return { file, lio: byLower.get(lower(known.lio))!, lioSource: "known odd pair" as const };
      return { file, lio: null, lioSource: null };
    })
    .sort((a, b) => lower(a.file).localeCompare(lower(b.file)));
}

// ---- gauges and results -------------------------------------------------------------------

export type GaugeColour = "red" | "amber" | "green";

export function gaugeColour(value: number, cap: number, warnAt: number): GaugeColour {
  if (value > cap) return "red";
  return value >= warnAt ? "amber" : "green";
}

export function megaMapDefRow(row: ManifestRow): string {
  const t = row.tSpawn ?? { x: 0, y: 0, w: 0, h: 0 };
  const c = row.cSpawn ?? { x: 0, y: 0, w: 0, h: 0 };
  const r = row.regionPx;
  return `            new MegaMapDef { Key = "${row.key}", Lvl = "${row.sheet}", RX0 = ${r.x0}, RY0 = ${r.y0}, RX1 = ${r.x1}, RY1 = ${r.y1}, TX = ${t.x}, TY = ${t.y}, TW = ${t.w}, TH = ${t.h}, CX = ${c.x}, CY = ${c.y}, CW = ${c.w}, CH = ${c.h} }`;
}

/** The output name may hold no folder separator, ".." or NUL; the files go into fixed folders. */
export function outputNameProblem(name: string): string | null {
  if (name.trim() === "") return "Enter a name first";
  if (/[\\/\0]/.test(name) || name.includes("..")) return `Refused output name "${name}": no folder separators, ".." or NUL`;
  return null;
}

export const outputFiles = (name: string) => [".lvl", ".lio", ".png", ".bmp"].map((ext) => `${name}${ext}`);

export type RootStatus = "" | "ok" | "no-morvask" | "missing";

// ---- undo ---------------------------------------------------------------------------------

export interface Snapshot {
  label: string;
  pieces: Piece[];
  manualLayout: boolean;
  draftName: string;
  /** The piece a nudge moved, so repeated nudges of it make one step. */
  nudgeOf?: string;
}

export interface History {
  undo: Snapshot[];
  redo: Snapshot[];
}

export function pushHistory(history: History, before: Snapshot, limit: number): History {
  const last = history.undo[history.undo.length - 1];
  if (before.nudgeOf && last?.nudgeOf === before.nudgeOf) return { undo: history.undo, redo: [] };
  return { undo: [...history.undo, before].slice(-limit), redo: [] };
}

export type { TileRect };
