// Ground-item auto-pickup of the local player, every 100 ms.
export const PICKUP_EVERY_MS = 100;
export const PICKUP_MIN_DISTANCE = 10;
export const OWN_DROP_GRACE_MS = 2000;

export interface GroundItem {
  /** Drop id (the server's, for server drops). */
  id: number;
  itemId: number;
  x: number;
  y: number;
  quantity: number;
  source: "local" | "death" | "server";
  /** When the local player dropped it, else -Infinity. */
  droppedByPlayerAt: number;
}

export interface PickupState {
  lastRunMs: number;
  /** Server drops already asked for; kept until the server's list no longer has them. */
  pending: Set<number>;
}

export const createPickupState = (): PickupState => ({ lastRunMs: -Infinity, pending: new Set() });

export interface PickupContext {
  now: number;
  x: number;
  y: number;
  alive: boolean;
  spectating: boolean;
  connected: boolean;
  distance: number;
  /** Quantity the pickup rules allow of this item (capped at the free room by the caller's rules). */
  allowed: (item: GroundItem) => number;
  addToInventory: (itemId: number, quantity: number) => void;
  playPickupSound: () => void;
  sendPickup: (dropId: number, quantity: number) => void;
}

/** Runs the pickup when 100 ms have passed; returns the number of items taken or asked for. */
export function autoPickup(st: PickupState, items: GroundItem[], serverItems: readonly GroundItem[], c: PickupContext): number {
  if (!c.alive || c.spectating || c.now - st.lastRunMs < PICKUP_EVERY_MS) return 0;
  st.lastRunMs = c.now;
  for (const id of st.pending) if (!serverItems.some((s) => s.id === id)) st.pending.delete(id);
  const box = Number.isFinite(c.distance) ? c.distance : 96;
  const near = (g: GroundItem) => {
    const dx = Math.abs(g.x - c.x);
    const dy = Math.abs(g.y - c.y);
    if (dx > box || dy > box) return false;
    if (Math.hypot(dx, dy) < PICKUP_MIN_DISTANCE) return false;
    return c.now - g.droppedByPlayerAt >= OWN_DROP_GRACE_MS;
  };
  let taken = 0;
  for (let i = items.length - 1; i >= 0; i--) {
    const g = items[i];
    if (!near(g)) continue;
    const q = Math.min(g.quantity, Math.max(0, Math.trunc(c.allowed(g))));
    if (q <= 0) continue;
    c.addToInventory(g.itemId, q);
    c.playPickupSound();
    g.quantity -= q;
    if (g.quantity <= 0) items.splice(i, 1);
    taken++;
  }
  if (c.connected) {
    for (const g of serverItems) {
      if (st.pending.has(g.id) || !near(g)) continue;
      const q = Math.min(g.quantity, Math.max(0, Math.trunc(c.allowed(g))));
      if (q <= 0) continue;
      st.pending.add(g.id);
      c.sendPickup(g.id, q);
      taken++;
    }
  }
  return taken;
}
