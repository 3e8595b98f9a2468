// Packing maps onto the sheet: a skyline packer first, then two and three columns. Sizes are in
// tiles; placements are sheet tiles of each map's top-left corner, inside the border.
import { BORDER, GUTTER, INNER } from "./megamapTables";

export interface PackSize {
  id: string;
  w: number;
  h: number;
}

export type Placements = Map<string, { x: number; y: number }>;

interface Segment {
  x: number;
  width: number;
  height: number;
}

function raise(skyline: Segment[], from: number, to: number, height: number): Segment[] {
  const out: Segment[] = [];
  for (const s of skyline) {
    const end = s.x + s.width;
    if (end <= from || s.x >= to) {
      out.push(s);
      continue;
    }
    if (s.x < from) out.push({ x: s.x, width: from - s.x, height: s.height });
    const a = Math.max(s.x, from);
    const b = Math.min(end, to);
    out.push({ x: a, width: b - a, height: Math.max(s.height, height) });
    if (end > to) out.push({ x: to, width: end - to, height: s.height });
  }
  const merged: Segment[] = [];
  for (const s of out) {
    const last = merged[merged.length - 1];
    if (last && last.height === s.height) last.width += s.width;
    else merged.push({ ...s });
  }
  return merged;
}

export function packSkyline(pieces: readonly PackSize[], inner = INNER, border = BORDER, gutter = GUTTER): Placements | null {
  const order = [...pieces].sort((a, b) => b.w * b.h - a.w * a.h);
  let skyline: Segment[] = [{ x: 0, width: inner, height: 0 }];
  const placed: Placements = new Map();
  for (const piece of order) {
    let best: { x: number; y: number; waste: number } | null = null;
    const candidates = new Set<number>();
    for (const s of skyline) {
      candidates.add(s.x);
      candidates.add(s.x + s.width - piece.w);
    }
    for (const x of candidates) {
      if (x < 0 || x + piece.w > inner) continue;
      const under = skyline.filter((s) => s.x < x + piece.w && s.x + s.width > x);
      const y = Math.max(...under.map((s) => s.height));
      if (y + piece.h > inner) continue;
      const waste = under.reduce((sum, s) => sum + (y - s.height) * (Math.min(s.x + s.width, x + piece.w) - Math.max(s.x, x)), 0);
      if (!best || y < best.y || (y === best.y && waste < best.waste)) best = { x, y, waste };
    }
    if (!best) return null;
    placed.set(piece.id, { x: border + best.x, y: border + best.y });
    skyline = raise(skyline, Math.max(0, best.x - gutter), Math.min(inner, best.x + piece.w + gutter), best.y + piece.h + gutter);
  }
  return placed;
}

export function packColumns(pieces: readonly PackSize[], n: number, inner = INNER, border = BORDER, gutter = GUTTER): Placements | null {
  const order = [...pieces].sort((a, b) => b.h - a.h);
  const columns: PackSize[][] = Array.from({ length: n }, () => []);
  const heightOf = (column: PackSize[]) => column.reduce((sum, p) => sum + p.h, 0) + gutter * Math.max(0, column.length - 1);
  for (const piece of order) {
    let shortest = 0;
    for (let c = 1; c < n; c++) if (heightOf(columns[c]) < heightOf(columns[shortest])) shortest = c;
    columns[shortest].push(piece);
  }
  const used = columns.filter((c) => c.length > 0);
  const widths = used.map((c) => Math.max(...c.map((p) => p.w)));
  if (widths.reduce((a, b) => a + b, 0) + gutter * Math.max(0, used.length - 1) > inner) return null;
  if (used.some((c) => heightOf(c) > inner)) return null;
  const placed: Placements = new Map();
  let x = border;
  used.forEach((column, i) => {
    let y = border;
    for (const p of column) {
      placed.set(p.id, { x, y });
      y += p.h + gutter;
    }
    x += widths[i] + gutter;
  });
  return placed;
}

export interface PackResult {
  placements: Placements;
  strategy: string;
  log: string[];
}

export function pack(pieces: readonly PackSize[]): PackResult {
  const strategies: [string, () => Placements | null][] = [
    ["skyline", () => packSkyline(pieces)],
    ["columns-2", () => packColumns(pieces, 2)],
    ["columns-3", () => packColumns(pieces, 3)],
  ];
  for (const [name, run] of strategies) {
    const placements = run();
    if (!placements) continue;
    return { placements, strategy: name, log: name === "skyline" ? [] : [`  packer: skyline failed, used ${name}`] };
  }
  const tiles = pieces.reduce((sum, p) => sum + p.w * p.h, 0);
  const share = ((tiles / (INNER * INNER)) * 100).toFixed(1);
  const widths = pieces.map((p) => p.w).sort((a, b) => b - a).join("/");
  throw new Error(`sheet overflow: ${pieces.length} maps need ${tiles} tiles (${share}% of canvas); widths ${widths} -- no strategy fits`);
}
