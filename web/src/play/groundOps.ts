// Items on the ground in offline play: the player's own drops, what dying bots leave, expiry and
// reservations, and bots collecting the ammunition they need.
import { botCollect, BOT_COLLECT_EVERY_MS, dropDeathAmmo } from "../game/world/localDrops";
import { TILE_PX } from "../game/terrain";
import type { GameWorld } from "./gameWorld";
import { attach, send, type Attached } from "./mapObjectState";

/** Per frame (in the "lio" section). */
export function stepLocalDrops(w: GameWorld, a: Attached) {
  if (w.groundItems !== a.drops.list) w.groundItems = a.drops.list;
  const lv = w.level;
  const blocked = (x: number, y: number) => {
    if (!lv) return false;
    const tx = Math.floor(x / TILE_PX), ty = Math.floor(y / TILE_PX);
    return tx < 0 || ty < 0 || tx >= lv.width || ty >= lv.height || lv.physics[ty * lv.width + tx] !== 0;
  };
  w.dummies.list.forEach((d, i) => {
    if (d.isNetPlayer) return;
    const was = a.wasAlive.get(d);
    a.wasAlive.set(d, d.alive);
    if (was && !d.alive) {
      a.drops.release(i);
      dropDeathAmmo(a.drops, d.weaponSlots ?? [], d.body.x, d.body.y, w.nowMs, w.projectiles.random, blocked);
      for (const s of d.weaponSlots ?? []) s.ammo = 0;
    }
  });
  if (w.nowMs - a.lastBotCollectMs >= BOT_COLLECT_EVERY_MS) {
    a.lastBotCollectMs = w.nowMs;
    w.dummies.list.forEach((d, i) => {
      if (!d.isNetPlayer && d.alive && d.weaponSlots?.length) botCollect(a.drops, i, d.body.x, d.body.y, d.weaponSlots);
    });
  }
  a.drops.sweep(w.nowMs);
}

export function groundOperations(w: GameWorld) {
  return {
    /** Drops an item where the player stands: connected the server is told, offline it lies on the ground for 60 s. */
    dropItem(itemId: number, quantity: number) {
      const a = attach(w);
      const b = w.player.body;
      if (!Number.isFinite(itemId) || !(quantity > 0)) return false;
      if (w.config.netConnected) {
        send(a, "sendPlayerDrop", a.net.sendPlayerDrop && (() => a.net.sendPlayerDrop!(itemId, quantity, b.x, b.y)));
        return true;
      }
      const d = a.drops.drop(itemId, quantity, b.x, b.y, w.nowMs, undefined, true);
      if (d && w.groundItems !== a.drops.list) w.groundItems = a.drops.list;
      return d !== null;
    },
  };
}
