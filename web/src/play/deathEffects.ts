// What a death leaves behind and stops, besides the kill bookkeeping: a bot's orders and carried flags,
// its vehicle's death sound, explode item and (offline) drop item; for the local player also the driven
// map vehicle, which stays where it is, alive.
import type { SoundRef } from "../game/world/mapObjects";
import type { Dummy } from "./dummies";
import type { GameWorld } from "./gameWorld";
import { makeItem } from "./makerUses";
import { attachedOf } from "./mapObjectState";

type Fields = Record<string, unknown>;
const num = (v: unknown) => (typeof v === "number" && Number.isFinite(v) ? v : 0);

/** A death sound fades to nothing 800 px from the listener. */
export const deathSoundVolume = (distance: number) => Math.max(0, 1 - distance / 800) * 0.6;

/** An explosion the death sets off (at the start of the next hit pass). */
export interface DeathBlast { x: number; y: number; z: number; itemId: number; owner: string; ownerDummyIdx: number; ownerNetTeamId: number }

interface CarriedFlag {
  isCarried: boolean; carriedByBotIdx: number; x: number; y: number; dropTimer: number; pickupCooldown: number;
  pickupDelay: number; flagOwnedWhenDropped: boolean; ownerTeam: number; id: number;
}

/** The flags `carrier` (a bot index, -1 the local player) held fall where it died; returns their ids. */
export function dropCarriedFlags(flags: readonly CarriedFlag[], carrier: number, x: number, y: number): number[] {
  const dropped: number[] = [];
  for (const f of flags) {
    if (!f.isCarried || f.carriedByBotIdx !== carrier) continue;
    f.isCarried = false;
    f.x = x;
    f.y = y;
    f.dropTimer = 0;
    f.pickupCooldown = (f.pickupDelay || 30) * 10;
    if (!f.flagOwnedWhenDropped) f.ownerTeam = -1;
    dropped.push(f.id);
  }
  return dropped;
}

function deathSoundOf(vehicle: Fields | null | undefined): SoundRef | null {
  const s = vehicle?.soundDeath as Partial<SoundRef> | undefined;
  if (!s || typeof s.blobName !== "string" || typeof s.blobId !== "string") return null;
  const archive = s.blobName.trim();
  const entry = s.blobId.trim();
  return archive && entry && archive.toLowerCase() !== "none" ? { blobName: archive, blobId: entry } : null;
}

/** The vehicle's death sound, heard from the camera, its explode item and, offline, its drop item. */
function vehicleRemains(w: GameWorld, vehicle: Fields | null | undefined, x: number, y: number, blast: Omit<DeathBlast, "x" | "y" | "z" | "itemId">, blasts: DeathBlast[]): void {
  const a = attachedOf(w);
  const sound = deathSoundOf(vehicle);
  if (sound && a?.net.playSound) {
    const volume = deathSoundVolume(Math.hypot(x - w.camera.x, y - w.camera.y));
    if (volume > 0) a.net.playSound(sound, volume, 0);
  }
  const boom = num(vehicle?.explodeItemId);
  if (boom > 0) blasts.push({ x, y, z: 0, itemId: boom, ...blast });
  const drop = num(vehicle?.dropItemId);
  if (drop > 0 && !w.config.netConnected) makeItem(w, drop, num(vehicle?.dropItemQuantity) || 1, x, y);
}

/**
 * A local bot destroyed by a shot or a blast: its orders end, its flags drop, its vehicle's death sound,
 * explode item and (offline) drop item follow; offline its killer bot also earns the cash per kill.
 */
export function dummyDied(w: GameWorld, idx: number, vehicle: Fields | null | undefined, killerIdx: number, cashPerKill: number, blasts: DeathBlast[]): void {
  const d: Dummy | undefined = w.dummies.list[idx];
  if (!d || d.isNetPlayer) return;
  d.orderQueue.length = 0;
  const a = attachedOf(w);
  if (a) dropCarriedFlags(a.sys.flags, idx, d.body.x, d.body.y);
  vehicleRemains(w, vehicle, d.body.x, d.body.y, { owner: d.team === "player" ? "dummy_player" : "dummy_enemy", ownerDummyIdx: idx, ownerNetTeamId: -1 }, blasts);
  const killer = killerIdx >= 0 ? w.dummies.list[killerIdx] : undefined;
  if (killer && !killer.isNetPlayer && !w.config.netConnected && cashPerKill > 0) killer.cash += cashPerKill;
}

/**
 * The local player destroyed: a driven map vehicle is left where it stands, offline the carried flags
 * drop, and the player's own vehicle gives its death sound, explode item and (offline) drop item.
 */
export function playerDied(w: GameWorld, leaveVehicle: () => void, blasts: DeathBlast[]): void {
  const b = w.player.body;
  if (attachedOf(w)?.driving) leaveVehicle();
  const a = attachedOf(w);
  if (a && !w.config.netConnected) {
    for (const id of dropCarriedFlags(a.sys.flags, -1, b.x, b.y)) a.net.onFlagInteract?.(false, id);
  }
  // Connected, an explosion of ours would be reported to the zone as the player's own shot.
  vehicleRemains(w, w.vehicle, b.x, b.y, { owner: "player", ownerDummyIdx: -1, ownerNetTeamId: -1 }, w.config.netConnected ? [] : blasts);
}
