// Deflection fields: an explosion whose item has `explosionRecoilWeapon` pushes flying projectiles within its
// `explosionRecoilRadius` for `explosionRecoilWeaponDuration` x 10 ms. Fields of the same item and side
// within 8 px merge (their strengths add); each projectile is pushed at most once per field; items with
// `horizontalFriction` 0 are never pushed; the item's damage mode picks the sides it pushes.
import { sideOfOwner } from "../game/hitDetection";
import type { Projectile } from "../game/projectiles";

type Fields = Record<string, unknown>;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

export const FIELD_MERGE_PX = 8;

export interface DeflectionField {
  x: number;
  y: number;
  itemId: number;
  side: "player" | "enemy";
  strength: number;
  radius: number;
  absolute: boolean;
  damageMode: number;
  untilMs: number;
  pushed: WeakSet<Projectile>;
}

/** Adds the field of an explosion, or strengthens a field of the same item and side within 8 px. */
export function addDeflectionField(fields: DeflectionField[], item: Fields, itemId: number, x: number, y: number, owner: string, now: number): void {
  const strength = num(item.explosionRecoilWeapon);
  const radius = num(item.explosionRecoilRadius);
  if (strength === 0 || radius === 0) return;
  const side = sideOfOwner(owner);
  const near = fields.find((f) => f.itemId === itemId && f.side === side && Math.hypot(f.x - x, f.y - y) <= FIELD_MERGE_PX && f.untilMs > now);
  if (near) {
    near.strength += strength;
    return;
  }
  fields.push({
    x, y, itemId, side, strength, radius, absolute: Boolean(item.explosionRecoilWeaponAbsolute), damageMode: num(item.damageMode),
    untilMs: now + Math.max(0, num(item.explosionRecoilWeaponDuration)) * 10, pushed: new WeakSet(),
  });
}

/** One frame of the fields: pushes each projectile in reach once per field, then drops the fields that ended. */
export function stepDeflectionFields(fields: DeflectionField[], projectiles: readonly Projectile[], friction: (itemId: number) => number, now: number): void {
  for (const f of fields) {
    for (const p of projectiles) {
      if (!p.alive || f.pushed.has(p) || friction(p.itemId) === 0) continue;
      const own = sideOfOwner(p.owner) === f.side;
      if ((f.damageMode === 2 && own) || (f.damageMode >= 3 && !own)) continue;
      const dx = p.x - f.x;
      const dy = p.y - f.y;
      const d = Math.hypot(dx, dy / 0.7);
      const s = f.radius > 0 ? (d <= f.radius ? f.strength : 0) : f.strength * Math.max(0, 1 - d / Math.abs(f.radius));
      if (s === 0) continue;
      f.pushed.add(p);
      const len = Math.hypot(dx, dy);
      const ux = len > 0 ? dx / len : 0;
      const uy = len > 0 ? dy / len : 0;
      const push = (s / 100) * 10000; // the weapon-mode strength, in integer velocity
      p.ivx = Math.trunc((f.absolute ? 0 : p.ivx) + ux * push);
      p.ivy = Math.trunc((f.absolute ? 0 : p.ivy) + uy * push);
      p.vx = p.ivx / 10000;
      p.vy = p.ivy / 10000;
    }
  }
  for (let i = fields.length - 1; i >= 0; i--) if (fields[i].untilMs <= now) fields.splice(i, 1);
}
