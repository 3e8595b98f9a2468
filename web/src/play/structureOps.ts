// Read-outs of the map's structures (turrets) and flags: the lists "?struct" and "?flags" print,
// and the structure a control item acts on.
import type { FlagState } from "../game/world/mapObjects";
import type { MapTurret } from "../game/world/hideVehicles";
import type { GameWorld } from "./gameWorld";
import { attachedOf } from "./mapObjectState";

export const DEFAULT_CONTROL_DISTANCE = 96;

export interface StructureInfo {
  /** The zone server's vehicle id; -1 for a turret only this client knows. */
  netVehicleId: number;
  type: number;
  name: string;
  x: number;
  y: number;
  health: number;
  maxHealth: number;
  alive: boolean;
  team: number;
  playerSide: boolean;
}

export interface MapFlagInfo {
  id: number;
  x: number;
  y: number;
  team: number;
  carried: boolean;
}

export function structuresOf(turrets: readonly MapTurret[], name: (type: number) => string): StructureInfo[] {
  return turrets.map((t) => ({
    netVehicleId: t.netVehicleId,
    type: t.type,
    name: name(t.type),
    x: Math.round(t.x),
    y: Math.round(t.y),
    health: Math.round(t.health),
    maxHealth: Math.round(t.maxHealth),
    alive: t.alive,
    team: t.netTeamId,
    playerSide: t.playerSide,
  }));
}

export function flagsOf(flags: readonly FlagState[]): MapFlagInfo[] {
  return flags.filter((f) => !f.netInactive).map((f) => ({ id: f.id, x: Math.round(f.x), y: Math.round(f.y), team: f.ownerTeam, carried: f.isCarried }));
}

/** The nearest living structure the zone server knows within `distance` of (x, y), or null. */
export function controlTargetNear(list: readonly StructureInfo[], x: number, y: number, distance: number): StructureInfo | null {
  let best: StructureInfo | null = null;
  let bestD = distance > 0 ? distance : DEFAULT_CONTROL_DISTANCE;
  for (const s of list) {
    if (!s.alive || s.netVehicleId < 0) continue;
    const d = Math.hypot(s.x - x, s.y - y);
    if (d <= bestD) [best, bestD] = [s, d];
  }
  return best;
}

export function structureOperations(w: GameWorld) {
  const list = () => {
    const a = attachedOf(w);
    return a ? structuresOf(a.hv.turrets, (type) => String(a.catalog.vehicle(type)?.name ?? `Vehicle #${type}`)) : [];
  };
  return {
    getStructuresInfo: list,
    getMapFlags: (): MapFlagInfo[] => flagsOf(attachedOf(w)?.sys.flags ?? []),
    /** The structure a control item used at (x, y) acts on (distance 0 = the default 96). */
    getControlTargetNear: (x: number, y: number, distance = 0) => controlTargetNear(list(), x, y, distance),
  };
}

/** The lines "?flags" prints: id, owning team, place and whether it is carried. */
export function flagLines(flags: readonly MapFlagInfo[], teamName: (team: number) => string | undefined): string[] {
  return flags.map((f) => `Flag ${f.id}: ${f.team >= 0 ? (teamName(f.team) ?? `team ${f.team}`) : "neutral"} at (${f.x}, ${f.y})${f.carried ? ", carried" : ""}`);
}

/** The lines "?struct" prints: name, zone id, place and health. */
export function structureLines(list: readonly StructureInfo[]): string[] {
  return list.map(
    (s) =>
      `${s.name}${s.netVehicleId >= 0 ? ` #${s.netVehicleId}` : ""} at (${s.x}, ${s.y}), ` +
      (s.alive ? `health ${s.health}/${s.maxHealth}` : "destroyed") +
      (s.playerSide ? ", friendly" : ", enemy"),
  );
}
