// Items lying on the ground in offline play (and dropped by bots): expiry, bot reservations, what a
// dying bot drops around itself, and bots collecting ammunition.

export const DROP_LIFE_MS = 60000;
export const RESERVATION_MS = 5000;
export const BOT_COLLECT_EVERY_MS = 200;
export const BOT_COLLECT_PX = 96;
const DEATH_DROP_PX = 20;
const DEATH_JITTER_RAD = 0.5;

export interface LocalDrop {
  id: number; itemId: number; x: number; y: number; quantity: number;
  droppedAt: number; expiresAt: number;
  /** Bot index holding it, -1 = free. */
  reservedBy: number; reservedAt: number; alive: boolean;
  source: "local" | "death";
  /** When the local player dropped it, else -Infinity. */
  droppedByPlayerAt: number;
}

export interface WeaponSlot { itemId: number; ammoItemId: number; ammo: number; capacity: number }

export class LocalDrops {
  readonly list: LocalDrop[] = [];
  private nextId = 1;

  drop(itemId: number, quantity: number, x: number, y: number, now: number, lifeMs = DROP_LIFE_MS, byPlayer = false): LocalDrop | null {
    if (!(quantity > 0) || !Number.isFinite(x) || !Number.isFinite(y)) return null;
    const d: LocalDrop = {
      id: this.nextId++, itemId, x, y, quantity: Math.floor(quantity), droppedAt: now, expiresAt: now + lifeMs, reservedBy: -1, reservedAt: 0, alive: true,
      source: byPlayer ? "local" : "death", droppedByPlayerAt: byPlayer ? now : -Infinity,
    };
    this.list.push(d);
    return d;
  }

  /** Every frame: expired, taken or emptied items go; reservations older than 5000 ms are released. Returns the ids removed. */
  sweep(now: number): number[] {
    const gone: number[] = [];
    for (let i = this.list.length - 1; i >= 0; i--) {
      const d = this.list[i];
      if (!d.alive || !(d.quantity > 0) || now >= d.expiresAt) {
        gone.push(d.id);
        this.list.splice(i, 1);
      } else if (d.reservedBy >= 0 && now - d.reservedAt > RESERVATION_MS) d.reservedBy = -1;
    }
    return gone;
  }

  /** A dying bot lets go of what it had reserved. */
  release(botIdx: number) {
    for (const d of this.list) if (d.reservedBy === botIdx) d.reservedBy = -1;
  }

  reserve(d: LocalDrop, botIdx: number, now: number): boolean {
    if (!d.alive || (d.reservedBy >= 0 && d.reservedBy !== botIdx)) return false;
    d.reservedBy = botIdx;
    d.reservedAt = now;
    return true;
  }

  /** The nearest living item within `within` px that is free or reserved by this bot, among the wanted item ids. */
  nearestFor(botIdx: number, x: number, y: number, wanted: (itemId: number) => boolean, within = BOT_COLLECT_PX): LocalDrop | null {
    let best: LocalDrop | null = null, bestD = within;
    for (const d of this.list) {
      if (!d.alive || (d.reservedBy >= 0 && d.reservedBy !== botIdx) || !wanted(d.itemId)) continue;
      const dist = Math.hypot(d.x - x, d.y - y);
      if (dist <= bestD) { best = d; bestD = dist; }
    }
    return best;
  }
}

/**
 * Where a dying bot's drops land: 20 px out at evenly spread angles with up to 0.5 rad of jitter, each
 * pulled back toward the bot while it lies in a wall.
 */
export function deathDropPoints(x: number, y: number, count: number, random: () => number, blocked: (x: number, y: number) => boolean = () => false) {
  const out: { x: number; y: number }[] = [];
  for (let i = 0; i < count; i++) {
    const a = (i / count) * 2 * Math.PI + (random() * 2 - 1) * DEATH_JITTER_RAD;
    let r = DEATH_DROP_PX;
    let p = { x: x + Math.cos(a) * r, y: y + Math.sin(a) * r };
    while (r > 0 && blocked(p.x, p.y)) {
      r -= 4;
      p = { x: x + Math.cos(a) * Math.max(0, r), y: y + Math.sin(a) * Math.max(0, r) };
    }
    out.push(p);
  }
  return out;
}

/** The remaining ammunition of each weapon slot, dropped around the dying bot. */
export function dropDeathAmmo(drops: LocalDrops, slots: readonly WeaponSlot[], x: number, y: number, now: number, random: () => number, blocked?: (x: number, y: number) => boolean) {
  const full = slots.filter((s) => s.ammo > 0 && s.ammoItemId > 0);
  const at = deathDropPoints(x, y, full.length, random, blocked);
  return full.map((s, i) => drops.drop(s.ammoItemId, s.ammo, at[i].x, at[i].y, now)).filter((d): d is LocalDrop => d !== null);
}

/**
 * A bot's collection turn: the nearest unreserved (or own) ammunition for one of its slots within 96 px is
 * taken and refills that slot's clip (up to its capacity; the rest stays on the ground).
 */
export function botCollect(drops: LocalDrops, botIdx: number, x: number, y: number, slots: WeaponSlot[]): LocalDrop | null {
  const needs = (itemId: number) => slots.some((s) => s.ammoItemId === itemId && s.ammo < s.capacity);
  const d = drops.nearestFor(botIdx, x, y, needs);
  if (!d) return null;
  let left = d.quantity;
  for (const s of slots) {
    if (s.ammoItemId !== d.itemId || left <= 0) continue;
    const take = Math.min(left, s.capacity - s.ammo);
    s.ammo += take;
    left -= take;
  }
  d.quantity = left;
  if (left <= 0) d.alive = false;
  if (d.reservedBy === botIdx) d.reservedBy = -1;
  return d;
}
