// The actors a radar shows: the local player and the living dummies and remote players (those the
// player's line of sight hides stay off unless spectating), with their vehicle records.
import type { RadarActor } from "../render/world/radarDraw";
import { liveBlips, type RadarBlip } from "../game/radarBlips";
import type { GameWorld } from "./gameWorld";

const blipLists = new WeakMap<GameWorld, RadarBlip[]>();

/** The radar blips the zone's shots left in this world. */
export function radarBlipsOf(w: GameWorld): RadarBlip[] {
  let list = blipLists.get(w);
  if (!list) blipLists.set(w, (list = []));
  return list;
}

export function radarActorsOf(w: GameWorld, vehicleOf: (id: number) => Readonly<Record<string, unknown>> | null | undefined): RadarActor[] {
  const out: RadarActor[] = [];
  const p = w.player;
  const spectating = p.spectating || w.config.spectator;
  if (!p.spectating && p.alive) out.push({ x: p.body.x, y: p.body.y, friend: true, name: w.readAlias(w.nowMs) || undefined, vehicle: w.vehicle ?? null });
  for (const d of w.dummies.list) {
    if (!d.alive || (!d.losVisible && !spectating)) continue;
    out.push({ x: d.body.x, y: d.body.y, friend: d.team === "player", name: d.name, vehicle: vehicleOf(d.vehicleId) ?? null });
  }
  // A blip shows in its item's radar colour to either side.
  for (const b of liveBlips(radarBlipsOf(w), w.nowMs)) out.push({ x: b.x, y: b.y, friend: true, vehicle: { friendlyRadarColor: b.colour, enemyRadarColor: b.colour } });
  return out;
}
