// Moving the local player to a point without a portal's effects: the warp's damage grace, the
// dropped move order and the map objects' inside flags.
import { resetInsideFlags } from "../game/world/mapObjects";
import type { GameWorld } from "./gameWorld";
import { warpLocalPlayer } from "./localPlayer";
import { attachedOf } from "./mapObjectState";
import { clearMoveOrder } from "./playerOrders";

const attached = { get: attachedOf };

export function teleport(w: GameWorld, x: number, y: number): boolean {
  if (!warpLocalPlayer(w.player, x, y)) return false;
  w.stats.warpInvulnUntil = w.nowMs + w.config.warpDamageIgnoreTime * 10;
  clearMoveOrder(w.moveOrder);
  const a = attached.get(w);
  if (a) {
    resetInsideFlags(a.sys, x, y);
    a.lastX = x;
    a.lastY = y;
  }
  return true;
}
