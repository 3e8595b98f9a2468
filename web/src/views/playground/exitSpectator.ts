// Leaving spectator mode offline runs the zone's exit-spectator event string (with the vehicle's
// event strings it calls): warps to a warp group (retried until the warp succeeds), inventory
// grants and removals by item name, an inventory wipe back to the vehicle's items, a message
// and a reset.
import type { Vehicle } from "../../formats/veh";
import { eventStringsOf, expandEventString, newStats } from "../../game/zoneEvents";

export const EXIT_WARP_RETRY_MS = 100;
export const EXIT_WARP_TRIES = 30;

export interface ExitSpectatorDeps {
  items: readonly { id: number; name: string }[];
  addItem(itemId: number, quantity: number): void;
  removeItem(itemId: number, quantity: number): void;
  /** Empties the inventory down to the vehicle's own items. */
  wipeInventory(): void;
  /** True when the player was warped into a field of the group. */
  warpToGroup(group: number): boolean;
  arenaMessage(text: string): void;
  reset(): void;
  setTimer(fn: () => void, ms: number): unknown;
}

/**
 * The zone vehicle the player has offline, whose event strings the exit-spectator events may call: the
 * vehicle the canvas drives when it is one of the zone's, else the default vehicle of the zone's first
 * class that names one, else none.
 */
export function offlineVehicle(
  driven: { id?: unknown } | null | undefined,
  vehicles: readonly Vehicle[],
  classes: readonly { defaultVehicleId: number }[],
): Vehicle | null {
  const byId = (id: unknown) => (typeof id === "number" && id > 0 ? vehicles.find((v) => v.id === id) : undefined);
  const own = byId(driven?.id);
  if (own) return own;
  for (const c of classes) {
    const v = byId(c.defaultVehicleId);
    if (v) return v;
  }
  return null;
}

/** Runs the event string; false when the zone has none (nothing happened). */
export function runExitSpectatorEvents(
  text: string | null | undefined,
  vehicle: Vehicle | null | undefined,
  d: ExitSpectatorDeps,
  retryMs = EXIT_WARP_RETRY_MS,
): boolean {
  const actions = expandEventString(text, eventStringsOf(vehicle), newStats());
  if (!text || actions.length === 0) return false;
  const byName = (name: string) => d.items.find((i) => i.name.toLowerCase() === name.toLowerCase());
  for (const action of actions) {
    const group = action.warp ?? 0;
    if (group > 0) {
      let tries = 0;
      const attempt = () => {
        if (d.warpToGroup(group) || ++tries >= EXIT_WARP_TRIES) return;
        d.setTimer(attempt, retryMs);
      };
      attempt();
    }
    for (const add of action.addInv) {
      const item = byName(add.name);
      if (item) d.addItem(item.id, add.quantity);
    }
    for (const remove of action.removeInv) {
      const item = byName(remove.name);
      if (item) d.removeItem(item.id, remove.quantity);
    }
    if (action.wipeinv) d.wipeInventory();
    if (action.msg) d.arenaMessage(action.msg);
    if (action.reset) d.reset();
  }
  return true;
}
