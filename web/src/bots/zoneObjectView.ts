// What a bot sees of the zone's map objects on its own copy: the portals it may use with the
// warp fields they lead to, the warp fields, the switches it may operate with the doors they
// move, and the doors with their tile boxes.
import { LioType } from "../formats/lio";
import { evaluateSkillLogic } from "../game/skillLogic";
import type { ObservedDoor, ObservedPortal, ObservedSwitch, ObservedWarp } from "./brainSeam";
import type { BotZoneCopy, PlacedObject } from "./botZoneCopy";

export interface PortalContext {
  team: number;
  /** The class id of the bot's vehicle; 0 or below skips class logic. */
  classId: number;
  /** Players the bot knows of, itself left out. */
  knownPlayers: number;
  /** Configured destination group per portal id, overriding the portal's own. */
  liftRoutes?: ReadonlyMap<number, number>;
}

const num = (v: unknown, fallback = 0) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : fallback;
};

const logicOf = (o: PlacedObject) => String(o.entry.typeData.skillLogic ?? "");

export function portalUsable(portal: PlacedObject, ctx: PortalContext): boolean {
  const frequency = num(portal.entry.typeData.frequency, -1);
  if (frequency !== -1 && frequency !== ctx.team) return false;
  return ctx.classId <= 0 || evaluateSkillLogic(logicOf(portal), { classId: ctx.classId, skills: null });
}

export function portalGroup(portal: PlacedObject, liftRoutes?: ReadonlyMap<number, number>): number {
  return liftRoutes?.get(portal.id) ?? num(portal.entry.typeData.destinationWarpGroup);
}

/** The warp fields a portal sends the bot to: normal fields first, else mode 1, else hunt fields of mode 0 or 1. */
export function portalDestinations(objects: readonly PlacedObject[], portal: PlacedObject, ctx: PortalContext): PlacedObject[] {
  const group = portalGroup(portal, ctx.liftRoutes);
  const players = Math.max(1, ctx.knownPlayers + 1);
  const inGroup = objects.filter((o) => o.kind === LioType.WarpField && num(o.entry.typeData.warpGroup) === group && o.entry.general.relativeId <= 0);
  const mode = (o: PlacedObject) => num(o.entry.typeData.warpMode);
  const counts = (o: PlacedObject) => {
    const t = o.entry.typeData;
    if (num(t.minPlayersInArea) > 0) return false;
    if (num(t.minPlayerCount) > 0 && players < num(t.minPlayerCount)) return false;
    if (num(t.maxPlayerCount) > 0 && players > num(t.maxPlayerCount)) return false;
    return ctx.classId <= 0 || evaluateSkillLogic(logicOf(o), { classId: ctx.classId, skills: null }, true);
  };
  const normal = inGroup.filter((o) => mode(o) !== 1 && (mode(o) !== 2 || num(o.entry.typeData.warpModeParameter) === ctx.team) && counts(o));
  if (normal.length > 0) return normal;
  const mode1 = inGroup.filter((o) => mode(o) === 1 && num(o.entry.typeData.minPlayersInArea) <= 0);
  if (mode1.length > 0) return mode1;
  return inGroup.filter((o) => o.entry.general.huntFrequency === -3 && (mode(o) === 0 || mode(o) === 1) && num(o.entry.typeData.minPlayersInArea) <= 0);
}

/** Portal destinations cached per team and class: the zone's objects never change place. */
export type PortalCache = Map<string, ObservedPortal[]>;

export function observedPortals(objects: readonly PlacedObject[], ctx: PortalContext, cache: PortalCache): ObservedPortal[] {
  const key = `${ctx.team}|${ctx.classId}|${Math.max(1, ctx.knownPlayers + 1)}`;
  const cached = cache.get(key);
  if (cached) return cached;
  const out: ObservedPortal[] = [];
  for (const portal of objects) {
    if (portal.kind !== LioType.Portal || !portalUsable(portal, ctx)) continue;
    const destinations = portalDestinations(objects, portal, ctx).map((o) => ({ x: o.x, y: o.y }));
    if (destinations.length === 0) continue;
    const destination = {
      x: destinations.reduce((sum, d) => sum + d.x, 0) / destinations.length,
      y: destinations.reduce((sum, d) => sum + d.y, 0) / destinations.length,
    };
    out.push({ id: portal.id, x: portal.x, y: portal.y, halfWidth: portal.halfWidth, halfHeight: portal.halfHeight, destination, destinations });
  }
  cache.set(key, out);
  return out;
}

export function observedWarps(objects: readonly PlacedObject[]): ObservedWarp[] {
  return objects.filter((o) => o.kind === LioType.WarpField).map((o) => ({ id: o.id, x: o.x, y: o.y, halfWidth: o.halfWidth, halfHeight: o.halfHeight }));
}

/** The object file's hides, where the zone's resources spawn. */
export const observedHides = (objects: readonly PlacedObject[]) => objects.filter((o) => o.kind === LioType.Hide).map((o) => ({ x: o.x, y: o.y }));

/** Whether the bot may toggle a switch: its frequency or the class logic (map-object form), with the override flags. */
export function switchOperable(sw: PlacedObject, team: number, classId: number): boolean {
  const t = sw.entry.typeData;
  const logicPasses = classId <= 0 || evaluateSkillLogic(logicOf(sw), { classId, skills: null }, true);
  const frequency = num(t.frequency, -1);
  if (frequency === -1 || frequency === team) return logicPasses || num(t.ammoOverridesLogic) !== 0 || num(t.frequencyOverridesLogic) !== 0;
  if (num(t.ammoOverridesFrequency) !== 0 && (logicPasses || num(t.ammoOverridesLogic) !== 0)) return true;
  return logicPasses && num(t.logicOverridesFrequency) !== 0;
}

/** The root of a door's linkedDoorId chain; a chain stops at a repeated or unknown id. */
function chainRoot(copy: BotZoneCopy, doorId: number): number {
  const seen = new Set<number>();
  let id = doorId;
  for (;;) {
    seen.add(id);
    const next = copy.doors.doors.get(id)?.record.linkedDoorId ?? 0;
    if (next <= 0 || seen.has(next) || !copy.doors.doors.has(next)) return id;
    id = next;
  }
}

export function observedSwitches(copy: BotZoneCopy, team: number, classId: number): ObservedSwitch[] {
  const switches = copy.shared.objects.filter((o) => o.kind === LioType.Switch);
  const doorIds = new Map<number, Set<number>>(switches.map((o) => [o.id, new Set((copy.doors.switches.get(o.id)?.record.doorIds ?? []).filter((id) => id > 0))]));
  const listed = new Set([...doorIds.values()].flatMap((ids) => [...ids]));
  for (const door of copy.doors.doors.values()) {
    if (listed.has(door.record.id)) continue;
    const root = chainRoot(copy, door.record.id);
    for (const ids of doorIds.values()) if (ids.has(root)) ids.add(door.record.id);
  }
  return switches.map((o) => ({
    id: o.id,
    x: o.x,
    y: o.y,
    halfWidth: o.halfWidth,
    halfHeight: o.halfHeight,
    doorIds: [...(doorIds.get(o.id) ?? [])],
    canOperate: switchOperable(o, team, classId),
  }));
}

export function observedDoors(copy: BotZoneCopy): ObservedDoor[] {
  return [...copy.doors.doors.values()].map((door) => {
    const r = door.record;
    const placed = copy.shared.objects.find((o) => o.id === r.id && o.kind === LioType.Door);
    return {
      id: r.id,
      x: placed?.x ?? r.tileX * 16,
      y: placed?.y ?? r.tileY * 16,
      open: door.open,
      tileX: r.tileX + r.relativePhysicsTileX,
      tileY: r.tileY + r.relativePhysicsTileY,
      tileWidth: Math.max(1, r.physicsWidth),
      tileHeight: Math.max(1, r.physicsHeight),
    };
  });
}
