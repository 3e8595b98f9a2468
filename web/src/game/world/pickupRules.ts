// Whether a ground item may be picked up, by the item's pickup mode and the player's own limit.

export type PickupMode = "AutoAll" | "AutoNeed" | "AutoHaveNone" | "Manual" | "ManualNeed" | string;

export interface PickupQuery {
  mode: PickupMode;
  /** The item's `maxAllowed`. */
  maxAllowed: number;
  held: number;
  /** The player's own auto-pickup limit for the item, undefined when none is set. */
  ownLimit: number | undefined;
  manual: boolean;
  /** For "AutoNeed" ammunition: whether an owned weapon uses it. */
  isAmmo?: boolean;
  usedByOwnedWeapon?: boolean;
}

export const itemLimit = (maxAllowed: number) => (maxAllowed < 0 ? Math.abs(maxAllowed) : 32000);

/** How many of the item may still be taken now (0 = none). */
export function pickupRoom(q: PickupQuery): number {
  const limit = itemLimit(q.maxAllowed);
  const own = q.ownLimit;
  if (q.manual) return Math.max(0, limit - q.held);
  switch (q.mode) {
    case "AutoAll":
      return own === undefined ? Math.max(0, limit - q.held) : Math.max(0, Math.min(limit, own) - q.held);
    case "AutoNeed":
      if (q.isAmmo && !q.usedByOwnedWeapon) return 0;
      return Math.max(0, Math.min(limit, own ?? limit) - q.held);
    case "AutoHaveNone":
      return q.held === 0 && own !== 0 ? Math.min(limit, own ?? limit) : 0;
    default:
      return own === undefined ? 0 : Math.max(0, Math.min(limit, own) - q.held);
  }
}
