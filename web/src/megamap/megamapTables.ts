// The composer's fixed values: the sheet, the built-in source maps with their object files and
// crop overrides, the presets, and the two built-in art tables.

export const CANVAS = 2048;
export const BORDER = 12;
export const GUTTER = 5;
export const FLOOR_BUDGET = 128;
export const WARP_FIELD_CAP = 107;
export const MIN_PIECE_SIDE = 8;
export const UNDO_LIMIT = 50;
export const DETACHED_REACH = 24;
export const TILE_PX = 16;
/** Entities this close to a crop (in pixels) still belong to it. */
export const ENTITY_MARGIN_PX = 32;
export const FONT_ARCHIVE = /^o_(cm|map)font\.blo$/i;
export const INNER = CANVAS - 2 * BORDER;

export interface TileRect {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

export interface BuiltInMap {
  file: string;
  lio: string;
  key: string;
  crop?: Partial<TileRect>;
}

export const BUILTIN_MAPS: readonly BuiltInMap[] = [
  { file: "uslTPlayhouse4.lvl", lio: "uslTPlayhouse.lio", key: "apollo", crop: { x0: 38, y0: 22, x1: 900, y1: 505 } },
  { file: "usl_cv.lvl", lio: "usl_cv.Lio", key: "cv", crop: { x1: 1040 } },
  { file: "elsdragon.lvl", lio: "elsdragon.lio", key: "els", crop: { x0: 38, y0: 39, x1: 921, y1: 548 } },
  { file: "isctos_v6.lvl", lio: "isctos_v6.lio", key: "isctos", crop: { x1: 716 } },
  { file: "usl_kp.lvl", lio: "usl_kp2.lio", key: "kp", crop: { x1: 800, y1: 430 } },
  { file: "usl_kr_v27.lvl", lio: "usl_kr_s22m.lio", key: "kr", crop: { x1: 830 } },
  { file: "ks10_2.lvl", lio: "ks10_2.lio", key: "ks10", crop: { x1: 1005, y1: 545 } },
  { file: "Molo.lvl", lio: "Molo.lio", key: "molo" },
  { file: "MTN.lvl", lio: "MTN.lio", key: "mtn", crop: { x1: 784 } },
  { file: "usl_od.lvl", lio: "usl_od.lio", key: "od" },
  { file: "TwinFields.lvl", lio: "TwinFields.lio", key: "twinfields", crop: { x0: 0, y0: 130, x1: 880, y1: 685 } },
  { file: "skud6.lvl", lio: "skud3b.lio", key: "ud" },
  { file: "ystation.lvl", lio: "ystation.Lio", key: "ystation", crop: { x0: 7, y0: 94, x1: 956, y1: 545 } },
  { file: "kp_s55.lvl", lio: "kp_s55.Lio", key: "kp", crop: { x1: 900, y1: 440 } },
];

const withLvl = (names: string[]) => names.map((n) => `${n}.lvl`);
const TEST6 = ["uslTPlayhouse4", "elsdragon", "ystation", "kp_s55", "TwinFields", "usl_od"];

export const PRESETS: Readonly<Record<string, readonly string[]>> = {
  uslMegamap: withLvl(["usl_cv", "TwinFields", "usl_kr_v27", "ks10_2", "ystation", "skud6"]),
  uslMegamap2: withLvl(["elsdragon", "uslTPlayhouse4", "kp_s55"]),
  uslMegamap3: withLvl(["isctos_v6", "Molo", "MTN", "usl_od"]),
  uslMegamap2test: withLvl(["uslTPlayhouse4", "elsdragon", "ystation", "kp_s55"]),
  uslMegamap2test4: withLvl(["elsdragon", "uslTPlayhouse4", "kp_s55", "ystation"]),
  uslMegamap2test6: withLvl(TEST6),
  uslMegamap2test7: withLvl([...TEST6, "isctos_v6"]),
  uslMegamap2test8: withLvl([...TEST6, "isctos_v6", "Molo"]),
};

/**
 * Approved floor swaps: a list of {keep, keepKey, drop: [{key, name}]} groups. The game's art
 * is not described anywhere we build from, so the table ships empty and floors merge only
 * when their art and terrain are identical.
 */
export const FLOOR_SWAPS_JSON = "[]";
/** Canonical re-points from "archive:entry" of a level-specific floor to {blob, zpk}; empty for the same reason. */
export const LVB_CANONICAL_JSON = "{}";
export const FLOOR_SWAPS_FILE = "megamap-floor-swaps.json";
