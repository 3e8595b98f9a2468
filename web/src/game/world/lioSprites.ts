// The sprites the map objects need: one key per drawn object, and the objects skipped for want of a graphic.
import type { MapObjectSystem } from "./mapObjects";

export interface LioSprite { key: string; x: number; y: number; kind: "flag" | "hide" | "hide-turret" | "portal" | "door" | "switch"; id: number }

export interface LioSpriteSources {
  /** Whether the object (by kind and LIO id) has a graphic to draw; portals are asked for both graphics (0 portal, 1 radar). */
  hasGraphic: (kind: LioSprite["kind"], id: number, graphicIndex: number) => boolean;
  /** Whether a hide spawns a computer vehicle (drawn as a turret). */
  isTurretHide?: (hideId: number) => boolean;
}

/**
 * Keys: "flag-"id, "hide-"id"-"spawn (or "hide-turret-"id"-"spawn), "portal-"id"-"graphic, "door-"id, "switch-"id.
 * Hide spawns within one 32 px cell of an earlier spawn of the same hide are drawn once.
 */
export function lioSprites(sys: MapObjectSystem, src: LioSpriteSources): { sprites: LioSprite[]; skipped: string[] } {
  const sprites: LioSprite[] = [];
  const skipped: string[] = [];
  const put = (kind: LioSprite["kind"], id: number, key: string, x: number, y: number, graphic = 0) => {
    if (src.hasGraphic(kind === "hide-turret" ? "hide" : kind, id, graphic)) sprites.push({ key, x, y, kind, id });
    else skipped.push(key);
  };
  for (const f of sys.flags) put("flag", f.id, `flag-${f.id}`, f.x, f.y);
  for (const h of sys.hides) {
    const turret = h.hideId < 0 && !!src.isTurretHide?.(h.hideId);
    const cells = new Set<string>();
    h.spawns.forEach((s, i) => {
      const cell = `${Math.round(s.x / 32)},${Math.round(s.y / 32)}`;
      if (cells.has(cell)) return;
      cells.add(cell);
      put(turret ? "hide-turret" : "hide", h.id, `${turret ? "hide-turret" : "hide"}-${h.id}-${i}`, s.x, s.y);
    });
  }
  for (const p of sys.portals) for (const g of [0, 1]) put("portal", p.id, `portal-${p.id}-${g}`, p.area.x, p.area.y, g);
  for (const d of sys.doors) put("door", d.id, `door-${d.id}`, d.area.x, d.area.y);
  for (const s of sys.switches) put("switch", s.id, `switch-${s.id}`, s.area.x, s.area.y);
  return { sprites, skipped };
}

/** The one warning for every skipped object, or null when none was. */
export const skippedWarning = (skipped: readonly string[]) =>
  skipped.length ? `[LIO Sprites] SKIPPED ${skipped.length} object(s) without a graphic: ${skipped.slice(0, 20).join(", ")}${skipped.length > 20 ? ", …" : ""}` : null;
