// Preparing a level for saving: tiles naming floors without a loaded sprite, and the zone
// settings files that name a level.
import type { LvlLevel } from "../formats/lvl";

export interface FloorCleanup {
  cleaned: number;
  /** Tiles left alone because some listed floor did not load. */
  kept: number;
}

/**
 * Tiles whose floor has no loaded sprite become floor 0 (other bytes kept), but only when every
 * floor the table lists has loaded: a level opened without, or with the wrong, content folder
 * would otherwise lose its floors. A floor beyond the table is always cleaned.
 */
export function cleanGhostFloors(level: Pick<LvlLevel, "tiles" | "floors">, loaded: ReadonlySet<number>): FloorCleanup {
  const allLoaded = level.floors.every((_, i) => i === 0 || loaded.has(i));
  let cleaned = 0;
  let kept = 0;
  for (const t of level.tiles) {
    const f = t.bitsA & 127;
    if (f === 0 || loaded.has(f)) continue;
    if (f >= level.floors.length || allLoaded) {
      t.bitsA &= 0x80;
      cleaned++;
    } else kept++;
  }
  if (cleaned > 0) console.log(`[MapViewer] Cleaned ${cleaned} ghost tiles referencing missing floor sprites`);
  return { cleaned, kept };
}

const LVL_FILE_LINE = /^\s*lvlfile\s*=\s*(.+?)\s*$/im;

/** The zone settings files whose "LvlFile=" line names the level (any case). */
export function cfgFilesNaming(levelName: string, files: readonly { path: string; text: string }[]): string[] {
  const name = levelName.toLowerCase();
  return files.filter((f) => {
    const m = LVL_FILE_LINE.exec(f.text);
    return m !== null && m[1].replace(/^"|"$/g, "").toLowerCase() === name;
  }).map((f) => f.path);
}

/** Every entity with a fractional position moved down to whole pixels; answers how many. */
export function fixFloatingPositions(level: Pick<LvlLevel, "entities">): number {
  let n = 0;
  for (const e of level.entities) {
    if (Number.isInteger(e.x) && Number.isInteger(e.y)) continue;
    e.x = Math.floor(e.x);
    e.y = Math.floor(e.y);
    n++;
  }
  return n;
}
