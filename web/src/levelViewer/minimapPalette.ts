// The level's minimap (radar) palette: when to keep it and when to rebuild it, the rebuild from
// per-tile radar colours (at most 127 colours by weighted farthest-point choice) or from the
// floors' art, and the import of another level's palette.
import type { LvlLevel, LvlTile } from "../formats/lvl";
import type { ZpkSprite } from "../formats/zpk";

export const PALETTE_ENTRIES = 512;
export const MAX_RADAR_COLOURS = 127;
export const LOAD_GAMMA = 0.75;
const OPAQUE_BLACK = 0xff000000;

/** Whether the palette must be rebuilt (true) or kept (false). */
export function shouldRebuildPalette(level: Pick<LvlLevel, "minimapPalette" | "_paletteGenerated" | "_paletteImported">): boolean {
  if (level._paletteGenerated) return true;
  if (level._paletteImported) {
    console.log("[paletteUtils] Imported palette detected — preserving");
    return false;
  }
  const p = level.minimapPalette;
  const first = (p[0] ?? 0) >>> 0;
  if (first === 2 || first === 0xff000002) return false;
  if (first === 1 || first === 0xff000001) return true;
  let greens = 0;
  let others = 0;
  let zeros = 0;
  for (const v of p.slice(0, 256)) {
    const c = v >>> 0;
    if (c === 0) zeros++;
    else if ((c & 0xffffff) === 0x00ff00) greens++;
    else others++;
  }
  return !(greens === 0 && others > 0 && zeros >= 20);
}

const rgb = (c: number): [number, number, number] => [(c >> 16) & 255, (c >> 8) & 255, c & 255];
const dist2 = (a: number, b: number) => {
  const [ar, ag, ab] = rgb(a);
  const [br, bg, bb] = rgb(b);
  return (ar - br) ** 2 + (ag - bg) ** 2 + (ab - bb) ** 2;
};

/** Up to `max` colours: the most frequent first, then each time the colour farthest from the chosen ones, weighted by its count. */
export function chooseColours(counts: ReadonlyMap<number, number>, max = MAX_RADAR_COLOURS): number[] {
  const colours = [...counts.keys()];
  if (colours.length === 0) return [];
  let first = colours[0];
  for (const c of colours) if (counts.get(c)! > counts.get(first)!) first = c;
  const chosen = [first];
  const nearest = new Map(colours.map((c) => [c, dist2(c, first)]));
  while (chosen.length < max) {
    let best = -1;
    let bestScore = 0;
    for (const c of colours) {
      const score = Math.sqrt(nearest.get(c)!) * counts.get(c)!;
      if (score > bestScore) {
        bestScore = score;
        best = c;
      }
    }
    if (best < 0 || bestScore === 0) break;
    chosen.push(best);
    for (const c of colours) nearest.set(c, Math.min(nearest.get(c)!, dist2(c, best)));
  }
  return chosen;
}

const gammaChannel = (c: number, g: number) => Math.round(255 * Math.pow(c / 255, g));

/** Rebuilds from per-tile colours (0 = none): sets the palette and every tile's palette index (bitsB). */
export function rebuildUnifiedPalette(level: Pick<LvlLevel, "minimapPalette" | "tiles">, tileColors: ArrayLike<number>, gamma: number): number {
  const counts = new Map<number, number>();
  for (let i = 0; i < tileColors.length; i++) {
    const c = tileColors[i] & 0xffffff;
    if (tileColors[i] !== 0) counts.set(c, (counts.get(c) ?? 0) + 1);
  }
  const palette = new Array(PALETTE_ENTRIES).fill(0);
  if (counts.size === 0) {
    level.minimapPalette = palette;
    for (const t of level.tiles) t.bitsB = 0;
    return 0;
  }
  const chosen = chooseColours(counts);
  for (const i of [0, 1, 256, 257]) palette[i] = OPAQUE_BLACK;
  chosen.forEach((c, k0) => {
    const [r, g, b] = rgb(c);
    const value = (OPAQUE_BLACK | (gammaChannel(r, gamma) << 16) | (gammaChannel(g, gamma) << 8) | gammaChannel(b, gamma)) >>> 0;
    const k = k0 + 1;
    for (const at of [2 * k, 2 * k + 1, 256 + 2 * k, 257 + 2 * k]) if (at < PALETTE_ENTRIES) palette[at] = value;
  });
  level.minimapPalette = palette;
  const memo = new Map<number, number>();
  level.tiles.forEach((t: LvlTile, i) => {
    if (tileColors[i] === 0 || tileColors[i] === undefined) {
      t.bitsB = 0;
      return;
    }
    const c = tileColors[i] & 0xffffff;
    let k = memo.get(c);
    if (k === undefined) {
      k = 0;
      let best = Infinity;
      chosen.forEach((x, j) => {
        const d = dist2(x, c);
        if (d < best) {
          best = d;
          k = j + 1;
        }
      });
      memo.set(c, k);
    }
    t.bitsB = k;
  });
  return chosen.length;
}

const webSafe = (s: ZpkSprite) => {
  let n = 0;
  for (let i = 0; i < 256; i++) {
    const [r, g, b] = rgb(s.palette[i] ?? 0);
    if (r % 51 === 0 && g % 51 === 0 && b % 51 === 0) n++;
  }
  return n > 100;
};

/** Floor form: each palette index takes the colour of the floor sprite that uses it most (by tile-weighted samples). */
export function rebuildFloorPalette(level: Pick<LvlLevel, "minimapPalette" | "tiles">, floorSprites: ReadonlyMap<number, ZpkSprite>): void {
  const tileCounts = new Map<number, number>();
  for (const t of level.tiles) tileCounts.set(t.bitsA & 127, (tileCounts.get(t.bitsA & 127) ?? 0) + 1);
  const best = new Array<{ weight: number; colour: number }>(256);
  let any = false;
  for (const [f, count] of tileCounts) {
    const s = floorSprites.get(f);
    const frame = s?.frames[0];
    if (!s || !frame || frame.width <= 0 || frame.height <= 0 || webSafe(s)) continue;
    const band = 256 - s.header.shadowCount - s.header.lightCount;
    const hits = new Map<number, number>();
    for (let by = 0; by < Math.max(1, Math.ceil(frame.height / 16)); by++)
      for (let bx = 0; bx < Math.max(1, Math.ceil(frame.width / 16)); bx++)
        for (const oy of [2, 6, 10, 14])
          for (const ox of [2, 6, 10, 14]) {
            const x = (bx * 16 + ox) % frame.width;
            const y = (by * 16 + oy) % frame.height;
            const idx = frame.pixels[y * frame.width + x];
            if (idx > 0 && idx < band) hits.set(idx, (hits.get(idx) ?? 0) + 1);
          }
    for (const [idx, n] of hits) {
      const weight = n * count;
      if (!best[idx] || weight > best[idx].weight) best[idx] = { weight, colour: s.palette[idx] ?? 0 };
      any = true;
    }
  }
  const out = new Array(PALETTE_ENTRIES).fill(0);
  if (any) for (let i = 0; i < 256; i++) out[i] = (best[i]?.colour ?? 0) & 0xffffff;
  else {
    let bestScore = -1;
    for (const s of floorSprites.values()) {
      const colours = new Set<number>();
      let lo = 255;
      let hi = 0;
      const means = [0, 0, 0];
      for (let i = 0; i < 256; i++) {
        const c = s.palette[i] ?? 0;
        colours.add(c & 0xffffff);
        const [r, g, b] = rgb(c);
        const m = (r + g + b) / 3;
        lo = Math.min(lo, m);
        hi = Math.max(hi, m);
        means[0] += r;
        means[1] += g;
        means[2] += b;
      }
      const spread = (Math.max(...means) - Math.min(...means)) / 256;
      const score = (colours.size * (hi - lo + 1)) / (spread + 10);
      if (score > bestScore) {
        bestScore = score;
        for (let i = 0; i < 256; i++) out[i] = (s.palette[i] ?? 0) & 0xffffff;
      }
    }
  }
  for (let i = 0; i < 256; i++) out[256 + i] = out[i];
  level.minimapPalette = out;
}

export type PaletteImport = { palette: number[]; count: number } | { warning: string; title: string };

/** Another level's palette made fully opaque; a nearly empty one (fewer than 5 colours) is refused. */
export function importRadarPalette(source: readonly number[]): PaletteImport {
  const count = source.filter((v) => (v >>> 0) !== 0).length;
  if (count < 5) return { warning: "The selected LVL has an empty or nearly-empty radar palette.", title: "Import Failed" };
  const palette = Array.from({ length: PALETTE_ENTRIES }, (_, i) => {
    const v = (source[i] ?? 0) >>> 0;
    return v === 0 ? 0 : (v | OPAQUE_BLACK) >>> 0;
  });
  return { palette, count };
}
