// Map objects drawn in the world: doors, switches, flags, hides and portals from the zone's object
// file, the map's turrets (base, turning top and the health label) and its parked vehicles.
import { Container, Graphics, Sprite, Texture } from "pixi.js";
import { LioType, type LioEntry, type LioGraphic } from "../formats/lio";
import type { MapObjectSystem } from "../game/world/mapObjects";
import type { HideVehicles } from "../game/world/hideVehicles";
import { barScale, showsTurretLabel, turretBarColour } from "../render/world/hudRules";
import { ySortZ, Z_BANDS } from "../render/world/spriteBake";
import { directionalFrame, turnsByRows, type BakedSprite } from "../render/world/spriteTextures";
import { usableRef, type SpriteRef } from "../render/world/zoneSprites";

type Rec = Record<string, unknown>;

/** A LIO graphic as a sprite reference (null when it names nothing). */
export function lioGraphicRef(g: unknown): SpriteRef | null {
  const r = g as Partial<LioGraphic> | null | undefined;
  if (!r || !usableRef(r.blobName, r.blobId)) return null;
  const ref: SpriteRef = { archive: r.blobName!, entry: r.blobId! };
  if (typeof r.lightPermutation === "number" && r.lightPermutation >= 0 && r.lightPermutation <= 95) ref.lightPermutation = r.lightPermutation;
  if (r.hue || r.saturation || r.value) ref.hsv = { h: r.hue ?? 0, s: r.saturation ?? 0, v: r.value ?? 0 };
  return ref;
}

/** The graphic field of each object kind that is drawn. */
const GRAPHIC_FIELD: Partial<Record<number, string>> = {
  [LioType.Door]: "graphic", [LioType.Switch]: "switchGraphic", [LioType.Flag]: "graphic", [LioType.Hide]: "graphic", [LioType.Portal]: "portalGraphic",
};

/** Graphics of the zone's objects by kind and id. */
export function lioGraphics(entries: readonly LioEntry[]): Map<string, { ref: SpriteRef; animTime: number; row: number }> {
  const out = new Map<string, { ref: SpriteRef; animTime: number; row: number }>();
  for (const e of entries) {
    const field = GRAPHIC_FIELD[e.general.type];
    const g = field ? (e.typeData[field] as Partial<LioGraphic> | undefined) : undefined;
    const ref = lioGraphicRef(g);
    if (!ref) continue;
    const row = e.general.type === LioType.Flag ? Math.max(0, Number(e.typeData.flagGraphicRow) || 0) : 0;
    out.set(`${e.general.type}:${e.general.id}`, { ref, animTime: Math.max(0, Number(g?.animationTime) || 0), row });
  }
  return out;
}

/** A frame stepping through `columns` over `animTime` (10 ms units); 0 when still. */
export const loopColumn = (columns: number, animTime: number, nowMs: number) =>
  columns > 1 && animTime > 0 ? Math.floor(((Math.floor(nowMs / 10) % animTime) * columns) / animTime) : 0;

export interface MapObjectDrawing {
  sprite(ref: SpriteRef): BakedSprite | null;
  /** Shows a frame of a loaded sprite on a map object's sprite. */
  draw(target: Sprite, ref: SpriteRef, s: BakedSprite, frame: number): void;
  /** Asks for sprites not loaded yet (loaded in the background). */
  request(refs: readonly SpriteRef[]): void;
  vehicle(id: number): Rec | undefined;
  /** A door's frame count once its graphic is known. */
  doorFrames(doorId: number, frames: number): void;
  text(s: string, x: number, y: number, size: number, colour: string): void;
}

const graphicRef = (rec: Rec | undefined, name: string): SpriteRef | null => {
  const g = rec?.[name] as { blobName?: string; blobId?: string; lightPermutation?: number } | undefined;
  if (!g || !usableRef(g.blobName, g.blobId)) return null;
  const ref: SpriteRef = { archive: g.blobName!, entry: g.blobId! };
  if (typeof g.lightPermutation === "number" && g.lightPermutation >= 0 && g.lightPermutation <= 95) ref.lightPermutation = g.lightPermutation;
  return ref;
};

export class MapObjectSprites {
  private sprites = new Map<string, Sprite>();
  private used = new Set<string>();
  private doorsTold = new Set<number>();
  private graphics: Map<string, { ref: SpriteRef; animTime: number; row: number }>;
  labels = 0;
  shown = 0;

  constructor(private layer: Container, private bars: Graphics, entries: readonly LioEntry[], private d: MapObjectDrawing) {
    this.graphics = lioGraphics(entries);
    d.request([...this.graphics.values()].map((g) => g.ref));
  }

  private put(key: string, ref: SpriteRef | null, x: number, y: number, z: number, frameOf: (s: BakedSprite) => number, rotation = 0): BakedSprite | null {
    if (!ref) return null;
    const s = this.d.sprite(ref);
    if (!s) { this.d.request([ref]); return null; }
    let sp = this.sprites.get(key);
    if (!sp) {
      sp = new Sprite(Texture.EMPTY);
      sp.anchor.set(0.5);
      sp.label = key;
      this.layer.addChild(sp);
      this.sprites.set(key, sp);
    }
    sp.position.set(x, y);
    sp.rotation = rotation;
    this.d.draw(sp, ref, s, Math.max(0, Math.min(s.frames.length - 1, frameOf(s))));
    sp.zIndex = z;
    sp.visible = true;
    this.used.add(key);
    this.shown++;
    return s;
  }

  draw(sys: MapObjectSystem | null, hv: HideVehicles | null, view: { x0: number; y0: number; x1: number; y1: number }, nowMs: number, zoom: number) {
    this.used.clear();
    this.shown = 0;
    this.labels = 0;
    const near = (x: number, y: number, m: number) => x > view.x0 - m && x < view.x1 + m && y > view.y0 - m && y < view.y1 + m;
    const M = 256;
    if (sys) {
      for (const door of sys.doors) {
        const g = this.graphics.get(`${LioType.Door}:${door.id}`);
        const s = g ? this.d.sprite(g.ref) : null;
        if (s && !this.doorsTold.has(door.id)) { this.doorsTold.add(door.id); this.d.doorFrames(door.id, s.frames.length); }
        if (g && near(door.area.x, door.area.y, M)) this.put(`door-${door.id}`, g.ref, door.area.x, door.area.y, Z_BANDS.low1 + door.id, () => door.animFrame);
      }
      for (const sw of sys.switches) {
        const g = this.graphics.get(`${LioType.Switch}:${sw.id}`);
        if (g && near(sw.area.x, sw.area.y, M)) this.put(`switch-${sw.id}`, g.ref, sw.area.x, sw.area.y, Z_BANDS.low2 + sw.id, () => (sw.isActive ? 1 : 0));
      }
      for (const p of sys.portals) {
        const g = this.graphics.get(`${LioType.Portal}:${p.id}`);
        if (g && near(p.area.x, p.area.y, M)) this.put(`portal-${p.id}`, g.ref, p.area.x, p.area.y, Z_BANDS.low3 + p.id, (s) => loopColumn(s.columnCount, g.animTime || s.animTime, nowMs));
      }
      for (const h of sys.hides) {
        if (h.hideId < 0) continue; // vehicle hides are drawn as their turrets and parked vehicles
        const g = this.graphics.get(`${LioType.Hide}:${h.id}`);
        if (!g) continue;
        h.spawns.forEach((sp, i) => {
          if (sp.alive && near(sp.x, sp.y, M)) this.put(`hide-${h.id}-${i}`, g.ref, sp.x, sp.y, ySortZ(sp.y, sp.x), (s) => loopColumn(s.columnCount, g.animTime || s.animTime, nowMs));
        });
      }
      for (const f of sys.flags) {
        const g = this.graphics.get(`${LioType.Flag}:${f.id}`);
        if (!g || f.netInactive || !near(f.x, f.y, M)) continue;
        this.put(`flag-${f.id}`, g.ref, f.x, f.y, ySortZ(f.y, f.x), (s) => Math.min(s.rowCount - 1, g.row) * s.columnCount + loopColumn(s.columnCount, g.animTime || s.animTime, nowMs));
      }
    }
    if (hv) {
      const bs = barScale(zoom);
      for (const t of hv.turrets) {
        if (!near(t.x, t.y, 100)) continue;
        const rec = this.d.vehicle(t.type);
        const z = ySortZ(t.y, t.x);
        const base = graphicRef(rec, t.alive ? "spriteBase" : "spriteBroken") ?? graphicRef(rec, "spriteBase");
        this.put(`turret-base-${t.key}`, base, t.x, t.y, z, () => 0);
        const top = t.alive ? graphicRef(rec, "spriteTurret") : null;
        const topSprite = top ? this.d.sprite(top) : null;
        const rows = topSprite ? turnsByRows(topSprite) : false;
        this.put(`turret-top-${t.key}`, top, t.x, t.y - (Number(rec?.spriteTurretZAdjust) || 0), z + 1, (s) => directionalFrame(s, t.rotation, 0), rows ? 0 : t.rotation + Math.PI / 2);
        const displayHealth = typeof rec?.displayHealth === "number" ? rec.displayHealth : 1;
        if (!showsTurretLabel(displayHealth, t.playerSide) || !(t.maxHealth > 0)) continue;
        const w = 40 * bs, h = 4 * bs, y = t.y + 18 * bs;
        const frac = Math.max(0, Math.min(1, t.health / t.maxHealth));
        this.bars.rect(t.x - w / 2, y, w, h).fill({ color: 0x000000, alpha: 0.6 });
        this.bars.rect(t.x - w / 2, y, w * frac, h).fill(turretBarColour(t.health, t.maxHealth, t.alive, Number(rec?.hitpointsRequiredToOperate) || 0));
        this.d.text(`${Math.max(0, Math.round(t.health))}`, t.x, y + h + 11 * bs, 10 * bs, "#ffffff");
        this.labels++;
      }
      for (const p of hv.parked) {
        if (p.occupied || !near(p.x, p.y, M)) continue;
        const rec = this.d.vehicle(p.vehicleId);
        const names = p.alive ? ["spriteEmpty", "spriteStopped", "spriteRoll"] : ["spriteBroken", "spriteEmpty"];
        const ref = names.map((n) => graphicRef(rec, n)).find((r) => r !== null) ?? null;
        const s = ref ? this.d.sprite(ref) : null;
        const rows = s ? turnsByRows(s) : false;
        this.put(`parked-${p.id}`, ref, p.x, p.y, ySortZ(p.y, p.x), (sp) => directionalFrame(sp, p.yaw, 0), rows ? 0 : p.yaw + Math.PI / 2);
      }
    }
    for (const [key, sp] of this.sprites) if (!this.used.has(key)) sp.visible = false;
  }
}
