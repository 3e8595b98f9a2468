// A bot's own copy of the zone: the level's physics tiles with the doors set on them, the
// vehicle it starts in with its movement parameters and collision map, the navigation tiles,
// and the object file's flags, portals, warps and hides placed with the level's offset.
// Parsing is shared per level and vehicle file; every bot gets fresh tiles to change.
import { LioType, LIOParser, type LioEntry } from "../formats/lio";
import { DEFAULT_FLOOR, LVLParser, type LvlLevel } from "../formats/lvl";
import type { Vehicle } from "../formats/veh";
import type { BotZone } from "../game/botBuilds";
import { vehicleParams, type VehicleParams } from "../game/physics";
import { levelFromLvl, vehicleMap, type SimLevel, type VehicleMap } from "../game/terrain";
import { deriveNavTiles, patchNavTiles, type NavInputs } from "./navTiles";
import type { MemoryFs } from "./workerFiles";
import { loadBotZone, locateZone } from "./workerZone";
import { applySwitchStates, createDoorSet, type DoorRecord, type DoorSet, type SwitchRecord } from "./zoneDoors";
import { zoneRulesOf, type ZoneRules } from "./zoneRules";

export const NO_ZONE_ASSETS_TEXT =
  "⚠ NO ZONE ASSETS (--server/--cfg/--lvl missing) — default physics: NO walls, NO map bounds, NO LIO/nav. Bots will phase through geometry and can wedge the server arena poll.";

export interface PlacedObject {
  id: number;
  name: string;
  kind: number;
  x: number;
  y: number;
  halfWidth: number;
  halfHeight: number;
  entry: LioEntry;
}

export interface ZoneShared {
  rules: ZoneRules;
  zone: BotZone;
  lvl: LvlLevel;
  objects: PlacedObject[];
  doors: DoorRecord[];
  switches: SwitchRecord[];
  startVehicle: Vehicle | null;
}

export interface BotZoneCopy {
  shared: ZoneShared;
  level: SimLevel;
  doors: DoorSet;
  vehicle: Vehicle | null;
  params: VehicleParams;
  map: VehicleMap;
  nav: Uint8Array;
  navInputs: NavInputs;
}

const num = (v: unknown, fallback = 0) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : fallback;
};

const sharedCache = new Map<string, ZoneShared>();

function placeObjects(entries: readonly LioEntry[], lvl: LvlLevel): PlacedObject[] {
  return entries.map((entry) => ({
    id: entry.general.id,
    name: entry.general.name,
    kind: entry.general.type,
    x: entry.general.offsetX - 16 * lvl.offsetX,
    y: entry.general.offsetY - 16 * lvl.offsetY,
    halfWidth: Math.abs(entry.general.width),
    halfHeight: Math.abs(entry.general.height),
    entry,
  }));
}

function doorRecords(objects: readonly PlacedObject[]): DoorRecord[] {
  return objects
    .filter((o) => o.kind === LioType.Door)
    .map((o) => {
      const t = o.entry.typeData;
      return {
        id: o.id,
        name: o.name,
        tileX: Math.floor(o.x / 16),
        tileY: Math.floor(o.y / 16),
        relativePhysicsTileX: num(t.relativePhysicsTileX),
        relativePhysicsTileY: num(t.relativePhysicsTileY),
        physicsWidth: num(t.physicsWidth),
        physicsHeight: num(t.physicsHeight),
        linkedDoorId: num(t.linkedDoorId),
        initialState: num(t.initialState),
        inverseState: num(t.inverseState),
        autoCloseDelay: 0,
      };
    });
}

function switchRecords(objects: readonly PlacedObject[]): SwitchRecord[] {
  return objects
    .filter((o) => o.kind === LioType.Switch)
    .map((o) => ({ id: o.id, name: o.name, doorIds: ((o.entry.typeData.doorIds as unknown[]) ?? []).map((v) => num(v)), switchDelay: num(o.entry.typeData.switchDelay) }));
}

/** The zone as read once for every bot of the worker (per server.xml and level). */
export function loadZoneShared(files: MemoryFs, serverXmlPath: string): ZoneShared {
  const location = locateZone(files, serverXmlPath);
  const lvlPath = location.files.LvlFile;
  if (!lvlPath) throw new Error(`${location.configPath} names no LvlFile`);
  // The sizes keep a worker given changed files under the same names from reusing the old parse.
  const sizes = Object.values(location.files).map((path) => (path && files.exists(path) ? (files.readFile(path) as Uint8Array).length : -1));
  const key = `${serverXmlPath.toLowerCase()}|${lvlPath.toLowerCase()}|${location.files.VehFile ?? ""}|${location.files.LioFile ?? ""}|${sizes.join(",")}`;
  const cached = sharedCache.get(key);
  if (cached) return cached;
  const zone = loadBotZone(files, serverXmlPath);
  const lvl = LVLParser.parse(files.readFile(lvlPath) as Uint8Array, lvlPath);
  const lioPath = location.files.LioFile;
  const entries = lioPath && files.exists(lioPath) ? LIOParser.parse(files.readFile(lioPath, "utf8") as string) : [];
  const objects = placeObjects(entries, lvl);
  const startVehicle = [...zone.vehicles.values()].find((v) => v.type === 2) ?? null;
  const shared: ZoneShared = { rules: zoneRulesOf(location.config), zone, lvl, objects, doors: doorRecords(objects), switches: switchRecords(objects), startVehicle };
  sharedCache.set(key, shared);
  return shared;
}

/** Floors without a file, or with the default floor, count as void. */
function voidFloorsOf(lvl: LvlLevel): number[] {
  const out: number[] = [];
  for (let i = 0; i < 128; i++) {
    const floor = lvl.floors[i];
    if (!floor || !floor.fileName || floor.fileName.toLowerCase() === DEFAULT_FLOOR.fileName) out.push(i);
  }
  return out;
}

export function vehicleParamsOf(vehicle: Vehicle | null): VehicleParams {
  if (!vehicle) return vehicleParams();
  const v = vehicle as unknown as Record<string, unknown>;
  const positive = (x: unknown) => (num(x, -1) > 0 ? num(x) : undefined);
  return vehicleParams({
    rollFriction: positive(v.rollFriction),
    rollThrust: positive(v.rollThrust),
    rollRotate: positive(v.rollRotate),
    rollTopSpeed: positive(v.rollTopSpeed),
    strafeThrust: positive(v.strafeThrust),
    backwardThrust: v.backwardThrust === -1 ? -1 : positive(v.backwardThrust),
    thrustDelay: v.thrustDelay,
  });
}

/** The bot's own copy for a vehicle; `log` gets the door lines. */
export function copyZoneFor(shared: ZoneShared, vehicle: Vehicle | null, log: (text: string) => void): BotZoneCopy {
  const level = levelFromLvl(shared.lvl, voidFloorsOf(shared.lvl));
  const doors = createDoorSet(shared.doors, shared.switches, { width: level.width, height: level.height, tiles: level.physics }, log);
  level.physics = doors.grid.tiles;
  const v = (vehicle ?? {}) as Record<string, unknown>;
  const radius = num(v.physicalRadius, 8) > 0 ? num(v.physicalRadius, 8) : 8;
  const lowZ = num(v.lowZ);
  const highZ = num(v.highZ);
  const map = vehicleMap(level, { lowZ, highZ, radius, bouncePercent: v.bouncePercent, terrainFriction: (v.terrainSpeeds as unknown[] | undefined)?.map(() => 0) });
  const voidFloor = new Uint8Array(level.width * level.height);
  if (level.floorIds && level.voidFloorIds) for (let i = 0; i < voidFloor.length; i++) voidFloor[i] = level.voidFloorIds[level.floorIds[i]];
  const navInputs: NavInputs = {
    width: level.width,
    height: level.height,
    physics: level.physics,
    voidFloor,
    physicsLow: Array.from(level.physicsLow),
    physicsHigh: Array.from(level.physicsHigh),
    vehicleLow: lowZ,
    vehicleHigh: highZ,
  };
  return { shared, level, doors, vehicle, params: vehicleParamsOf(vehicle), map, nav: deriveNavTiles(navInputs), navInputs };
}

/** Applies the server's switch states to the bot's copy and patches the navigation tiles of the changed doors. */
export function applyZoneSwitches(copy: BotZoneCopy, updates: readonly { switch_id: number; open: boolean }[], nowMs: number, log: (text: string) => void): void {
  const changed = applySwitchStates(copy.doors, updates, nowMs, log);
  if (changed.length === 0) return;
  const tiles: number[] = [];
  for (const id of changed) for (const [index] of copy.doors.doors.get(id)?.savedTiles ?? []) tiles.push(index);
  const patched = patchNavTiles(copy.nav, copy.navInputs, tiles);
  copy.map = vehicleMap(copy.level, { lowZ: copy.map.lowZ, highZ: copy.map.highZ, radius: copy.map.radius, bouncePercent: copy.map.bouncePercent });
  log(`LIO switch update (${updates.length}) → navPhysics patched (${patched} tiles)`);
}
