// The network controller's sends behind the canvas's combat hand-off; a failed send is logged, never thrown.
import { netController } from "../net/netController";
import type { CombatNet } from "./combatSection";

const logged = (what: string) => (err: unknown) => console.warn(`[Net] ${what} failed:`, err);

export const controllerCombatNet: CombatNet = {
  sendPlayerUpdate: (u) => netController.sendPlayerUpdate(u).catch(logged("sendPlayerUpdate")),
  sendPlayerDeath: (killType, killerId, vehicleId, x, y) =>
    netController.sendPlayerDeath(killType, killerId, vehicleId, x, y).catch(logged("sendPlayerDeath")),
  sendItemExpired: (itemId) => netController.sendItemExpired(itemId).catch(logged("sendItemExpired")),
};
