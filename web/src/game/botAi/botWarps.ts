// Where offline bots revive and where portals send them: a warp field of their side (or a point
// 200 px from the map spawn), and a usable warp field of a portal's destination group.
import type { RandomSource } from "../random";
import { dcos, dsin } from "../detTrig";
import { randomPointIn, type PortalState, type WarpField } from "../world/mapObjects";

const SPAWN_RING_PX = 200;
const FIELD_SHARE = 0.7;
/** A bot younger than this does not take portals (it may have revived inside one). */
export const PORTAL_MIN_AGE_MS = 3000;

/** Fields that belong to a side: warp mode 2 with the side's team number. */
export const sideWarpFields = (fields: readonly WarpField[], team: number) => fields.filter((f) => f.warpMode === 2 && f.warpModeParameter === team);

/**
 * The team number of a bot's side: the local player's team for its side; for the other side the
 * first other team that owns warp fields (−1 when the map gives none).
 */
export function sideTeamNumber(side: "player" | "enemy", playerTeam: number, fields: readonly WarpField[]): number {
  if (side === "player") return playerTeam;
  return fields.find((f) => f.warpMode === 2 && f.warpModeParameter !== playerTeam)?.warpModeParameter ?? -1;
}

/** A random point of one of the side's warp fields, else 200 px from the spawn in a random direction. */
export function respawnPoint(fields: readonly WarpField[], team: number, spawn: { x: number; y: number }, random: RandomSource): { x: number; y: number; field: boolean } {
  const own = sideWarpFields(fields, team);
  if (own.length > 0) {
    const f = own[Math.min(own.length - 1, Math.floor(random() * own.length))];
    return { ...randomPointIn(f.area, random, FIELD_SHARE), field: true };
  }
  const a = random() * 2 * Math.PI;
  return { x: spawn.x + dcos(a) * SPAWN_RING_PX, y: spawn.y + dsin(a) * SPAWN_RING_PX, field: false };
}

const inside = (p: PortalState, x: number, y: number) => Math.abs(x - p.area.x) <= p.area.hw && Math.abs(y - p.area.y) <= p.area.hh;

export interface PortalJump {
  portalId: number;
  x: number;
  y: number;
}

/**
 * A bot that has just entered a portal open to its side (frequency −1 or its team) jumps to a random
 * usable field of the destination group. `wasInside` is the bot's memory of standing in a portal.
 */
export function portalJump(
  bot: { x: number; y: number; ageMs: number; wasInside: boolean },
  portals: readonly PortalState[],
  team: number,
  fieldsOf: (group: number) => readonly WarpField[],
  random: RandomSource,
): { jump: PortalJump | null; inside: boolean } {
  const portal = portals.find((p) => inside(p, bot.x, bot.y)) ?? null;
  if (!portal || bot.wasInside || bot.ageMs < PORTAL_MIN_AGE_MS) return { jump: null, inside: portal !== null };
  if (portal.frequency !== -1 && portal.frequency !== team) return { jump: null, inside: true };
  const fields = fieldsOf(portal.destinationWarpGroup);
  if (fields.length === 0) return { jump: null, inside: true };
  const f = fields[Math.min(fields.length - 1, Math.floor(random() * fields.length))];
  const p = randomPointIn(f.area, random, FIELD_SHARE);
  return { jump: { portalId: portal.id, x: p.x, y: p.y }, inside: false };
}
