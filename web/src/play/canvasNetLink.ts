// The game canvas's reports for a connected playground: shots for the position sender (a shot travels as the
// next player update, carrying its item), and item uses and own explosions sent to the zone.
import type { NetController } from "../net/netController";
import type { GameCanvasProps } from "./gameCanvasProps";

export interface LastShot {
  itemId: number;
  lastShotAt: number;
  shotX: number;
  shotY: number;
}

type Sends = Pick<NetController, "sendPlayerUseItem" | "sendExplosion">;

export interface CanvasNetLink extends Required<Pick<GameCanvasProps, "onShotFired" | "onNetUseItem" | "onNetExplosion">> {
  /** The last shot that left, for the position sender's `weapon` (undefined before the first). */
  lastShot(): LastShot | undefined;
  shots(): number;
}

/** `onShot` runs after each shot, so that the caller can send the update at once. */
export function canvasNetLink(net: Sends, onShot: () => void = () => {}, log: (text: string) => void = (t) => console.warn(t)): CanvasNetLink {
  let last: LastShot | undefined;
  let count = 0;
  const failed = (what: string) => (err: unknown) => log(`[Net] ${what} failed: ${String(err)}`);
  return {
    onShotFired: (x, y, itemId, time) => {
      count++;
      last = { itemId, lastShotAt: time, shotX: x, shotY: y };
      onShot();
    },
    onNetUseItem: (itemId, x, y, direction, target) =>
      void net.sendPlayerUseItem(itemId, Math.round(x), Math.round(y), direction & 0xff, target >= 0 ? target : 0).catch(failed("sendPlayerUseItem")),
    onNetExplosion: (x, y, z, itemId) => void net.sendExplosion(Math.round(x), Math.round(y), Math.round(z), itemId).catch(failed("sendExplosion")),
    lastShot: () => last,
    shots: () => count,
  };
}
